// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a desktop: a page written to standard output leaves the
// desktop clipboard alone; a page written to a file takes it, as it always has,
// and stays there after the program ends, until another program copies.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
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

// The shell's status, or -1 when it did not end: it waits for whatever holds
// its $(...) output open.
int RunShell(const QString& dir, const QString& script) {
  QProcess shell;
  shell.setWorkingDirectory(dir);
  shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral(VARNEL_PROGRAM)});
  if (!shell.waitForStarted(5000)) return -1;
  if (!QTest::qWaitFor([&] { return shell.state() == QProcess::NotRunning; }, 60000)) {
    shell.kill();
    shell.waitForFinished(1000);
    return -1;
  }
  return shell.exitCode();
}

// Another program copies `text`: xclip, which stays in the background as the
// owner. It asks the server for the time it takes the clipboard at, where
// this process's last known time may be older than the holder's.
bool CopyWithXclip(const QByteArray& text) {
  QProcess xclip;
  xclip.setStandardOutputFile(QProcess::nullDevice());
  xclip.setStandardErrorFile(QProcess::nullDevice());
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  if (!xclip.waitForStarted(5000)) return false;
  xclip.write(text);
  xclip.closeWriteChannel();
  return QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000) && xclip.exitCode() == 0;
}

// The names (as ps and pkill list them) of the processes of this build's
// program that hold this display's clipboard for a run that has ended (other
// tests may run it on displays of their own).
QStringList HolderNames() {
  const QString program = QFileInfo(QStringLiteral(VARNEL_PROGRAM)).canonicalFilePath();
  const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
  QStringList names;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != program) continue;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> variables = environment.readAll().split('\0');
    if (!variables.contains("VARNEL_CLIPBOARD_HOLDER=1") || !variables.contains(display)) continue;
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    if (name.open(QIODevice::ReadOnly)) names.append(QString::fromUtf8(name.readAll().trimmed()));
  }
  return names;
}

int Holders() { return static_cast<int>(HolderNames().size()); }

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

  // With no clipboard manager, the page stays on the clipboard after the run
  // ends, held by a process that neither the terminal nor $(...) waits for,
  // until another program copies.
  void thePageOutlivesTheRun() {
    QTemporaryDir dir;
    QFile input(dir.filePath(QStringLiteral("in.txt")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("<i>kept</i>\n");
    input.close();
    const QString scripts[] = {
        QStringLiteral("\"$0\" in.txt"),
        QStringLiteral("page=$(\"$0\" in.txt out.html) && test -s out.html"),
        // A descriptor the run was given, here the $(...) pipe as 3, is not
        // the holder's to keep open.
        QStringLiteral("page=$(\"$0\" in.txt out.html 3>&1 >/dev/null) && test -s out.html"),
    };
    for (const QString& script : scripts) {
      QVERIFY(CopyWithXclip("mine"));
      QVERIFY(QTest::qWaitFor([] { return Holders() == 0; }, 10000));

      QCOMPARE(RunShell(dir.path(), script), 0);
      const QByteArray held = ReadWithXclip();
      QVERIFY2(held.contains("<span class=\"html1-reservedword\">i</span>"), qPrintable(script));
      QFile page(dir.filePath(QStringLiteral("out.html")));
      if (page.open(QIODevice::ReadOnly)) QCOMPARE(held, page.readAll());
      QCOMPARE(HolderNames(), QStringList{QFileInfo(QStringLiteral(VARNEL_PROGRAM)).fileName()});
      QVERIFY(CopyWithXclip("third"));
      QVERIFY2(QTest::qWaitFor([] { return Holders() == 0; }, 10000), qPrintable(script));
      QCOMPARE(ReadWithXclip(), QByteArray("third"));
    }
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::CommandLineX11Test)
#include "command_line_x11_test.moc"
