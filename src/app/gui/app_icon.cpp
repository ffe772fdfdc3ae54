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
  QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
}

}  // namespace varnel
