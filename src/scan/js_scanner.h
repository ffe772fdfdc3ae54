// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JavaScript scanner: reads each line as ECMAScript 2023 source (clause 12,
// "Lexical Grammar"). Block comments, strings continued with "\" at the line
// end, template literals with their "${ }" substitutions nested to any depth,
// and whether a "/" would divide or start a regular expression run over lines
// through the range state.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scanner_base.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "js-" and the kind in words.
enum class TJsTokenKind : std::uint8_t {
  LineEnd = 0,       // the end of the line; empty
  Space = 1,         // blanks, tabs and other control characters
  Comment = 2,       // "//" to the line end, "/*" through "*/", a "#!" first line
  DocComment = 3,    // "/**" through "*/"
  Keyword = 4,       // a reserved word, or true, false, null, undefined, this
  Identifier = 5,    // any other name, "#private" ones too
  Property = 6,      // a name after "." or "?."
  String = 7,        // '...' or "...", quotes included
  Template = 8,      // a template literal's text, backquotes included
  Substitution = 9,  // "${" and the "}" that closes it
  Regex = 10,        // "/body/flags"
  Number = 11,       // 12, .5, 1e-7, 0x1F, 0o17, 0b101, 10n, 1_000
  Operator = 12,     // "+", "===", "=>", "/", "?."...
  Punctuation = 13,  // "( ) [ ] { } ; , . ..."
};

// Where the scan stands at the start of a token: code, or inside a construct
// carried over from the line above.
enum class TJsLex : std::uint8_t {
  Code = 0,
  InComment = 1,
  InDocComment = 2,
  InSingleQuoted = 3,  // after a "\" that ended the line
  InDoubleQuoted = 4,
  InTemplate = 5,      // in a template's text
};

// What a "/" met now would be, from the previous significant token.
enum class TJsContext : std::uint8_t {
  Start = 0,     // the start of the text: a regular expression, or a "#!" comment
  Regex = 1,     // after an operator, "(", ",", ";", "{" or a keyword like return
  Divide = 2,    // after a name, a literal, ")", "]" or "}"
  AfterDot = 3,  // after "." or "?.": a name is a property; "/" divides
};

// Open substitutions nest at most this deep; a "${" past it is template text.
inline constexpr std::size_t kJsTemplateLimit = 1024;

class TJSScanner final : public TCustomScanner {
 public:
  TJSScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }

  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;
  // After the last token, LineEnd stays current without moving. Code comes
  // first, here where the caller's loop can take it in: nearly every token is code.
  void NextToken() override {
    tokenPos_ = pos_;
    if (pos_ < line_.size() && lex_ == TJsLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
    // Every token but the line's end moves on: a scan that did not would loop.
    assert(pos_ > tokenPos_ || tokenKind_ == TJsTokenKind::LineEnd);
  }
  bool LineDone() const override { return tokenKind_ == TJsTokenKind::LineEnd; }
  std::string_view TokenView() const override { return line_.substr(tokenPos_, pos_ - tokenPos_); }
  int TokenStart() const override { return static_cast<int>(tokenPos_); }
  int TokenKind() const override { return static_cast<int>(tokenKind_); }
  TJsTokenKind Kind() const { return tokenKind_; }
  static constexpr std::size_t KindCount = static_cast<std::size_t>(TJsTokenKind::Punctuation) + 1;
  // None for LineEnd. The bound is never reached; it tells GCC 12, which takes
  // the kind for any byte once this is inlined, that the read stays inside.
  TTokenAttributes* TokenAttribute() const override {
    const auto kind = static_cast<std::size_t>(tokenKind_);
    return kind < KindCount ? attributes_[kind] : nullptr;
  }
  TTokenAttributes* RoleAttribute(int role) const override;
  std::string KindName(int kind) const override;
  std::string RangeName(std::intptr_t range) const override;

  // The state fits the low kOwnRangeBits bits: see js_scanner.cpp for the
  // layout and for how deep template nesting is kept.
  std::intptr_t RangeState() const override;
  // Takes the low kOwnRangeBits bits of `value`; any word restores to some state.
  void RestoreRange(std::intptr_t value) override;
  void ClearRange() override;

 private:
  unsigned char At(std::size_t index) const {
    return index < line_.size() ? static_cast<unsigned char>(line_[index]) : 0;
  }
  // The token at pos_ outside code, or the line's end.
  void ScanToken();
  void ScanCode(unsigned char c);
  void Emit(TJsTokenKind kind, std::size_t end) {
    tokenKind_ = kind;
    pos_ = end;
  }
  void ScanBlockComment(std::size_t from, bool doc);
  void ScanString(unsigned char quote, std::size_t from);
  // Template text from `from` up to "${", the closing backquote or the line end.
  void ScanTemplateText(std::size_t from);
  void ScanSlash();
  void ScanName();
  void ScanNumber();
  void ScanOperator(unsigned char c);

  std::string_view line_;
  std::size_t pos_ = 0;
  std::size_t tokenPos_ = 0;
  TJsTokenKind tokenKind_ = TJsTokenKind::LineEnd;
  TJsLex lex_ = TJsLex::Code;
  TJsContext context_ = TJsContext::Start;
  // The brace depth inside each open "${", the outermost first.
  std::vector<std::uint32_t> substitutions_;
  TTokenAttributes* attributes_[KindCount] = {};
};

// Adds TJSScanner to ScannerRegistry unless it is there.
void RegisterJsScannerModule();

}  // namespace varnel
