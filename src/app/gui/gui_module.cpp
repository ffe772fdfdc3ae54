// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points the program looks up in the window module.

#include "app/gui_module.h"

#include <QGuiApplication>
#include <memory>
#include <type_traits>

#include "app/gui/clipboard_holder.h"
#include "app/gui/qt_clipboard.h"
#include "app/gui/windowless_application.h"

// Unmangled names with default visibility let the program look these functions up by name.
#define VARNEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Holds an application only when this module had to create one, so closing never destroys a host's
// application.
std::unique_ptr<QGuiApplication> g_clipboardApplication;

}  // namespace

VARNEL_EXPORT varnel::TClipboard* varnel_open_system_clipboard() {
  // The clipboard needs a Qt application; one without windows is made only when none exists yet.
  if (!QCoreApplication::instance()) g_clipboardApplication = varnel::MakeWindowlessApplication();
  return new varnel::TQtClipboard();
}

VARNEL_EXPORT void varnel_close_system_clipboard(varnel::TClipboard* clipboard) {
  // The clipboard goes first because it depends on the application reset after it.
  delete clipboard;
  g_clipboardApplication.reset();
}

VARNEL_EXPORT void varnel_keep_clipboard(const char* program) { varnel::KeepClipboardAfterExit(program); }

VARNEL_EXPORT int varnel_hold_clipboard() { return varnel::RunClipboardHolder(); }

// These checks fail the build if an export's signature drifts from the pointer type the program
// uses to call it.
static_assert(std::is_same_v<decltype(&varnel_keep_clipboard), VarnelKeepClipboard>);
static_assert(std::is_same_v<decltype(&varnel_hold_clipboard), VarnelHoldClipboard>);
