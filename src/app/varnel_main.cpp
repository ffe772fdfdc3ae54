// The program's entry: the window without arguments, the unattended conversion
// with them.

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/batch_run.h"
#include "app/gui_module.h"
#include "app/startup.h"
#include "app/system_clipboard.h"
#include "text/file_io.h"

namespace {

constexpr const char* kUsage =
    "Usage: varnel INPUT [OUTPUT]\n"
    "Converts the text file INPUT into an XHTML page written to OUTPUT, and\n"
    "leaves the page on the clipboard. With INPUT alone, the page goes to the\n"
    "clipboard only.\n"
    "\n"
    "  -e, --encoding=ENCODING  read INPUT as auto (the default: UTF-8 when it is\n"
    "                           UTF-8 text, else Windows-1252), utf-8 or windows-1252\n"
    "  --help                   show this text\n"
    "  --version                show the version\n";

// Takes the encoding options out of the arguments. False, after one line on
// stderr, for a name that is no encoding or a missing one.
bool TakeEncodingOption(varnel::TArguments& arguments, varnel::TEncodingChoice& choice) {
  constexpr std::string_view kLong = "--encoding";
  for (size_t i = 0; i < arguments.size();) {
    const std::string& argument = arguments[i];
    std::optional<std::string> name;
    size_t taken = 1;
    if (argument == "-e" || argument == kLong) {
      if (i + 1 < arguments.size()) name = arguments[i + 1];
      taken = 2;
    } else if (argument.starts_with(std::string(kLong) + "=")) {
      name = argument.substr(kLong.size() + 1);
    } else {
      ++i;
      continue;
    }
    const auto parsed = name ? varnel::ParseEncodingChoice(*name) : std::nullopt;
    if (!parsed) {
      std::cerr << "varnel: unknown encoding \"" << name.value_or("") << "\": use auto, utf-8 or windows-1252\n";
      return false;
    }
    choice = *parsed;
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i + taken, arguments.size())));
  }
  return true;
}

// Qt's platforms other than X11 and Wayland (offscreen, VNC...) need no display.
bool WindowNeedsDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) return true;
  const std::string_view name(platform);
  return name.starts_with("xcb") || name.starts_with("wayland");
}

int RunWindow(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  varnel::InitialiseVarnel();
  varnel::RemoveTemporaryFilesOnSignals();

  varnel::TArguments arguments(argv + 1, argv + argc);
  varnel::TEncodingChoice encoding = varnel::TEncodingChoice::Auto;
  if (!TakeEncodingOption(arguments, encoding)) return 1;
  if (!arguments.empty() && arguments[0] == "--help") return varnel::PrintOut(kUsage, std::cerr);
  if (!arguments.empty() && arguments[0] == "--version") return varnel::PrintOut("Varnel 2.0\n", std::cerr);
  if (!varnel::IsBatchRun(arguments)) {
    // A first argument of blanks alone ends the program at once.
    if (!arguments.empty()) return 0;
    return RunWindow(argc, argv);
  }
  const auto clipboard = varnel::MakeUnattendedClipboard();
  // The clipboard inside the program ends with it: without an output file the
  // page would have nowhere to go.
  if (!varnel::IsDesktopClipboard(*clipboard) && (arguments.size() < 2 || varnel::TrimArgument(arguments[1]).empty())) {
    std::cerr << "varnel: no clipboard is reachable to hold the page; name an OUTPUT file to give it a place\n";
    return 1;
  }
  return varnel::RunBatch(arguments, *clipboard, std::cerr, encoding);
}
