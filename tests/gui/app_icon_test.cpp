// SPDX-License-Identifier: GPL-3.0-or-later
// The window shows the icon an installation puts into the icon theme, and the
// desktop learns which entry the window belongs to.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/gui/app_icon.h"
#include "app/gui/main_window.h"
#include "platform/in_process_clipboard.h"

namespace varnel {

class AppIconTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theWindowShowsTheInstalledIcon() {
    SetApplicationIdentity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(VARNEL_APP_ID));
    // The X11 class, which the desktop entry's StartupWMClass names.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral(VARNEL_APP_ID));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Varnel"));

    const QImage installed = QIcon(QStringLiteral(VARNEL_APP_ICON)).pixmap(64).toImage();
    QVERIFY2(!installed.isNull(), "the installed icon does not render");
    QMainWindow window;
    for (const int size : {16, 64, 256}) {
      const QImage shown = window.windowIcon().pixmap(size).toImage();
      QCOMPARE(shown.size(), QSize(size, size));
      if (size == 64) QCOMPARE(shown, installed);
      // A picture, not a blank square: the sheet's corner is opaque, the
      // square's top-left corner is not.
      QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
      QVERIFY(qAlpha(shown.pixel(size / 2, size / 2)) > 0);
    }
  }

  // Without any icon theme installed (none recommended ones), the window takes
  // the style's own pictures, without a word.
  void aMissingIconThemeFallsBackSilently() {
    const QTemporaryDir noThemes;
    QIcon::setThemeSearchPaths({noThemes.path()});
    QIcon::setThemeName(QString());
    SelectIconTheme();
    QCOMPARE(QIcon::themeName(), QString());
    QTest::failOnWarning(QRegularExpression(QStringLiteral("pixmap|icon"), QRegularExpression::CaseInsensitiveOption));
    TInProcessClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
  }

  // The pictures installed beside the SVG, for menus that take no SVG, are of
  // their folder's size.
  void thePngIconsHaveTheirSizes() {
    const QDir icons = QFileInfo(QStringLiteral(VARNEL_APP_ICON)).dir();
    for (const int size : {48, 256}) {
      const QString file = icons.filePath(QStringLiteral("%1x%1/" VARNEL_APP_ID ".png").arg(size));
      const QImage png(file);
      QVERIFY2(!png.isNull(), qPrintable(file));
      QCOMPARE(png.size(), QSize(size, size));
    }
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::AppIconTest)
#include "app_icon_test.moc"
