// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: what the user asked for, or the one line that says why it
// cannot be done.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/html_exporter.h"
#include "platform/text_encoding.h"

namespace varnel {

// The arguments as the shell gives them, without the program name.
using TArguments = std::vector<std::string>;

// The largest tab size a page may be given.
inline constexpr int kLargestTabSize = 100;

// How the page is shaped; the defaults give the page of `varnel IN OUT`.
struct TPageOptions {
  std::optional<std::string> title;  // as typed; Convert's title when none
  bool lineNumbers = false;
  int tabSize = 0;  // 0: tabs stay as they are
  TPageScheme scheme = TPageScheme::Light;
  bool fragment = false;
  bool inlineStyles = false;
  std::string language = "auto";  // a language's name, or auto: by the file's name
  bool embedded = false;          // html reads the CSS and JavaScript it holds too
};

struct TCommandLine {
  enum class TAction {
    Window,   // no arguments at all
    Help,
    Version,
    ListLanguages,
    Convert,  // one INPUT [OUTPUT], or FILEs with an output folder
    Nothing,  // operands of blanks alone: nothing to do
    Fail,     // `error` says why
  };
  TAction action = TAction::Window;
  std::string error;                 // one line, without the program's name
  std::vector<std::string> files;    // the operands, in order
  std::optional<std::string> outputDir;
  TEncodingChoice encoding = TEncodingChoice::Auto;
  TPageOptions page;
};

// Options may come anywhere; "--" ends them, and "-" is an operand (standard
// input or output). Long options take their value after "=" or as the next
// argument; -d and -e also take it joined ("-dout").
TCommandLine ParseCommandLine(const TArguments& arguments);

// The --help text: every option on one screen, grouped.
std::string_view UsageText();

}  // namespace varnel
