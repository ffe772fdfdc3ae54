// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the window without arguments, the unattended conversion
// with them.

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/gui_module.h"
#include "app/startup.h"
#include "app/system_clipboard.h"
#include "app/varnel_version.h"
#include "export/scanner_catalogue.h"
#include "platform/errors.h"
#include "platform/in_process_clipboard.h"
#include "platform/thread_start.h"
#include "text/file_io.h"

namespace {

// Qt's platforms other than X11 and Wayland (offscreen, VNC...) need no display.
bool WindowNeedsDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) return true;
  const std::string_view name(platform);
  return name.starts_with("xcb") || name.starts_with("wayland");
}

// The page this run left on the desktop clipboard stays there after it ends
// (app/gui/clipboard_holder.h).
void KeepClipboard() {
  const auto keep = reinterpret_cast<VarnelKeepClipboard>(varnel::FindGuiFunction("varnel_keep_clipboard"));
  if (keep) keep("/proc/self/exe");
}

// Varnel started again to hold the clipboard once the run that started it has ended.
int HoldClipboard() {
  const auto hold = reinterpret_cast<VarnelHoldClipboard>(varnel::FindGuiFunction("varnel_hold_clipboard"));
  return hold ? hold() : 1;
}

int RunWindow(int argc, char** argv) {
  if (!varnel::GuiModuleInstalled()) {
    std::cerr << "varnel: the window needs the " << kGuiPackage << " package, which is not installed; "
                 "to convert without it, run: varnel INPUT OUTPUT\n";
    return 1;
  }
  const auto runWindow = reinterpret_cast<VarnelRunWindow>(varnel::FindGuiFunction("varnel_run_window"));
  if (!runWindow) {
    std::cerr << "varnel: cannot load the window module: " << varnel::QuotedName(varnel::GuiModuleFailure())
              << '\n';
    return 1;
  }
  if (WindowNeedsDisplay() && !varnel::DisplayReachable()) {
    std::cerr << "varnel: the window needs a display, and none is reachable; "
                 "to convert without one, run: varnel INPUT OUTPUT\n";
    return 1;
  }
  return runWindow(argc, argv);
}

// Settings only tests make: VARNEL_TEST_THREADS_START=N lets N threads start
// and fails every later one, VARNEL_TEST_NAMED_TEMPORARY=1 writes through a
// named temporary file as where the file system has no unnamed ones, and
// VARNEL_TEST_WORKERS=N gives -d that many workers.
unsigned ApplyTestSettings() {
  if (const char* starts = std::getenv("VARNEL_TEST_THREADS_START"); starts && *starts) {
    varnel::FailThreadStartsAfter(std::strtol(starts, nullptr, 10));
  }
  if (const char* named = std::getenv("VARNEL_TEST_NAMED_TEMPORARY"); named && *named == '1') {
    varnel::UseUnnamedTemporaryFiles(false);
  }
  const char* workers = std::getenv("VARNEL_TEST_WORKERS");
  return workers ? static_cast<unsigned>(std::strtoul(workers, nullptr, 10)) : 0;
}

int Run(int argc, char** argv) {
  const unsigned workers = ApplyTestSettings();

  using TAction = varnel::TCommandLine::TAction;
  const varnel::TCommandLine line = varnel::ParseCommandLine(varnel::TArguments(argv + 1, argv + argc));
  switch (line.action) {
    case TAction::Fail:
      std::cerr << "varnel: " << line.error << '\n';
      return 1;
    case TAction::Help:
      return varnel::PrintOut(varnel::UsageText(), std::cerr);
    case TAction::Version:
      return varnel::PrintOut("Varnel " VARNEL_VERSION "\n", std::cerr);
    case TAction::ListLanguages:
      return varnel::PrintOut(varnel::LanguageList(), std::cerr);
    case TAction::Nothing:
      // A first argument of blanks alone ends the program at once.
      return 0;
    case TAction::Window:
      return RunWindow(argc, argv);
    case TAction::Convert:
      break;
  }
  // A reader that goes away is a write error to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  if (line.outputDir) {
    return varnel::RunMany(line.files, *line.outputDir, std::cerr, line.encoding, line.page, workers);
  }

  const std::string input = line.files[0];
  const std::string output = line.files.size() > 1 ? line.files[1] : std::string();
  if (output == varnel::kStandardStream) {
    // The page goes to standard output only: the desktop's clipboard stays as it is.
    varnel::TInProcessClipboard unused;
    return varnel::RunBatch(input, output, unused, std::cerr, line.encoding, line.page);
  }
  const auto clipboard = varnel::MakeUnattendedClipboard();
  // The clipboard inside the program ends with it: without an output file the
  // page would have nowhere to go.
  if (!varnel::IsDesktopClipboard(*clipboard) && varnel::TrimArgument(output).empty()) {
    if (varnel::X11DisplayReachable() && !varnel::GuiModuleInstalled()) {
      std::cerr << "varnel: the desktop clipboard needs the " << kGuiPackage << " package, which is not installed; "
                   "name an OUTPUT file to give the page a place\n";
      return 1;
    }
    std::cerr << "varnel: no clipboard is reachable to hold the page; name an OUTPUT file to give it a place\n";
    return 1;
  }
  const int status = varnel::RunBatch(input, output, *clipboard, std::cerr, line.encoding, line.page);
  if (varnel::IsDesktopClipboard(*clipboard)) KeepClipboard();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file or a connection, which could otherwise take
  // the number of a closed standard descriptor and get the page or a message.
  varnel::OpenClosedStandardDescriptors();
  varnel::InitialiseVarnel();
  if (const char* holder = std::getenv(kClipboardHolderVariable); holder && *holder == '1') return HoldClipboard();
  varnel::RemoveTemporaryFilesOnSignals();
  // Whatever fails, the program ends with its one line, having unwound every
  // temporary file on the way.
  try {
    return Run(argc, argv);
  } catch (const varnel::Exception& e) {
    std::cerr << "varnel: " << e.Message() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "varnel: Out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "varnel: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "varnel: Unknown failure\n";
  }
  return 1;
}
