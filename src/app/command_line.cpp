// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <charconv>

#include "app/batch_run.h"
#include "export/scanner_catalogue.h"
#include "text/file_io.h"

namespace varnel {
namespace {

// The {languages} mark is replaced by UsageText with the catalogue's names, and the text before it
// on its line must contain "auto", since the wrapped lines are indented to that column.
constexpr std::string_view kUsage =
    "Usage: varnel INPUT [OUTPUT]\n"
    "       varnel -d DIR FILE...\n"
    "Converts the text file INPUT into an XHTML page, written to OUTPUT and left on\n"
    "the clipboard (with INPUT alone, only left there). \"-\" is standard input or\n"
    "output (which leaves the clipboard alone). Without arguments the window opens.\n"
    "\n"
    "Input:\n"
    "  -e, --encoding=NAME   auto (guessed), utf-8, windows-1252, utf-16le, utf-16be\n"
    "  -l, --language=NAME   auto, {languages}\n"
    "      --embedded        colour the CSS and JavaScript inside HTML and SVG\n"
    "      --tab-size=N      tabs become spaces up to the next multiple of N columns\n"
    "Page:\n"
    "      --title=TEXT      the page's title\n"
    "      --line-numbers    numbered lines, each a link target (#L12), not copied\n"
    "      --theme=NAME      light (the default), dark, or auto to follow the reader\n"
    "      --fragment        only the <pre><code> block, for pasting into a page\n"
    "      --inline-styles   style attributes, no style sheet (for mail; auto: light)\n"
    "Many files:\n"
    "  -d, --output-dir=DIR  convert every FILE into DIR/NAME.html, on every core\n"
    "Other:\n"
    "      --help            show this text\n"
    "      --version         show the version\n"
    "      --list-languages  list the languages and the names and text auto goes by\n"
    "      --                end of options: what follows are file names\n";

// Each value is handled in TakeOption's switch; one that leaves the switch by break is reported as
// needing a value.
enum class TOption {
  Help,
  Version,
  Encoding,
  Language,
  Embedded,
  ListLanguages,
  OutputDir,
  Title,
  LineNumbers,
  TabSize,
  Theme,
  Fragment,
  InlineStyles
};

struct TOptionName {
  std::string_view name;  // without the dashes
  char shortName;         // 0 for none
  TOption option;
  bool takesValue;
};
// Searched linearly by ParseCommandLine, with the last match winning; only the three options that
// take values have a short letter.
constexpr TOptionName kOptions[] = {
    {"help", 0, TOption::Help, false},
    {"version", 0, TOption::Version, false},
    {"encoding", 'e', TOption::Encoding, true},
    {"language", 'l', TOption::Language, true},
    {"embedded", 0, TOption::Embedded, false},
    {"list-languages", 0, TOption::ListLanguages, false},
    {"output-dir", 'd', TOption::OutputDir, true},
    {"title", 0, TOption::Title, true},
    {"line-numbers", 0, TOption::LineNumbers, false},
    {"tab-size", 0, TOption::TabSize, true},
    {"theme", 0, TOption::Theme, true},
    {"fragment", 0, TOption::Fragment, false},
    {"inline-styles", 0, TOption::InlineStyles, false},
};

// Letter case ignored, as for encoding names.
std::optional<TPageScheme> ParseScheme(std::string_view name) {
  // Only ASCII letters are lowered, so "DARK" and "Dark" both give Dark, while any other byte is
  // compared as it is.
  std::string lower(name);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "light") return TPageScheme::Light;
  if (lower == "dark") return TPageScheme::Dark;
  if (lower == "auto") return TPageScheme::Auto;
  return std::nullopt;
}

std::optional<int> ParseTabSize(std::string_view text) {
  int value = 0;
  // from_chars takes no sign or blanks and reports overflow as an error, so "4" gives 4, while
  // "+4", " 4", "4x" (end not reached) and "0" (below 1) all give none.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kLargestTabSize) {
    return std::nullopt;
  }
  return value;
}

// In quotes, with control characters escaped, so that the message stays one line.
// Appended, not "\"" + ...: GCC 12 warns falsely on that in optimised builds
// (-Wrestrict, GCC bug 105329).
std::string Quoted(std::string_view text) {
  // QuotedName escapes the text itself; the quotes are added around its result here.
  std::string quoted = "\"";
  quoted += QuotedName(text);
  quoted += '"';
  return quoted;
}

// Fills the command line from one option and its value; false after setting
// the error.
bool TakeOption(TCommandLine& line, TOption option, std::string_view shown, const std::optional<std::string>& value,
                bool& help, bool& version, bool& listLanguages) {
  // Cases that break fall through to the "needs a value" message below; Encoding instead reports a
  // missing value as the unknown encoding "".
  switch (option) {
    case TOption::Help:
      help = true;
      return true;
    case TOption::Version:
      version = true;
      return true;
    case TOption::Encoding:
      if (const auto choice = value ? ParseEncodingChoice(*value) : std::nullopt) {
        line.encoding = *choice;
        return true;
      }
      line.error = "unknown encoding " + Quoted(value.value_or("")) + ": use auto, utf-8, windows-1252, utf-16le or utf-16be";
      return false;
    case TOption::Language:
      // "auto" is kept as the name itself, to be resolved later; any other name must be found in
      // the catalogue.
      if (!value) break;
      if (*value == "auto" || FindLanguage(*value)) {
        line.page.language = *value;
        return true;
      }
      line.error = UnknownLanguageMessage(QuotedName(*value));
      return false;
    case TOption::Embedded:
      line.page.embedded = true;
      return true;
    case TOption::ListLanguages:
      listLanguages = true;
      return true;
    case TOption::OutputDir:
      // An empty directory, as in "--output-dir=", counts as no value.
      if (value && !value->empty()) {
        line.outputDir = *value;
        return true;
      }
      break;
    case TOption::Title:
      if (value) {
        line.page.title = *value;
        return true;
      }
      break;
    case TOption::LineNumbers:
      line.page.lineNumbers = true;
      return true;
    case TOption::TabSize:
      if (!value) break;
      if (const auto size = ParseTabSize(*value)) {
        line.page.tabSize = *size;
        return true;
      }
      line.error = "invalid tab size " + Quoted(*value) + ": use a whole number from 1 to " +
                   std::to_string(kLargestTabSize);
      return false;
    case TOption::Theme:
      if (!value) break;
      if (const auto scheme = ParseScheme(*value)) {
        line.page.scheme = *scheme;
        return true;
      }
      line.error = "unknown theme " + Quoted(*value) + ": use light, dark or auto";
      return false;
    case TOption::Fragment:
      line.page.fragment = true;
      return true;
    case TOption::InlineStyles:
      line.page.inlineStyles = true;
      return true;
  }
  // Reached only by a break, that is, a valued option with no value (or an empty one for the
  // output directory).
  line.error = "option " + std::string(shown) + " needs a value";
  return false;
}

// Keeps the error the caller set, so the returned line carries both the Fail action and its
// message.
TCommandLine Failed(TCommandLine line) {
  line.action = TCommandLine::TAction::Fail;
  return line;
}

}  // namespace

std::string_view UsageText() {
  // Built once, on the first call; every later call returns a view of the same static string.
  static const std::string usage = [] {
    std::string text(kUsage);
    const std::string_view mark = "{languages}";
    const std::size_t at = text.find(mark);
    // The names go on under the option's explanation, so that each line keeps
    // within 80 columns however many languages there are.
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    const std::string indent(text.find("auto", lineStart) - lineStart, ' ');
    std::size_t column = at - lineStart;
    std::string list;
    const std::string allNames = Languages().LanguageNames();
    std::string_view names = allNames;
    while (!names.empty()) {
      const std::size_t comma = names.find(", ");
      // A name keeps its trailing comma when another follows: "c, cpp" gives "c," and then "cpp",
      // and the rest skips past the comma and blank.
      const std::string_view name = names.substr(0, comma == std::string_view::npos ? comma : comma + 1);
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
      // The line breaks before a name that, with its joining blank, would pass column 80; the
      // first name is never moved, whatever its length.
      if (!list.empty() && column + 1 + name.size() > 80) {
        list += '\n' + indent;
        column = indent.size();
      } else if (!list.empty()) {
        list += ' ';
        ++column;
      }
      list += name;
      column += name.size();
    }
    text.replace(at, mark.size(), list);
    return text;
  }();
  return usage;
}

// With no arguments at all the default command line is returned, with no error set.
TCommandLine ParseCommandLine(const TArguments& arguments) {
  TCommandLine line;
  if (arguments.empty()) return line;

  bool help = false;
  bool version = false;
  bool listLanguages = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and anything without a leading dash are file names, as is every argument after
    // "--".
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const TOptionName* found = nullptr;
    std::optional<std::string> value;
    bool joined = false;  // the value came with the option
    if (argument[1] == '-') {
      const size_t equals = argument.find('=');
      // For "--title=Notes" the name is "title" and the value "Notes"; "--title=" gives an empty
      // value that still counts as given.
      const std::string_view name =
          std::string_view(argument).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      for (const TOptionName& option : kOptions) {
        if (option.name == name) found = &option;
      }
      // An unknown name with "=" is reported below as an unknown option, with the whole argument
      // quoted.
      if (found && equals != std::string::npos) {
        if (!found->takesValue) {
          line.error = "option --" + QuotedName(name) + " takes no value";
          return Failed(line);
        }
        value = argument.substr(equals + 1);
        joined = true;
      }
    } else {
      for (const TOptionName& option : kOptions) {
        if (option.shortName == argument[1]) found = &option;
      }
      // "-eutf-8" carries its value joined; "-e" alone takes the next argument.
      if (found && argument.size() > 2) {
        value = argument.substr(2);
        joined = true;
      }
    }
    if (!found) {
      line.error = "unknown option " + Quoted(argument) +
                   " (see varnel --help; a file name that starts with \"-\" goes after --)";
      return Failed(line);
    }
    // The next argument is taken even if it starts with a dash, so "--title -x" gives the title
    // "-x"; at the end of the list the value stays absent.
    if (found->takesValue && !joined && i + 1 < arguments.size()) value = arguments[++i];
    // The option as the user typed it, without any joined value: "--encoding" or "-e".
    const std::string shown = argument[1] == '-' ? "--" + std::string(found->name) : argument.substr(0, 2);
    if (!TakeOption(line, found->option, shown, value, help, version, listLanguages)) return Failed(line);
  }

  // Help, then version, then the language list win over any files given, but only when no option
  // failed earlier in the loop.
  if (help) {
    line.action = TCommandLine::TAction::Help;
    return line;
  }
  if (version) {
    line.action = TCommandLine::TAction::Version;
    return line;
  }
  if (listLanguages) {
    line.action = TCommandLine::TAction::ListLanguages;
    return line;
  }
  // With -d, blank or empty names are not rejected here; RunMany fails each one alone, since
  // OutputNameFor gives it no name.
  if (line.outputDir) {
    if (line.files.empty()) {
      line.error = "no FILE to convert into " + Quoted(*line.outputDir);
      return Failed(line);
    }
    for (const std::string& file : line.files) {
      if (file == "-") {
        line.error = "standard input cannot be converted with -d: name the files";
        return Failed(line);
      }
    }
    line.action = TCommandLine::TAction::Convert;
    return line;
  }
  for (const std::string& file : line.files) {
    if (file.empty()) {
      line.error = "an empty argument names no file";
      return Failed(line);
    }
  }
  // The third file name is quoted, so the message points at where the surplus starts.
  if (line.files.size() > 2) {
    line.error = "too many arguments from " + Quoted(line.files[2]) + " on: to convert several files, use -d DIR";
    return Failed(line);
  }
  // Files that are all blanks, as in varnel " ", give Nothing; options alone, such as only
  // --embedded, leave no file and fail for want of an INPUT.
  if (!IsBatchRun(line.files)) {
    if (!line.files.empty()) {
      line.action = TCommandLine::TAction::Nothing;
      return line;
    }
    line.error = "no INPUT to convert (see varnel --help)";
    return Failed(line);
  }
  line.action = TCommandLine::TAction::Convert;
  return line;
}

}  // namespace varnel
