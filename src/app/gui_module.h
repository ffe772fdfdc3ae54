// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window module: everything that needs Qt lives in libvarnel_gui.so, which
// the program loads only when it needs a window or the desktop clipboard, so an
// unattended run starts without loading any GUI library. The module uses the
// program's core library (libvarnel_core.so, loaded once for both), so they
// share every table and registry; the program sets them up (InitialiseVarnel)
// before it calls the module.

namespace varnel {
class TClipboard;
}

inline constexpr const char* kGuiModuleFile = "libvarnel_gui.so";
// The package that installs the module beside the program.
inline constexpr const char* kGuiPackage = "varnel-gui";
// Set in the environment of the program started to hold the clipboard after
// Varnel ends (app/gui/clipboard_holder.h).
inline constexpr const char* kClipboardHolderVariable = "VARNEL_CLIPBOARD_HOLDER";

extern "C" {
// The desktop clipboard; creates the GUI application object if there is none.
// Null when it cannot be had.
using VarnelOpenSystemClipboard = varnel::TClipboard* (*)();
// Releases the clipboard and the application object; at that moment the
// desktop's clipboard manager takes over what the clipboard holds.
using VarnelCloseSystemClipboard = void (*)(varnel::TClipboard*);
// Called before the clipboard is closed at the end of a run: where Varnel
// owns the desktop clipboard and no clipboard manager will copy it, leaves a
// holder of its content behind. `program` is Varnel's own file.
using VarnelKeepClipboard = void (*)(const char* program);
// The holder's run; returns its exit status.
using VarnelHoldClipboard = int (*)();
// Runs the main window until it is closed; returns the exit status.
using VarnelRunWindow = int (*)(int argc, char** argv);
}
