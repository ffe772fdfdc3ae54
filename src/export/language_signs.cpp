// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/language_signs.h"

#include <algorithm>
#include <string>
#include <utility>

#include "scan/js_scanner.h"

namespace varnel {
namespace {

using namespace std::string_view_literals;

// Vim looks for modelines in this many lines at either end of a text.
constexpr int kModelineReach = 5;

// Editors' names for our languages, where they differ from the languages' own.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"js", "javascript"}, {"js2", "javascript"}, {"jsonc", "json"}, {"json5", "json"}, {"nxml", "xml"},
    {"svg", "xml"},       {"xsl", "xml"},        {"xslt", "xml"},   {"xsd", "xml"},    {"xhtml", "html"},
    {"mhtml", "html"},    {"ts", "typescript"},  {"typescriptreact", "tsx"}, {"javascriptreact", "jsx"},
    {"rjsx", "jsx"},
    {"sh", "shell"},      {"bash", "shell"},     {"zsh", "shell"},  {"ksh", "shell"},  {"shell-script", "shell"},
};

constexpr std::string_view kJavaScriptInterpreters[] = {"node", "deno", "bun"};
constexpr std::string_view kShells[] = {"sh", "bash", "dash", "ksh", "zsh"};

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The next word of `rest`, up to a blank or one of `ends`; `rest` moves past it.
std::string_view NextWord(std::string_view& rest, std::string_view ends = {}) {
  const auto isEnd = [ends](char c) { return IsBlank(c) || ends.find(c) != std::string_view::npos; };
  while (!rest.empty() && isEnd(rest.front())) rest.remove_prefix(1);
  size_t length = 0;
  while (length < rest.size() && !isEnd(rest[length])) ++length;
  const std::string_view word = rest.substr(0, length);
  rest.remove_prefix(length);
  return word;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return lowered;
}

const TScannerClass* Named(std::string_view name, const TScannerList& languages) {
  std::string key = Lowered(Trimmed(name));
  // Emacs adds "-mode" itself, but people write it too.
  if (key.ends_with("-mode")) key.resize(key.size() - 5);
  for (const auto& [alias, language] : kAliases) {
    if (key == alias) key = language;
  }
  return key.empty() ? nullptr : languages.FindLanguage(key);
}

// The mode an Emacs mode line names: "-*- NAME -*-", or the mode among its
// "variable: value;" settings.
std::string_view EmacsMode(std::string_view line) {
  const size_t open = line.find("-*-");
  if (open == std::string_view::npos) return {};
  const size_t close = line.find("-*-", open + 3);
  if (close == std::string_view::npos) return {};
  std::string_view settings = line.substr(open + 3, close - open - 3);
  if (settings.find(':') == std::string_view::npos) return settings;
  while (!settings.empty()) {
    const size_t end = settings.find(';');
    const std::string_view setting = settings.substr(0, end);
    settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
    const size_t colon = setting.find(':');
    if (colon != std::string_view::npos && Lowered(Trimmed(setting.substr(0, colon))) == "mode") {
      return setting.substr(colon + 1);
    }
  }
  return {};
}

// The file type a Vim modeline on this line sets. A modeline starts at the
// line's start or after a blank with "vi:", "vim:", "Vim:" or "ex:"; its
// options are apart at blanks or colons, or, after "set", at blanks up to the
// colon that ends them. A dotted type ("html.mustache") names its first part.
std::string_view VimFileType(std::string_view line) {
  for (size_t at = 0; at < line.size(); ++at) {
    if (at > 0 && !IsBlank(line[at - 1])) continue;
    std::string_view rest = line.substr(at);
    size_t marker = 0;
    for (const std::string_view start : {"vi:"sv, "vim:"sv, "Vim:"sv, "ex:"sv}) {
      if (rest.starts_with(start)) marker = start.size();
    }
    if (marker == 0) continue;
    rest.remove_prefix(marker);
    std::string_view ends = ":";
    std::string_view options = rest;
    const std::string_view first = NextWord(options);
    if (first == "set" || first == "se") {
      rest = options.substr(0, options.find(':'));
      ends = {};
    }
    for (std::string_view option = NextWord(rest, ends); !option.empty(); option = NextWord(rest, ends)) {
      for (const std::string_view key : {"filetype="sv, "ft="sv, "syntax="sv, "syn="sv}) {
        if (option.starts_with(key)) return option.substr(key.size(), option.find('.') - key.size());
      }
    }
  }
  return {};
}

// The program a #! line runs: the one it names, or, through env, the first
// word after env's options and variable settings.
std::string_view Interpreter(std::string_view line) {
  std::string_view rest = line.substr(2);
  const auto baseName = [](std::string_view path) { return path.substr(path.find_last_of('/') + 1); };
  const std::string_view program = baseName(NextWord(rest));
  if (program != "env") return program;
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    // The options of env that take a word of their own.
    if (word == "-u" || word == "--unset" || word == "-C" || word == "--chdir") {
      NextWord(rest);
      continue;
    }
    // -S splits the rest into words, which may follow it in the same word.
    if (word.starts_with("-S") && word.size() > 2) {
      word.remove_prefix(2);
      return baseName(NextWord(word));
    }
    if (word.starts_with("--split-string=")) {
      word.remove_prefix(15);
      return baseName(NextWord(word));
    }
    if (word[0] != '-' && word.find('=') == std::string_view::npos) return baseName(word);
  }
  return {};
}

// Whether the "<" at `at` could start an element, by what stands before it on
// its line: nothing, or a byte or word that an expression follows. A name or a
// closing bracket before it makes it a comparison or a type's.
bool MayStartElement(std::string_view line, size_t at) {
  const unsigned char next = at + 1 < line.size() ? static_cast<unsigned char>(line[at + 1]) : 0;
  const bool nameStart = (next | 0x20) >= 'a' && (next | 0x20) <= 'z';
  if (!nameStart && next != '>') return false;
  size_t end = at;
  while (end > 0 && IsBlank(line[end - 1])) --end;
  if (end == 0) return true;
  if ("(,=:?&|{}[;!>"sv.find(line[end - 1]) != std::string_view::npos) return true;
  size_t start = end;
  while (start > 0 && ((line[start - 1] | 0x20) >= 'a' && (line[start - 1] | 0x20) <= 'z')) --start;
  const std::string_view word = line.substr(start, end - start);
  return word == "return" || word == "yield" || word == "default" || word == "await";
}

}  // namespace

bool HoldsJsx(const TLineSource& text) {
  const int count = text.LineCount();
  int first = 0;
  for (; first < count; ++first) {
    const std::string_view line = text.LineAt(first);
    bool may = false;
    for (size_t at = line.find('<'); at != std::string_view::npos && !may; at = line.find('<', at + 1)) {
      may = MayStartElement(line, at);
    }
    if (may) break;
  }
  if (first == count) return false;
  // Read from the start: what the "<" is depends on all before it.
  TJSXScanner scanner;
  for (int i = 0; i < count; ++i) {
    scanner.StartLine(text.LineAt(i), i + 1);
    for (; !scanner.LineDone(); scanner.NextToken()) {
      if (scanner.Kind() >= TJsxTokenKind::JsxTag) return true;
    }
  }
  return false;
}

const TScannerClass* LanguageOfSigns(const TLineSource& text, const TScannerList& languages) {
  int count = text.LineCount();
  // A text's last line break ends its last line and starts none.
  if (count > 0 && text.LineAt(count - 1).empty()) --count;
  std::string_view first = text.LineAt(0);
  if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  const bool hashBang = first.starts_with("#!");

  if (const TScannerClass* kind = Named(EmacsMode(hashBang ? text.LineAt(1) : first), languages)) return kind;
  const int tailStart = std::max(kModelineReach, count - kModelineReach);
  for (int i = 0; i < count; i = (i + 1 == kModelineReach ? tailStart : i + 1)) {
    if (const TScannerClass* kind = Named(VimFileType(text.LineAt(i)), languages)) return kind;
  }
  if (hashBang) {
    const std::string_view interpreter = Interpreter(first);
    for (const std::string_view known : kJavaScriptInterpreters) {
      if (interpreter == known) return languages.FindLanguage("javascript");
    }
    for (const std::string_view known : kShells) {
      if (interpreter == known) return languages.FindLanguage("shell");
    }
  }
  // The declaration: "<?xml" then a blank or the line's end.
  if (first.starts_with("<?xml") && (first.size() == 5 || IsBlank(first[5]))) return languages.FindLanguage("xml");
  return nullptr;
}

std::string_view LanguageSignsNote() {
  return "A name with no extension, and standard input, go by the text: a #! line\n"
         "running node, deno or bun (javascript) or sh, bash, dash, ksh or zsh\n"
         "(shell), an Emacs mode line or a Vim modeline naming one of the\n"
         "languages, or <?xml at the start; anything else is html.\n"
         "JavaScript that holds a JSX element is jsx.\n";
}

}  // namespace varnel
