// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/embedded_languages.h"

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;

// The white space trimmed from a type's ends: space, tab, line feed, form feed and carriage
// return; a vertical tab is not among them, so a type starting with one matches nothing.
constexpr bool IsTypeSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Whether `value` ends in `lower` (given in lower case), letter case ignored.
bool EndsIgnoringCase(std::string_view value, std::string_view lower) {
  // The size check comes first so that substr never starts before the value; "json" against
  // "+json" fails on size alone.
  return value.size() >= lower.size() && EqualsIgnoringCase(value.substr(value.size() - lower.size()), lower);
}

// A MIME type of JSON: "TYPE/json" or "TYPE/SUBTYPE+json" (RFC 6839).
bool IsJsonMimeType(std::string_view value) {
  const std::size_t slash = value.find('/');
  // A type with no slash, or one that starts with it ("/json"), has no TYPE part and is not JSON.
  if (slash == 0 || slash == std::string_view::npos) return false;
  const std::string_view subtype = value.substr(slash + 1);
  if (EqualsIgnoringCase(subtype, "json")) return true;
  // More than five bytes, so a bare "+json" with nothing before the plus is rejected, while
  // "ld+json" (7 bytes) passes.
  return subtype.size() > 5 && EndsIgnoringCase(subtype, "+json");
}

}  // namespace

TContentLanguage ScriptLanguage(std::string_view value) {
  // A quoted value must close with its own quote; a lone quote, or a value the line cut short
  // ("\"text/java"), gives None rather than being read as a type.
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    if (value.size() < 2 || value.back() != value.front()) return TContentLanguage::None;
    // Quotes come off before the trimming, so "\" module \"" still matches "module".
    value = value.substr(1, value.size() - 2);
  }
  while (!value.empty() && IsTypeSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsTypeSpace(value.back())) value.remove_suffix(1);
  // An empty type, or one of white space only, is JavaScript, as a script with no type is.
  if (value.empty()) return TContentLanguage::JavaScript;
  static constexpr std::string_view kJavaScriptTypes[] = {
      "module",
      "text/javascript",
      "application/javascript",
      "text/ecmascript",
      "application/ecmascript",
      "application/x-javascript",
      "application/x-ecmascript",
      "text/x-javascript",
      "text/x-ecmascript",
      "text/javascript1.0",
      "text/javascript1.1",
      "text/javascript1.2",
      "text/javascript1.3",
      "text/javascript1.4",
      "text/javascript1.5",
      "text/jscript",
      "text/livescript",
  };
  // Each comparison takes the whole value: "text/javascript; charset=utf-8" matches none of these
  // and ends as None.
  for (const std::string_view type : kJavaScriptTypes) {
    if (EqualsIgnoringCase(value, type)) return TContentLanguage::JavaScript;
  }
  if (IsJsonMimeType(value) || EqualsIgnoringCase(value, "importmap") ||
      EqualsIgnoringCase(value, "speculationrules")) {
    return TContentLanguage::Json;
  }
  return TContentLanguage::None;
}

int TEmbeddedLanguages::AttributeCount() const {
  const int count = css_.AttributeCount() + js_.AttributeCount() + json_.AttributeCount();
  // Without dialects only the first three languages' attributes are counted.
  if (!scriptDialects_) return count;
  return count + ts_.AttributeCount() + jsx_.AttributeCount() + tsx_.AttributeCount();
}

TTokenAttributes* TEmbeddedLanguages::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  // Each language's count is subtracted in the order AttributeCount adds them, so ts_'s index 0
  // comes right after json_'s last.
  if (index < css_.AttributeCount()) return css_.AttributeAt(index);
  index -= css_.AttributeCount();
  if (index < js_.AttributeCount()) return js_.AttributeAt(index);
  index -= js_.AttributeCount();
  // Without dialects, any index past JavaScript's is handed to json_.
  if (index < json_.AttributeCount() || !scriptDialects_) return json_.AttributeAt(index);
  index -= json_.AttributeCount();
  if (index < ts_.AttributeCount()) return ts_.AttributeAt(index);
  index -= ts_.AttributeCount();
  if (index < jsx_.AttributeCount()) return jsx_.AttributeAt(index);
  // Whatever is left past jsx_'s attributes is tsx_'s, counted from its first.
  return tsx_.AttributeAt(index - jsx_.AttributeCount());
}

void TEmbeddedLanguages::CopyFrom(const TEmbeddedLanguages& other) {
  // All six scanners are copied, the dialects too, whether scriptDialects_ is set or not.
  css_.CopyFrom(&other.css_);
  js_.CopyFrom(&other.js_);
  json_.CopyFrom(&other.json_);
  ts_.CopyFrom(&other.ts_);
  jsx_.CopyFrom(&other.jsx_);
  tsx_.CopyFrom(&other.tsx_);
}

std::string TEmbeddedLanguages::KindName(int kind) const {
  // Tested from the highest base down, so a kind goes to the last language whose base it reaches:
  // kJsKinds + 2 stops at the JS test and reads "JS" with js_'s name for kind 2.
  if (kind >= kTsxKinds) return "TSX" + tsx_.KindName(kind - kTsxKinds);
  if (kind >= kJsxKinds) return "JSX" + jsx_.KindName(kind - kJsxKinds);
  if (kind >= kTsKinds) return "TS" + ts_.KindName(kind - kTsKinds);
  if (kind >= kJsonKinds) return "JSON" + json_.KindName(kind - kJsonKinds);
  if (kind >= kJsKinds) return "JS" + js_.KindName(kind - kJsKinds);
  return "CSS" + css_.KindName(kind - kCssKinds);
}

std::string TEmbeddedLanguages::RangeName(TContentLanguage language, std::uint64_t own) const {
  // The scanners take the packed state as a pointer-sized integer.
  const auto range = static_cast<std::intptr_t>(own);
  switch (language) {
    case TContentLanguage::Css: return "CSS " + css_.RangeName(range);
    case TContentLanguage::JavaScript: return "JS " + js_.RangeName(range);
    case TContentLanguage::Json: return "JSON " + json_.RangeName(range);
    case TContentLanguage::TypeScript: return "TS " + ts_.RangeName(range);
    case TContentLanguage::Jsx: return "JSX " + jsx_.RangeName(range);
    case TContentLanguage::Tsx: return "TSX " + tsx_.RangeName(range);
    case TContentLanguage::None: break;
  }
  // None keeps no state of its own, so its name is empty.
  return {};
}

std::uint64_t TEmbeddedLanguages::PackedRange(TContentLanguage language) const {
  switch (language) {
    case TContentLanguage::Css: return css_.PackedRange();
    case TContentLanguage::JavaScript: return js_.PackedRange();
    case TContentLanguage::Json: return json_.PackedRange();
    case TContentLanguage::TypeScript: return ts_.PackedRange();
    case TContentLanguage::Jsx: return jsx_.PackedRange();
    case TContentLanguage::Tsx: return tsx_.PackedRange();
    case TContentLanguage::None: break;
  }
  // 0 for None, whose reading has no content state to pack.
  return 0;
}

void TEmbeddedLanguages::UnpackRange(TContentLanguage language, std::uint64_t own) {
  switch (language) {
    case TContentLanguage::Css: css_.UnpackRange(own); break;
    case TContentLanguage::JavaScript: js_.UnpackRange(own); break;
    case TContentLanguage::Json: json_.UnpackRange(own); break;
    case TContentLanguage::TypeScript: ts_.UnpackRange(own); break;
    case TContentLanguage::Jsx: jsx_.UnpackRange(own); break;
    case TContentLanguage::Tsx: tsx_.UnpackRange(own); break;
    case TContentLanguage::None: break;
  }
}

void TEmbeddedLanguages::StartPart(TContentLanguage language, std::string_view part, int lineNumber, bool fresh) {
  TCustomScanner& scanner = Scanner(language);
  // Where fresh, the state is cleared first, so a new content starts anew rather than from where
  // the language's last part ended.
  if (fresh) scanner.ClearRange();
  scanner.StartLine(part, lineNumber);
}

TCustomScanner& TEmbeddedLanguages::Scanner(TContentLanguage language) {
  switch (language) {
    case TContentLanguage::JavaScript: return js_;
    case TContentLanguage::Json: return json_;
    case TContentLanguage::TypeScript: return ts_;
    case TContentLanguage::Jsx: return jsx_;
    case TContentLanguage::Tsx: return tsx_;
    // Any other language, None included, falls to css_, as in Visit and KindBase.
    default: return css_;
  }
}

int TEmbeddedLanguages::KindBase(TContentLanguage language) {
  switch (language) {
    case TContentLanguage::JavaScript: return kJsKinds;
    case TContentLanguage::Json: return kJsonKinds;
    case TContentLanguage::TypeScript: return kTsKinds;
    case TContentLanguage::Jsx: return kJsxKinds;
    case TContentLanguage::Tsx: return kTsxKinds;
    // The same default as Scanner and Visit, so None's kinds count from CSS's base of 0.
    default: return kCssKinds;
  }
}

}  // namespace varnel
