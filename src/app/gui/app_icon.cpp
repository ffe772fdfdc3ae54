// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/app_icon.h"

#include <QGuiApplication>

// The icon lives in a static library; naming the resource keeps it linked.
static void InitialiseAppIconResource() { Q_INIT_RESOURCE(varnel_app_icon); }

namespace varnel {

QIcon ApplicationIcon() {
  InitialiseAppIconResource();
  return QIcon(QStringLiteral(":/varnel/app/" VARNEL_APP_ID ".svg"));
}

void SetApplicationIdentity() {
  QGuiApplication::setWindowIcon(ApplicationIcon());
  // The application's name is the X11 class of its windows, the desktop file's
  // name their Wayland app id: both the one id. People see the display name.
  QGuiApplication::setApplicationName(QStringLiteral(VARNEL_APP_ID));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Varnel"));
  QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
}

}  // namespace varnel
