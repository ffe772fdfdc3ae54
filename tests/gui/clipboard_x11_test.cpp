// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop clipboard between Varnel and another program, on a real X
// server: what Varnel copies, xclip reads, and what xclip offers, Varnel pastes.

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/startup.h"
#include "platform/code_page.h"
#include "last_action.h"
#include "xclip_reader.h"

namespace varnel {

class ClipboardX11Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { InitialiseVarnel(); }

  void anotherProgramReadsWhatVarnelCopies() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CodeEditor1()->InsertAtCaret("<p>caf\xE9</p>");
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !form.Converting(); }, 60000));
    const std::string page = form.CodeEditor3()->WholeText();
    QVERIFY(page.find("caf&eacute;") != std::string::npos);
    // Convert leaves the whole page on the clipboard.
    QCOMPARE(ReadWithXclip(), QByteArray::fromStdString(page));

    // Copy to Clipboard: only the selection, every character as itself.
    form.CodeEditor3()->SetCaretPos(TCaretPos{1, 1});
    form.CodeEditor3()->InsertAtCaret("\x80 \xE9\x99 ");
    form.CodeEditor3()->SetSelection(TCaretPos{1, 1}, TCaretPos{11, 1});
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn8")), Qt::LeftButton);
    QCOMPARE(ReadWithXclip(), QByteArray::fromStdString(Cp1252ToUtf8("\x80 \xE9\x99 <?xml")));

    // Ctrl+C in an editor goes the same way.
    form.CodeEditor1()->SetSelection(TCaretPos{4, 1}, TCaretPos{8, 1});
    QTest::keyClick(form.CodeEditor1(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ReadWithXclip(), QByteArray::fromStdString(Cp1252ToUtf8("caf\xE9")));
  }

  void varnelPastesWhatAnotherProgramOffers() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // xclip holds the clipboard for as long as it runs in the foreground.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard")});
    QVERIFY(xclip.waitForStarted(5000));
    xclip.write(QStringLiteral("na\u00EFve \u20AC\n\u2192 x").toUtf8());
    xclip.closeWriteChannel();
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().endsWith(QLatin1String(" x")); }, 10000));

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    xclip.kill();
    xclip.waitForFinished(5000);
    // The arrow is beyond Windows-1252: the text comes as UTF-8, whole.
    QCOMPARE(form.CodeEditor1()->WholeText(), std::string("na\xC3\xAFve \xE2\x82\xAC\r\n\xE2\x86\x92 x"));
  }

  // Copy formatted writes Windows-1252's curly quotes as their own code
  // points, which every program reads, not as the bytes' numbers.
  void formattedCopyKeepsItsQuotes() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.CodeEditor1()->InsertAtCaret("\x93quoted\x94");
    form.findChild<QAction*>(QStringLiteral("Copyformatted1"))->trigger();
    const QByteArray html = ReadWithXclip(QStringLiteral("text/html"));
    QVERIFY2(html.contains("&#x201C;quoted&#x201D;"), html.constData());
  }

  // With nothing on the clipboard, Paste changes nothing and says so.
  void pasteWithNothingToPaste() {
    TQtClipboard clipboard;
    TForm1 form(clipboard);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CodeEditor1()->InsertAtCaret("<b>kept</b>");
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !form.Converting(); }, 60000));
    const std::string page = form.CodeEditor3()->WholeText();
    // The page's owner lets go: no program owns the clipboard now.
    QGuiApplication::clipboard()->clear();
    QVERIFY(QTest::qWaitFor([] { return ReadWithXclip().isEmpty(); }, 10000));

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    QCOMPARE(form.CodeEditor1()->WholeText(), std::string("<b>kept</b>"));
    QVERIFY(form.CodeEditor3()->WholeText() == page);
    QVERIFY(LastAction(form).contains(QStringLiteral("no text")));
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::ClipboardX11Test)
#include "clipboard_x11_test.moc"
