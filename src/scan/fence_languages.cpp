// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/fence_languages.h"

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;

// One row of the lookup table: a lower-case name and the language it selects. FenceLanguageOf
// walks the rows in order and returns the first match, so a name listed twice would only ever
// yield its first row's language.
struct TFenceName {
  std::string_view name;
  TFenceLanguage language;
};

// Names, extensions and the aliases fences are written with, in lower case.
constexpr TFenceName kFenceNames[] = {
    {"html", TFenceLanguage::Html},
    {"htm", TFenceLanguage::Html},
    {"xhtml", TFenceLanguage::Html},
    // A single-file component is HTML-like until it is a language here.
    {"vue", TFenceLanguage::Html},
    {"svelte", TFenceLanguage::Html},
    {"css", TFenceLanguage::Css},
    {"javascript", TFenceLanguage::JavaScript},
    {"js", TFenceLanguage::JavaScript},
    {"mjs", TFenceLanguage::JavaScript},
    {"cjs", TFenceLanguage::JavaScript},
    {"node", TFenceLanguage::JavaScript},
    {"jsx", TFenceLanguage::Jsx},
    {"javascriptreact", TFenceLanguage::Jsx},
    {"typescript", TFenceLanguage::TypeScript},
    {"ts", TFenceLanguage::TypeScript},
    {"mts", TFenceLanguage::TypeScript},
    {"cts", TFenceLanguage::TypeScript},
    {"tsx", TFenceLanguage::Tsx},
    {"typescriptreact", TFenceLanguage::Tsx},
    {"json", TFenceLanguage::Json},
    {"jsonc", TFenceLanguage::Json},
    {"json5", TFenceLanguage::Json},
    {"geojson", TFenceLanguage::Json},
    {"webmanifest", TFenceLanguage::Json},
    {"xml", TFenceLanguage::Xml},
    {"svg", TFenceLanguage::Xml},
    {"xsl", TFenceLanguage::Xml},
    {"xslt", TFenceLanguage::Xml},
    {"rss", TFenceLanguage::Xml},
    {"atom", TFenceLanguage::Xml},
    {"plist", TFenceLanguage::Xml},
    {"xsd", TFenceLanguage::Xml},
    {"yaml", TFenceLanguage::Yaml},
    {"yml", TFenceLanguage::Yaml},
    {"shell", TFenceLanguage::Shell},
    {"sh", TFenceLanguage::Shell},
    {"bash", TFenceLanguage::Shell},
    {"zsh", TFenceLanguage::Shell},
    {"ksh", TFenceLanguage::Shell},
    {"dash", TFenceLanguage::Shell},
    {"shellscript", TFenceLanguage::Shell},
    {"console", TFenceLanguage::Console},
    {"shell-session", TFenceLanguage::Console},
    {"shellsession", TFenceLanguage::Console},
    {"sh-session", TFenceLanguage::Console},
};

// Each language's kind names start with its prefix: "JSKeyword".
constexpr std::string_view kPrefixes[] = {"", "HTML", "CSS", "JS", "JSX", "TS", "TSX", "JSON", "XML", "YAML", "Shell", "Shell"};
// The prefixes are indexed by TFenceLanguage, so this keeps every language value, Console
// included, a valid index into the table.
static_assert(std::size(kPrefixes) == kFenceLanguageCount);
// The languages with scanners and kinds of their own: all but Console, the last.
constexpr std::size_t kOwners = kFenceLanguageCount - 1;

}  // namespace

// Leading "{" and "." are stripped first, and the word then runs to the first space, tab, brace or
// comma. Example: "{.ts,linenums}" loses "{." to become "ts,linenums}", its word is "ts", and the
// result is TypeScript. A word no row names, an empty one included, falls through to None.
TFenceLanguage FenceLanguageOf(std::string_view info) {
  // The first word, less the braces and dot of "{.js}" and what follows a
  // comma or brace ("js{1,3}", "ts,linenums").
  while (!info.empty() && (info.front() == '{' || info.front() == '.')) info.remove_prefix(1);
  std::size_t end = 0;
  while (end < info.size() && info[end] != ' ' && info[end] != '\t' && info[end] != '{' && info[end] != '}' &&
         info[end] != ',') {
    ++end;
  }
  const std::string_view word = info.substr(0, end);
  // A linear, case-insensitive scan, so "JS" and "Yml" match the lower-case rows "js" and "yml".
  for (const TFenceName& entry : kFenceNames) {
    if (EqualsIgnoringCase(word, entry.name)) return entry.language;
  }
  return TFenceLanguage::None;
}

// Prefix sums of each language's kind count, with None and Console counting 0. So Html starts at
// 0, Css at Html's count, JavaScript at Html's plus Css's, and so on. The last two entries both
// equal the total: Console's own base is past every kind, which is why KindBase sends Console to
// Shell's base.
const std::array<int, kFenceLanguageCount + 1> TFenceLanguages::kKindBases = [] {
  const int counts[] = {0,
                        static_cast<int>(THTMLScanner::KindCount),
                        static_cast<int>(TCSSScanner::KindCount),
                        static_cast<int>(TJSScanner::KindCount),
                        static_cast<int>(TJSXScanner::KindCount),
                        static_cast<int>(TTSScanner::KindCount),
                        static_cast<int>(TTSXScanner::KindCount),
                        static_cast<int>(TJSONScanner::KindCount),
                        static_cast<int>(TXMLScanner::KindCount),
                        static_cast<int>(TYAMLScanner::KindCount),
                        static_cast<int>(TShellScanner::KindCount),
                        0};
  static_assert(std::size(counts) == kFenceLanguageCount);
  std::array<int, kFenceLanguageCount + 1> bases{};
  for (std::size_t i = 0; i < kFenceLanguageCount; ++i) bases[i + 1] = bases[i] + counts[i];
  return bases;
}();

// Slot 0 stays null for None, and Console's slot points at the same shell_ as Shell's. Anything
// that walks every slot must therefore skip both.
TFenceLanguages::TFenceLanguages()
    : scanners_{nullptr, &html_, &css_, &js_, &jsx_, &ts_, &tsx_, &json_, &xml_, &yaml_, &shell_, &shell_} {}

// Walks Html through Shell (indices 1 to kOwners - 1). None's null slot is skipped, and so is
// Console's, so shell_'s attributes are counted once.
int TFenceLanguages::AttributeCount() const {
  int count = 0;
  for (std::size_t i = 1; i < kOwners; ++i) count += scanners_[i]->AttributeCount();
  return count;
}

// Walks the languages in the same order as AttributeCount and takes away each one's count until
// the index falls inside one of them. Example: Html's count + 2 gives Css's attribute 2. An index
// past the total, or a negative one, gives nullptr.
TTokenAttributes* TFenceLanguages::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  for (std::size_t i = 1; i < kOwners; ++i) {
    const TCustomScanner* scanner = scanners_[i];
    if (index < scanner->AttributeCount()) return scanner->AttributeAt(index);
    index -= scanner->AttributeCount();
  }
  return nullptr;
}

// Copies scanner by scanner, so each language takes its own attributes and none overwrites
// another's same-named "Comment". Console is skipped because its slot is shell_ again.
void TFenceLanguages::CopyFrom(const TFenceLanguages& other) {
  for (std::size_t i = 1; i < kOwners; ++i) scanners_[i]->CopyFrom(other.scanners_[i]);
}

// Searches from Shell down to Html for the first base at or below `kind`, then prepends that
// language's prefix. Example: kKindBases[3] + 5 gives "JS" followed by the JavaScript scanner's
// name for kind 5. A negative kind is below every base and gives an empty string.
std::string TFenceLanguages::KindName(int kind) const {
  for (std::size_t i = kOwners; i-- > 1;) {
    if (kind >= kKindBases[i]) {
      std::string name(kPrefixes[i]);
      name += scanners_[i]->KindName(kind - kKindBases[i]);
      return name;
    }
  }
  return {};
}

// None and out-of-range values give an empty string. Console uses index 11, so its name is "Shell"
// followed by shell_'s name for the state. The inner name is appended after a space only when it
// is not empty.
std::string TFenceLanguages::RangeName(TFenceLanguage language, std::uint64_t own) const {
  const auto index = static_cast<std::size_t>(language);
  if (index == 0 || index >= kFenceLanguageCount) return {};
  std::string name(kPrefixes[index]);
  const std::string inner = scanners_[index]->RangeName(static_cast<std::intptr_t>(own));
  if (!inner.empty()) {
    name += ' ';
    name += inner;
  }
  return name;
}

}  // namespace varnel
