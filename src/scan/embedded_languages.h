// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The languages a mark-up document embeds: the CSS of a style element, and the
// JavaScript or JSON of a script; in a component file also a script's
// TypeScript, JSX or TSX. The scanners that read HTML and XML with
// their contents share them from here: the three scanners, their token kinds
// numbered one after the other (after the mark-up's own), and the reading of
// a content's part of a line.

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/css_scanner.h"
#include "scan/js_scanner.h"
#include "scan/json_scanner.h"

namespace varnel {

// The language a content is read in; None: the mark-up's own reading.
enum class TContentLanguage : std::uint8_t { None = 0, Css = 1, JavaScript = 2, Json = 3, TypeScript = 4, Jsx = 5, Tsx = 6 };
inline constexpr int kContentLanguageCount = 7;

// The language of a script whose type attribute holds `value` (as a scanner
// gives it, quotes included), letter case ignored: JavaScript for an empty
// type, a JavaScript MIME type or "module" (the HTML standard, "prepare the
// script element"); JSON for a JSON MIME type (".../json", ".../...+json"),
// "importmap" or "speculationrules"; None, read as plain text, for any other
// and for a value the line cut short.
TContentLanguage ScriptLanguage(std::string_view value);

class TEmbeddedLanguages {
 public:
  // The kinds of each language, from the first after the mark-up's own.
  static constexpr int kCssKinds = 0;
  static constexpr int kJsKinds = kCssKinds + static_cast<int>(TCSSScanner::KindCount);
  static constexpr int kJsonKinds = kJsKinds + static_cast<int>(TJSScanner::KindCount);
  static constexpr int kTsKinds = kJsonKinds + static_cast<int>(TJSONScanner::KindCount);
  static constexpr int kJsxKinds = kTsKinds + static_cast<int>(TTSScanner::KindCount);
  static constexpr int kTsxKinds = kJsxKinds + static_cast<int>(TJSXScanner::KindCount);
  static constexpr int KindCount = kTsxKinds + static_cast<int>(TTSXScanner::KindCount);

  // `scriptDialects`: TypeScript, JSX and TSX are read too, and their
  // attributes listed; without, a page lists only the three others'.
  explicit TEmbeddedLanguages(bool scriptDialects = false) : scriptDialects_(scriptDialects) {}

  // CSS's attributes, then JavaScript's, then JSON's, then the dialects'.
  int AttributeCount() const;
  TTokenAttributes* AttributeAt(int index) const;
  // The languages share attribute names ("Comment"): each copies its own.
  void CopyFrom(const TEmbeddedLanguages& other);
  // `kind` counted as above, below KindCount: "CSSComment", "JSKeyword"...
  std::string KindName(int kind) const;
  // "CSS ", "JS " or "JSON " and the language's name of its state `own`.
  std::string RangeName(TContentLanguage language, std::uint64_t own) const;
  std::uint64_t PackedRange(TContentLanguage language) const;
  void UnpackRange(TContentLanguage language, std::uint64_t own);

  // Reads `part` of a line in place in `language` (not None): from the
  // language's cleared state where `fresh`, else from the state its last part
  // ended in.
  void StartPart(TContentLanguage language, std::string_view part, int lineNumber, bool fresh);
  // The language's scanner, whose current token is the content's.
  TCustomScanner& Scanner(TContentLanguage language);
  // Calls `visit` with the language's scanner as its own type, whose calls
  // then bind without a virtual call: the per-token path of a content.
  template <class Visitor>
  bool Visit(TContentLanguage language, Visitor&& visit) {
    switch (language) {
      case TContentLanguage::JavaScript: return visit(js_, kJsKinds);
      case TContentLanguage::Json: return visit(json_, kJsonKinds);
      case TContentLanguage::TypeScript: return visit(ts_, kTsKinds);
      case TContentLanguage::Jsx: return visit(jsx_, kJsxKinds);
      case TContentLanguage::Tsx: return visit(tsx_, kTsxKinds);
      default: return visit(css_, kCssKinds);
    }
  }
  // The number of the first of the language's kinds.
  static int KindBase(TContentLanguage language);

 private:
  bool scriptDialects_;
  TCSSScanner css_;
  TJSScanner js_;
  TJSONScanner json_;
  TTSScanner ts_;
  TJSXScanner jsx_;
  TTSXScanner tsx_;
};

}  // namespace varnel
