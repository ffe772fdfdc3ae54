// SPDX-License-Identifier: GPL-3.0-or-later
// How large a page the preview's web view shows whole: for each page named on
// the command line, the time from showing the preview until the page has
// loaded, and the peak memory of the web engine's processes meanwhile (their
// resident sets summed, sampled every 50 ms). Run by bench/preview_limit.sh;
// with VARNEL_PREVIEW_AS_WINDOW=1 the window's limit applies, and a page above
// it shows its first part.

#include <dirent.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "app/gui/preview_window.h"
#include "app/startup.h"

namespace {

// Resident memory of every process descended from this one, in bytes.
long long DescendantsResident() {
  std::map<int, int> parents;
  std::map<int, long long> resident;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      std::istringstream fields(line);
      std::string key;
      long long value = 0;
      fields >> key >> value;
      if (key == "PPid:") parents[pid] = static_cast<int>(value);
      if (key == "VmRSS:") resident[pid] = value * 1024;
    }
  }
  closedir(proc);
  const int self = getpid();
  long long sum = 0;
  for (const auto& [pid, parent] : parents) {
    for (int up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == self) {
        sum += resident[pid];
        break;
      }
    }
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::InitialiseVarnel();
  {
    // The web engine starts with the first page; that start is no page's time.
    varnel::TForm3 warmUp;
    warmUp.SetTextSource([] { return std::string("<p>start</p>"); });
    warmUp.show();
    if (QWebEngineView* view = warmUp.WebBrowser1()) QSignalSpy(view, &QWebEngineView::loadFinished).wait(60000);
  }
  std::printf("%12s %10s %14s\n", "page MiB", "shown s", "engine MiB");
  for (int i = 1; i < argc; ++i) {
    QFile file(QString::fromLocal8Bit(argv[i]));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    varnel::TForm3 form;
    // VARNEL_PREVIEW_AS_WINDOW=1: with the window's limit, so that a large
    // page shows its first part.
    if (qEnvironmentVariable("VARNEL_PREVIEW_AS_WINDOW") != QLatin1String("1")) {
      form.SetWholeLimit(std::numeric_limits<size_t>::max());
    }
    form.SetTextSource([&] { return text; });
    form.resize(1000, 800);
    long long peak = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, DescendantsResident()); });
    sample.start(50);
    QElapsedTimer clock;
    clock.start();
    form.show();
    bool loaded = false;
    if (QWebEngineView* view = form.WebBrowser1()) {
      QSignalSpy finished(view, &QWebEngineView::loadFinished);
      loaded = finished.wait(120000) && finished.value(0).value(0).toBool();
    }
    const double seconds = static_cast<double>(clock.elapsed()) / 1000;
    sample.stop();
    std::printf("%12.1f %10.1f %14lld%s\n", static_cast<double>(bytes.size()) / (1 << 20), seconds, peak >> 20,
                loaded ? "" : "  (not shown)");
    std::fflush(stdout);
  }
  return 0;
}
