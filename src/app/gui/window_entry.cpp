// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window: the entry the program looks up in the window module.

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <type_traits>

#include "app/gui/accessible_application.h"
#include "app/gui/app_icon.h"
#include "app/gui/clipboard_holder.h"
#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/gui/quiet_start.h"
#include "app/gui/translations.h"
#include "app/gui_module.h"

#define VARNEL_EXPORT extern "C" __attribute__((visibility("default")))

VARNEL_EXPORT int varnel_run_window(int argc, char** argv) {
  // Any argument that did not start a conversion (blanks only) ends the
  // program at once, before a window shows.
  if (argc > 1) return 0;
  varnel::QuietenStartup();
  varnel::PrepareWebEngine();

  int qtArgc = argc;
  QApplication application(qtArgc, argv);
  varnel::ListOwnWindowsOnly();
  varnel::SetApplicationIdentity();
  varnel::SelectIconTheme();
  varnel::InstallTranslation(QLocale::system(), varnel::TranslationsFolder());

  varnel::TQtClipboard clipboard;
  varnel::TWindowServices services;
  services.settingsFile =
      QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("varnel"), QStringLiteral("varnel")).fileName();
  varnel::TForm1 form1(clipboard, std::move(services));
  varnel::TForm3 form3(&form1);
  form3.SetTextSource([&form1] { return form1.CodeEditor3()->WholeText(); });
  form3.SetUrlOpener([&form1](const QUrl& url) { form1.OpenUrl(url); });
  form1.SetPreviewAction([&form3] { form3.exec(); });
  form1.show();
  const int status = QApplication::exec();
  varnel::KeepClipboardAfterExit("/proc/self/exe");
  return status;
}

// The program calls it through this type.
static_assert(std::is_same_v<decltype(&varnel_run_window), VarnelRunWindow>);
