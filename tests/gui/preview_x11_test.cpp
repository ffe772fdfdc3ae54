// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of the converted sample in a real X server: the web view shows
// the sample's text, in the page's colours, and the picture is saved for review.

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/convert.h"
#include "app/gui/byte_text.h"
#include "app/gui/preview_window.h"
#include "app/startup.h"
#include "pixels.h"
#include "platform/in_process_clipboard.h"
#include "scan/html_scanner.h"

namespace varnel {

class PreviewX11Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void screenshotOfTheSample() {
    THTMLScanner scanner;
    TExporterHTML exporter;
    TEditorModel input;
    TEditorModel output;
    TInProcessClipboard clipboard;
    input.Lines().LoadFile(VARNEL_SAMPLE);
    Convert(TConvertParts{input, output, exporter, scanner, clipboard, {}});

    TForm3 form;
    form.SetTextSource([&] { return output.Lines().WholeText(); });
    form.show();
    QWebEngineView* view = form.WebBrowser1();
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
    QTest::qWait(1500);  // let the page paint before the picture is taken

    // The text the view shows is the sample's, line for line.
    QString shown;
    bool answered = false;
    view->page()->toPlainText([&](const QString& text) {
      shown = text;
      answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    const QString sample =
        BytesToQString(input.Lines().WholeText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(shown.trimmed(), sample.trimmed());

    QDir().mkpath(VARNEL_SCREENSHOT_DIR);
    const QString file = QString(VARNEL_SCREENSHOT_DIR) + "/preview.png";
    const QPixmap picture = form.screen()->grabWindow(form.winId());
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(file));
    // Tag names are painted in the reserved-word colour, #8000FF, which
    // nothing else on the page uses.
    const int tagNamePixels = testing::PixelsOfColour(picture.toImage(), qRgb(0x80, 0x00, 0xFF));
    QVERIFY2(tagNamePixels > 20, qPrintable(QStringLiteral("%1 pixels of #8000FF").arg(tagNamePixels)));
    qInfo("Saved %s", qPrintable(file));
  }
};

}  // namespace varnel

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::InitialiseVarnel();
  varnel::PreviewX11Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "preview_x11_test.moc"
