// SPDX-License-Identifier: GPL-3.0-or-later
// The window's memory for a large source: loads the file named on the command
// line, converts it as the Convert button does, and prints the process's peak
// and current resident memory. Run by bench/window_memory.sh.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/startup.h"

namespace {

long long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::InitialiseVarnel();
  varnel::TQtClipboard clipboard;
  varnel::TWindowServices services;
  const QString file = QString::fromLocal8Bit(argv[1]);
  services.runFileDialog = [&](QFileDialog&) { return file; };
  services.showError = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
  varnel::TForm1 form(clipboard, std::move(services));
  form.show();
  QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
  QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn3")), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return !form.Converting(); }, 600000)) return 1;
  QTest::qWait(2000);  // the memory freed on pool threads is given back
  const long long peak = StatusBytes("VmHWM:");
  const long long holding = StatusBytes("VmRSS:");
  std::printf("page of %d lines: window peak %lld MiB, holding %lld MiB after Convert\n",
              form.CodeEditor3()->Lines().LineCount(), peak >> 20, holding >> 20);
  return 0;
}
