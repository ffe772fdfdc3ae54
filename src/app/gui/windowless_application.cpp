// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/windowless_application.h"

#include <QByteArray>
#include <QtGlobal>

#include "app/gui/quiet_start.h"

namespace varnel {

std::unique_ptr<QGuiApplication> MakeWindowlessApplication() {
  QuietenStartup();
  // What Qt notes while it sets up is not the user's concern, warnings included.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // The application keeps both for its life, and takes the options it reads
  // out of them.
  static char name[] = "varnel";
  static char option[] = "-platform";
  static char platform[] = "xcb";
  static int argc;
  static char* argv[4];
  // A platform named in QT_QPA_PLATFORM is kept (tests run offscreen), but
  // not Wayland, which some sessions name there for every program.
  const QByteArray named = qgetenv("QT_QPA_PLATFORM");
  argc = !named.isEmpty() && !named.startsWith("wayland") ? 1 : 3;
  argv[0] = name;
  argv[1] = option;
  argv[2] = platform;
  argv[3] = nullptr;
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace varnel
