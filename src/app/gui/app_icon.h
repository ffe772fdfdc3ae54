// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Varnel as the desktop knows it: the application icon (the picture installed
// into the icon theme, data/icons/) and the desktop entry's id.

#include <QIcon>

namespace varnel {

QIcon ApplicationIcon();
// Gives every window the application icon and tells the desktop which entry
// the windows belong to (X11 class, Wayland app id). Needs the application object.
void SetApplicationIdentity();

}  // namespace varnel
