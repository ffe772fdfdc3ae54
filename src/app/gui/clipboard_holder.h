// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page that outlives the program. On X11 and Wayland the clipboard's content
// lives only as long as the program that offers it. Where no clipboard manager
// takes it over as the program ends, Varnel starts itself again, detached, as
// the holder: it offers the same formats until another program takes the
// clipboard, then ends.

namespace varnel {

// Called just before the program ends, with the application object alive.
// When this program owns the desktop clipboard and no clipboard manager will
// copy it, starts the holder and returns once the holder owns the clipboard;
// otherwise returns at once (Qt hands the content to a manager as the
// application object goes). `program` is the file to start: Varnel itself.
void KeepClipboardAfterExit(const char* program);

// The holder's run: reads the formats from standard input, takes the
// clipboard, writes one byte to standard output once it owns it, then holds
// it with standard input and output on /dev/null. Returns the exit status.
int RunClipboardHolder();

}  // namespace varnel
