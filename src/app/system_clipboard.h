// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard an unattended run uses: the desktop's, when an X display (on
// Wayland desktops, XWayland) can be reached and the window module loads,
// else one inside the process.

#include <memory>
#include <string>

#include "platform/clipboard.h"

namespace varnel {

// True when a Wayland display named in the environment accepts a connection,
// or the X11 display accepts us as a client. Checked without loading any GUI
// toolkit.
bool DisplayReachable();
// True when the X display named by DISPLAY accepts us as a client.
bool X11DisplayReachable();

using TClipboardHandle = std::unique_ptr<TClipboard, void (*)(TClipboard*)>;
TClipboardHandle MakeUnattendedClipboard();
// False for the clipboard inside the process, whose content ends with it.
bool IsDesktopClipboard(const TClipboard& clipboard);

// A function of the window module (libvarnel_gui.so in the private library
// folder), loaded on first use; null when the module or the function is missing.
void* FindGuiFunction(const char* name);
// Why the module or the function last asked for could not be had (the dynamic
// loader's text).
const std::string& GuiModuleFailure();
// False when the window module is not installed at all: the command-line part
// of Varnel can be installed alone (package varnel, without varnel-gui).
bool GuiModuleInstalled();

}  // namespace varnel
