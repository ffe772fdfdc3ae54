// SPDX-License-Identifier: GPL-3.0-or-later
// Pages in a web view on a real X server: Copy formatted (what another program
// finds on the clipboard, and how the HTML it finds there looks), and line
// numbers that a reader's copy leaves out.

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/startup.h"
#include "export/html_exporter.h"
#include "platform/in_process_clipboard.h"
#include "scan/html_scanner.h"
#include "xclip_reader.h"

// Declared before its first use in a test table, as a Release build requires.
Q_DECLARE_METATYPE(varnel::TPageScheme)

namespace varnel {
namespace {

// Runs a script in the page and waits for its answer. The answer is shared
// with the callback, which may still come after the wait has given up.
QString RunScript(QWebEnginePage& page, const QString& script) {
  const auto answer = std::make_shared<std::optional<QString>>();
  page.runJavaScript(script, [answer](const QVariant& result) { *answer = result.toString(); });
  if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000)) return QStringLiteral("(no answer)");
  return **answer;
}

}  // namespace

class BrowserX11Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { InitialiseVarnel(); }

  void htmlAndTextForOtherPrograms() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const std::string source = "<p class=\"a\">Fish &amp; chips</p>\n\n    four  spaces\tand a tab";
    form.CodeEditor1()->InsertAtCaret(source);
    // A page in the output editor and the writer, which the copy leaves alone.
    form.findChild<QAction*>(QStringLiteral("Convert1"))->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !form.Converting(); }, 60000));
    const std::string page = form.CodeEditor3()->WholeText();
    const std::string written(form.Exporter().Output());
    QVERIFY(!page.empty());

    // From the output editor's context menu, as from the Output menu.
    const std::unique_ptr<QMenu> menu(form.CodeEditor3()->CreateContextMenu());
    QAction* item = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text().remove(QLatin1Char('&')) == QLatin1String("Copy formatted (for mail and documents)")) item = action;
    }
    QVERIFY(item);
    QCOMPARE(item, form.findChild<QAction*>(QStringLiteral("Copyformatted1")));
    item->trigger();
    QCOMPARE(form.CodeEditor3()->WholeText(), page);
    QCOMPARE(std::string(form.Exporter().Output()), written);

    const QByteArray targets = ReadWithXclip(QStringLiteral("TARGETS"));
    QVERIFY2(targets.contains("text/html"), targets.constData());
    QVERIFY2(targets.contains("UTF8_STRING"), targets.constData());
    // The text exactly as the editor holds it, lines joined with CR LF.
    QCOMPARE(ReadWithXclip(QStringLiteral("UTF8_STRING")),
             QByteArray("<p class=\"a\">Fish &amp; chips</p>\r\n\r\n    four  spaces\tand a tab"));
    const QByteArray html = ReadWithXclip(QStringLiteral("text/html"));
    QVERIFY2(html.startsWith("<pre style=\"color: #000000; background-color: #FFFFFF;\">"), html.constData());
    // Blank lines, runs of blanks and tabs as they are.
    QVERIFY(QString::fromLatin1(html).remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                .contains(QLatin1String("\r\n\r\n    four  spaces\tand a tab")));
    QVERIFY(!html.contains("<span class="));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("copied.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(html);
    file.close();
    QCOMPARE(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()}), 0);

    // A web view shows every token in its colour and weight on the light page.
    QWebEngineView view;
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setHtml(QString::fromLatin1(html));
    QVERIFY(loaded.wait(30000));
    const QString looks = RunScript(*view.page(), QStringLiteral(
        "Array.from(document.querySelectorAll('code span span')).map(s => s.textContent.trim() + '=' +"
        " getComputedStyle(s).color + '/' + getComputedStyle(s).fontWeight).join(' ')"));
    for (const char* expected : {"<=rgb(0, 0, 0)/700", "p=rgb(128, 0, 255)/700", "\"a\"=rgb(0, 128, 255)/400",
                                 "&amp;=rgb(0, 255, 0)/700", "Fish=rgb(0, 0, 0)/400"}) {
      QVERIFY2(looks.contains(QLatin1String(expected)), qPrintable(expected + QStringLiteral(" in ") + looks));
    }
    QCOMPARE(RunScript(*view.page(), QStringLiteral("getComputedStyle(document.querySelector('pre')).backgroundColor")),
             QStringLiteral("rgb(255, 255, 255)"));
  }

  // Selecting the code gives the code without its numbers;
  // every line has its anchor, and the numbers take room on the page.
  void lineNumbersAreNotSelected_data() {
    QTest::addColumn<TPageScheme>("scheme");
    QTest::newRow("light") << TPageScheme::Light;
    QTest::newRow("auto") << TPageScheme::Auto;
  }
  void lineNumbersAreNotSelected() {
    QFETCH(TPageScheme, scheme);
    THTMLScanner scanner;
    TEditorModel source;
    source.InsertAtCaret("<b>one</b>\n\ttwo\n\nfour");
    TExporterHTML writer;
    writer.SetAsPlainText(true);
    writer.SetHighlighter(&scanner);
    writer.SetLineNumbers(true);
    writer.SetScheme(scheme);
    writer.ExportAllLines(&source.Lines());

    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setContent(QByteArray(writer.Output().data(), static_cast<qsizetype>(writer.Output().size())),
                    QStringLiteral("text/html"));
    QVERIFY(loaded.wait(30000));
    QCOMPARE(RunScript(*view.page(), QStringLiteral("[1, 2, 3, 4].every(n => document.getElementById('L' + n)) && "
                                                   "!document.getElementById('L5')")),
             QStringLiteral("true"));
    const QString width = QStringLiteral("String(document.getElementById('L4').getBoundingClientRect().width)");
    QVERIFY(RunScript(*view.page(), width).toDouble() > 5);
    // Generated content is no part of a selection, nor of what a copy takes from it.
    const QString selected = RunScript(*view.page(), QStringLiteral(
        "getSelection().selectAllChildren(document.querySelector('code')); getSelection().toString()"));
    QCOMPARE(selected.trimmed().replace(QLatin1String("\r\n"), QLatin1String("\n")),
             QStringLiteral("<b>one</b>\n\ttwo\n\nfour"));
  }

  void emptySourceCopiesNothing() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CodeEditor1()->InsertAtCaret("kept");
    form.CodeEditor1()->SetSelection(TCaretPos{1, 1}, TCaretPos{5, 1});
    form.CodeEditor1()->copy();
    QCOMPARE(ReadWithXclip(QStringLiteral("UTF8_STRING")), QByteArray("kept"));
    form.CodeEditor1()->ClearEditor();
    form.findChild<QAction*>(QStringLiteral("Copyformatted1"))->trigger();
    QCOMPARE(ReadWithXclip(QStringLiteral("UTF8_STRING")), QByteArray("kept"));
    QVERIFY(!ReadWithXclip(QStringLiteral("TARGETS")).contains("text/html"));
  }
};

}  // namespace varnel

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::BrowserX11Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "browser_x11_test.moc"
