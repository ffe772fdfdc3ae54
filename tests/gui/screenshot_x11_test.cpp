// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the main window for review, saved as PNG files under the build
// tree's screenshots folder: the window as it opens, and after converting the
// bundled sample. Each picture must show what its window shows: no coloured
// mark-up in the new window, the page's tag names in their colour once converted.

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/gui/main_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/startup.h"
#include "pixels.h"

namespace varnel {

class ScreenshotX11Test : public QObject {
  Q_OBJECT

 private:
  // Saves the window's picture; its pixels in the reserved-word colour, #8000FF,
  // in which the editors paint tag names. -1 when no picture was saved.
  static int Save(QWidget& window, const QString& name) {
    // Let the X server see the last paint, then render the window afresh.
    QTest::qWait(300);
    const QString path = QDir(QStringLiteral(VARNEL_SCREENSHOT_DIR)).filePath(name);
    const QPixmap picture = window.grab();
    qInfo("%s", qPrintable(path));
    if (picture.isNull() || picture.size() != window.size() * picture.devicePixelRatio() ||
        !picture.save(path, "PNG")) {
      return -1;
    }
    return testing::PixelsOfColour(picture.toImage(), qRgb(0x80, 0x00, 0xFF));
  }

 private Q_SLOTS:
  void initTestCase() {
    InitialiseVarnel();
    SelectIconTheme();
    QVERIFY(QDir().mkpath(QStringLiteral(VARNEL_SCREENSHOT_DIR)));
  }

  void mainWindow() {
    TQtClipboard clipboard;
    TWindowServices services;
    services.runFileDialog = [](QFileDialog&) { return QStringLiteral(VARNEL_SAMPLE); };
    TForm1 form(clipboard, services);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Save(form, QStringLiteral("main-window-new.png")), 0);

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !form.Converting(); }, 60000));
    const int tagNamePixels = Save(form, QStringLiteral("main-window-converted.png"));
    QVERIFY2(tagNamePixels > 20, qPrintable(QStringLiteral("%1 pixels of #8000FF").arg(tagNamePixels)));
  }

  // A long Convert, with its progress bar and Cancel showing.
  void converting() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("long.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 150'000; ++i) file.write("<tr><td class=\"n\">row</td><td>caf\xE9 &amp; cr\xE8me</td></tr>\r\n");
    file.close();
    TQtClipboard clipboard;
    TWindowServices services;
    services.runFileDialog = [&](QFileDialog&) { return file.fileName(); };
    TForm1 form(clipboard, services);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
    auto* cancel = form.findChild<QPushButton*>(QStringLiteral("ConvertCancel"));
    if (!QTest::qWaitFor([&] { return cancel->isVisible() || !form.Converting(); }, 60000) || !form.Converting()) {
      QSKIP("the conversion ended before its progress showed");
    }
    QTest::qWait(150);
    QVERIFY(Save(form, QStringLiteral("main-window-converting.png")) >= 0);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!form.Converting());
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::ScreenshotX11Test)
#include "screenshot_x11_test.moc"
