// SPDX-License-Identifier: GPL-3.0-or-later
// Times of the window, printed for the record: the longest the event loop
// goes without turning during a large Convert, and how long a page of ten
// megabytes takes to show and scroll. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/varnel_window_times

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/gui/scintilla.h"
#include "large_source.h"
#include "test_files.h"

namespace varnel {
namespace {

using Sci = QsciScintillaBase;

// A window whose message boxes and dialogs show nothing.
std::unique_ptr<TForm1> MakeWindow(TClipboard& clipboard) {
  TWindowServices services;
  services.runFileDialog = [](QFileDialog&) { return QString(); };
  services.showError = [](const QString& text) { qWarning("%s", qPrintable(text)); };
  services.showAbout = [](const QString&) {};
  services.openUrl = [](const QUrl&) {};
  services.showPreview = [] {};
  auto form = std::make_unique<TForm1>(clipboard, std::move(services));
  form->show();
  return form;
}

bool Convert(TForm1& form) {
  QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
  return QTest::qWaitFor([&] { return !form.Converting(); }, 600000);
}

}  // namespace

class WindowTimes : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Convert of a 27.8 MB source, twice: into an empty editor, then over the
  // page before. A timer asks to run every 10 ms; the longest gap between its
  // runs is the longest stall.
  void convertStall() {
    const std::string source = testing::LargeSource(27'800'000);
    testing::TempDir dir;
    testing::WriteFile(dir.File("source.txt"), source);
    TQtClipboard clipboard;
    const auto form = MakeWindow(clipboard);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->CodeEditor1()->LoadFile(dir.File("source.txt"));

    for (const char* round : {"into an empty editor", "over the page before"}) {
      QElapsedTimer clock;
      qint64 last = 0;
      qint64 longest = 0;
      QTimer probe;
      probe.setInterval(10);
      QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
      });
      clock.start();
      probe.start();
      QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
      const qint64 click = clock.elapsed();
      QVERIFY(QTest::qWaitFor([&] { return !form->Converting(); }, 600000));
      form->CodeEditor3()->viewport()->repaint();
      const qint64 shown = clock.elapsed();
      probe.stop();
      longest = std::max(longest, shown - last);
      qInfo("source of %zu bytes, page of %zu bytes %s: the click returned after %lld ms, page shown after %lld ms, "
            "longest event-loop stall %lld ms",
            source.size(), form->CodeEditor3()->WholeText().size(), round, click, shown, longest);
    }
  }

  // A page of ten megabytes: Convert and show, the first screen, the end,
  // twenty pages up and the middle.
  void largePage() {
    testing::TempDir dir;
    testing::WriteFile(dir.File("large.txt"), testing::LargeSource(700'000));
    TQtClipboard clipboard;
    const auto form = MakeWindow(clipboard);
    form->resize(900, 800);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->CodeEditor1()->LoadFile(dir.File("large.txt"));
    TCodeEditor& output = *form->CodeEditor3();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(Convert(*form));
    const qint64 convert = clock.restart();
    output.viewport()->repaint();
    const qint64 firstScreen = clock.restart();
    output.setFocus();
    QTest::keyClick(&output, Qt::Key_End, Qt::ControlModifier);
    output.viewport()->repaint();
    const qint64 toEnd = clock.restart();
    for (int i = 0; i < 20; ++i) QTest::keyClick(&output, Qt::Key_PageUp);
    output.viewport()->repaint();
    const qint64 pageUps = clock.restart();
    output.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(output.lines() / 2));
    output.viewport()->repaint();
    const qint64 middle = clock.restart();
    qInfo("page of %zu bytes, %d lines: Convert and show %lld ms, first screen %lld ms, to the end %lld ms, "
          "20 pages up %lld ms, to the middle %lld ms",
          output.WholeText().size(), output.Lines().LineCount(), convert, firstScreen, toEnd, pageUps, middle);
  }
};

}  // namespace varnel

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::WindowTimes times;
  return QTest::qExec(&times, argc, argv);
}

#include "window_times.moc"
