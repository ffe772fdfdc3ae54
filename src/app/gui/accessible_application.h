// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program as a screen reader sees it: its windows. Qt lists every
// top-level window, also the hidden one in which a web view's page is drawn
// off screen ("Offscreen"), which no user can reach; this list leaves it out.

namespace varnel {

// Makes the list the program's own; once is enough, more times do no harm.
// Before any window is shown, so that no reader has the old list.
void ListOwnWindowsOnly();

}  // namespace varnel
