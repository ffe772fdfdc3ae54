// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object of a run with no window: the unattended run that
// fills the clipboard, and the holder that keeps it after the run.

#include <QGuiApplication>
#include <memory>

namespace varnel {

// Silent, as a run that works is, and on X11 rather than Wayland: a Wayland
// compositor gives its clipboard only to a program whose window has the
// keyboard, while any program may take the X clipboard, which Wayland
// desktops carry over through XWayland.
std::unique_ptr<QGuiApplication> MakeWindowlessApplication();

}  // namespace varnel
