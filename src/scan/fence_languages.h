// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The languages a Markdown document holds: a fenced code block's, named by its
// info string, an HTML block's, and the YAML of its front matter. Each has its
// scanner here, its token kinds numbered one language after the other (after
// Markdown's own), as the embedding scanners number theirs.

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/css_scanner.h"
#include "scan/html_scanner.h"
#include "scan/js_scanner.h"
#include "scan/json_scanner.h"
#include "scan/shell_scanner.h"
#include "scan/xml_scanner.h"
#include "scan/yaml_scanner.h"

namespace varnel {

// None: plain code text. Console is a terminal session: the shell after each
// "$ " prompt, its output plain.
enum class TFenceLanguage : std::uint8_t {
  None = 0,
  Html = 1,
  Css = 2,
  JavaScript = 3,
  Jsx = 4,
  TypeScript = 5,
  Tsx = 6,
  Json = 7,
  Xml = 8,
  Yaml = 9,
  Shell = 10,
  Console = 11,  // the shell's scanner and kinds
};
inline constexpr int kFenceLanguageCount = 12;

// The language an info string names by its first word: a language's name, one
// of its extensions, or a common alias ("js", "sh", "yml"), letter case
// ignored; None for any other word and for none.
TFenceLanguage FenceLanguageOf(std::string_view info);

class TFenceLanguages {
 public:
  TFenceLanguages();
  TFenceLanguages(const TFenceLanguages&) = delete;
  TFenceLanguages& operator=(const TFenceLanguages&) = delete;

  // The number of the first kind of each language, then the count of all.
  static const std::array<int, kFenceLanguageCount + 1> kKindBases;
  static int KindBase(TFenceLanguage language) {
    if (language == TFenceLanguage::Console) language = TFenceLanguage::Shell;
    return kKindBases[static_cast<std::size_t>(language)];
  }
  static int KindCount() { return kKindBases.back(); }

  // Every language's attributes, in their order (Console has none of its own).
  int AttributeCount() const;
  TTokenAttributes* AttributeAt(int index) const;
  // The languages share attribute names ("Comment"): each copies its own.
  void CopyFrom(const TFenceLanguages& other);
  // `kind` counted as above: "HTMLComment", "JSKeyword"...
  std::string KindName(int kind) const;
  // The language's name and the name of its state.
  std::string RangeName(TFenceLanguage language, std::uint64_t own) const;

  // The language's scanner (not None's).
  TCustomScanner& Scanner(TFenceLanguage language) const { return *scanners_[static_cast<std::size_t>(language)]; }
  // Calls `f` with the language's scanner as its own type (not None's), so
  // that a caller reading token after token makes direct calls.
  template <class F>
  decltype(auto) Visit(TFenceLanguage language, F&& f) {
    switch (language) {
      case TFenceLanguage::Html: return f(html_);
      case TFenceLanguage::Css: return f(css_);
      case TFenceLanguage::JavaScript: return f(js_);
      case TFenceLanguage::Jsx: return f(jsx_);
      case TFenceLanguage::TypeScript: return f(ts_);
      case TFenceLanguage::Tsx: return f(tsx_);
      case TFenceLanguage::Json: return f(json_);
      case TFenceLanguage::Xml: return f(xml_);
      case TFenceLanguage::Yaml: return f(yaml_);
      case TFenceLanguage::None:  // has no scanner: never asked
      case TFenceLanguage::Shell:
      case TFenceLanguage::Console: break;
    }
    assert(language != TFenceLanguage::None);
    return f(shell_);
  }

 private:
  THTMLScanner html_;
  TCSSScanner css_;
  TJSScanner js_;
  TJSXScanner jsx_;
  TTSScanner ts_;
  TTSXScanner tsx_;
  TJSONScanner json_;
  TXMLScanner xml_;
  TYAMLScanner yaml_;
  TShellScanner shell_;
  // Indexed by TFenceLanguage; None's is nobody's, Console's the shell's.
  std::array<TCustomScanner*, kFenceLanguageCount> scanners_{};
};

}  // namespace varnel
