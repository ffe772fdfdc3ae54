// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a desktop: a page written to standard output leaves the
// desktop clipboard alone; a page written to a file takes it, as it always has.

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "xclip_reader.h"

namespace varnel {
namespace {

// Runs the program in `dir` with the event loop running, so that a request for
// our clipboard is answered. The exit status, or -1 when it did not end.
int RunVarnel(const QString& dir, const QStringList& arguments, QByteArray* out = nullptr) {
  QProcess varnel;
  varnel.setWorkingDirectory(dir);
  varnel.start(QStringLiteral(VARNEL_PROGRAM), arguments);
  if (!varnel.waitForStarted(5000)) return -1;
  if (!QTest::qWaitFor([&] { return varnel.state() == QProcess::NotRunning; }, 60000)) {
    varnel.kill();
    varnel.waitForFinished(1000);
    return -1;
  }
  if (out) *out = varnel.readAllStandardOutput();
  return varnel.exitCode();
}

}  // namespace

class CommandLineX11Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void standardOutputLeavesTheClipboardAlone() {
    QTemporaryDir dir;
    QFile input(dir.filePath(QStringLiteral("in.txt")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("<b>page</b>\n");
    input.close();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("mine"));
    QCOMPARE(ReadWithXclip(), QByteArray("mine"));

    QByteArray page;
    QCOMPARE(RunVarnel(dir.path(), {QStringLiteral("in.txt"), QStringLiteral("-")}, &page), 0);
    QVERIFY(page.contains("<span class=\"html1-reservedword\">b</span>"));
    QCOMPARE(ReadWithXclip(), QByteArray("mine"));

    // The check can fail: a page written to a file goes to the clipboard too.
    QCOMPARE(RunVarnel(dir.path(), {QStringLiteral("in.txt"), QStringLiteral("out.html")}), 0);
    QVERIFY(QTest::qWaitFor([] { return ReadWithXclip() != "mine"; }, 10000));
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::CommandLineX11Test)
#include "command_line_x11_test.moc"
