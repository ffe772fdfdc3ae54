// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page that outlives the program. On X11 and Wayland the clipboard's content
// lives only as long as the program that offers it. Varnel starts itself
// again, detached, as the holder: it offers the same formats until another
// program takes the clipboard, then ends. Also where a clipboard manager
// runs: in trials, the manager's hand-over that Qt makes as it ends lost
// large pages (one manager) or every page (another).

namespace varnel {

// Called just before the program ends, with the application object alive.
// When this program owns the desktop clipboard, starts the holder and returns
// once the holder owns the clipboard (on Wayland, the X clipboard, which
// needs XWayland); otherwise returns at once. `program` is the file to
// start: Varnel itself.
void KeepClipboardAfterExit(const char* program);

// The holder's run: reads the formats from standard input, takes the
// clipboard, writes one byte to standard output once it owns it, then holds
// it with standard input and output on /dev/null. Returns the exit status.
int RunClipboardHolder();

}  // namespace varnel
