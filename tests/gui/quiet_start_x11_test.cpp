// SPDX-License-Identifier: GPL-3.0-or-later
// The window program as a user starts it, in a real X server, with no
// XDG_RUNTIME_DIR: start, Convert, Preview, close. Everything it writes to
// stderr on the way is caught, and a run where nothing failed writes nothing.

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/gui/quiet_start.h"
#include "app/startup.h"

namespace {

QByteArray g_stderr;       // what the run wrote
QByteArray g_afterWarning;  // what a warning afterwards writes
bool g_previewLoaded = false;

// Runs `part` with stderr going to a file, and gives what was written.
template <typename Part>
QByteArray CatchStderr(Part&& part) {
  QTemporaryFile file;
  if (!file.open()) return "(no temporary file)";
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(file.handle(), STDERR_FILENO);
  part();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  QFile written(file.fileName());
  return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("(unreadable)");
}

}  // namespace

namespace varnel {

class QuietStartX11Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void nothingOnStderr() {
    QVERIFY(g_previewLoaded);
    QVERIFY2(g_stderr.isEmpty(), g_stderr.constData());
  }
  void failuresStillShow() { QVERIFY2(g_afterWarning.contains("a real failure"), g_afterWarning.constData()); }
};

}  // namespace varnel

int main(int argc, char** argv) {
  qunsetenv("XDG_RUNTIME_DIR");
  qunsetenv("QT_LOGGING_RULES");
  int status = 0;
  g_stderr = CatchStderr([&] {
    // As the program's window entry starts.
    varnel::QuietenStartup();
    varnel::PrepareWebEngine();
    QApplication application(argc, argv);
    varnel::InitialiseVarnel();
    varnel::SelectIconTheme();
    varnel::TQtClipboard clipboard;
    varnel::TWindowServices services;
    services.runFileDialog = [](QFileDialog&) { return QStringLiteral(VARNEL_SAMPLE); };
    varnel::TForm1 form1(clipboard, services);
    varnel::TForm3 form3(&form1);
    form3.SetTextSource([&form1] { return form1.CodeEditor3()->WholeText(); });
    form1.show();
    if (!QTest::qWaitForWindowExposed(&form1)) return;
    QTest::mouseClick(form1.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QTest::mouseClick(form1.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !form1.Converting(); }, 60000)) return;
    form3.show();
    QWebEngineView* view = form3.WebBrowser1();
    if (!view) return;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    g_previewLoaded = loaded.wait(30000) && loaded.first().first().toBool();
    QTest::qWait(500);
    form3.accept();
    form1.close();
    QTest::qWait(200);
  });
  g_afterWarning = CatchStderr([] { qWarning("a real failure"); });

  QApplication application(argc, argv);
  varnel::QuietStartX11Test test;
  status = QTest::qExec(&test, argc, argv);
  return status;
}

#include "quiet_start_x11_test.moc"
