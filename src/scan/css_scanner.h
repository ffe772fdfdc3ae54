// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSS scanner: reads each line as part of a style sheet, following the
// tokenizer of CSS Syntax Level 3 and telling selectors from declarations by
// block depth, as its parser does. Comments, strings continued with "\" at the
// line end, and nested blocks (@media holding rules holding declarations) run
// over lines through the range state.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/scanner_base.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "css-" and the kind in words.
enum class TCssTokenKind : std::uint8_t {
  LineEnd = 0,        // the end of the line; empty
  Space = 1,          // blanks, tabs and other control characters
  Comment = 2,        // "/*" through "*/", or to the line end
  AtRule = 3,         // "@media", "@font-face"...
  Selector = 4,       // an element name or "*"; a keyframe selector ("from")
  Class = 5,          // ".name" in a selector
  Id = 6,             // "#name" in a selector
  PseudoClass = 7,    // ":hover", ":not"
  PseudoElement = 8,  // "::before"
  Attribute = 9,      // the name in an attribute selector "[type=text]"
  Property = 10,      // a property name, "--custom" ones too; a media feature name
  Value = 11,         // a word in a value, a prelude or an attribute selector
  Number = 12,        // a number with its unit or "%"
  Colour = 13,        // "#0af" in a value
  String = 14,        // quoted, quotes included
  Url = 15,           // "url(" with an unquoted address through ")"
  Function = 16,      // a function's name and its "(": "rgb(", "var("
  Important = 17,     // "!important"
  Punctuation = 18,   // ": ; , { } ( ) [ ]", combinators, operators and other symbols
};

// The range state, packed into the low 48 bits of RangeState:
//   bits 0-1    TCssLex: inside a comment, or a string continued from the line above
//   bits 2-4    TCssPlace: where in a rule the scan stands
//   bits 5-6    TCssBlock: what the block of the at-rule being read will hold
//   bits 7-14   the depth of open blocks, 0 to kCssDepthLimit
//   bits 15-44  what each of the first kCssKeptLevels blocks holds, 2 bits each,
//               the outermost lowest
//   bits 45-46  what the innermost open block holds
// Past kCssKeptLevels, blocks are counted and only the innermost one's kind is
// kept: a "}" that closes back to a block still past them takes that block to
// hold rules, as the @media and @supports that nest so deep do. A "{" past
// kCssDepthLimit opens nothing, so its "}" closes the block around it: deeper
// nesting is no style sheet anyone writes.
enum class TCssLex : std::uint8_t { Code = 0, InComment = 1, InSingleQuoted = 2, InDoubleQuoted = 3 };
enum class TCssPlace : std::uint8_t {
  Start = 0,           // before a rule, or a declaration in a declaration block
  Selector = 1,        // a qualified rule's prelude
  AtRulePrelude = 2,   // after an at-rule's name, before its "{" or ";"
  AfterProperty = 3,   // after a property's name, before its ":"
  Value = 4,           // a declaration's value
  AttributeName = 5,   // after "[" in a selector
  AttributeValue = 6,  // after the operator of an attribute selector
};
enum class TCssBlock : std::uint8_t { Rules = 0, Declarations = 1, Keyframes = 2, Statement = 3 };
inline constexpr int kCssKeptLevels = 15;
inline constexpr int kCssDepthLimit = 255;

class TCSSScanner final : public TCustomScanner {
 public:
  TCSSScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }

  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;
  // After the last token, LineEnd stays current without moving. Code comes
  // first, here where the caller's loop can take it in: nearly every token is code.
  void NextToken() override {
    tokenPos_ = pos_;
    if (pos_ < line_.size() && lex_ == TCssLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
    // Every token but the line's end moves on: a scan that did not would loop.
    assert(pos_ > tokenPos_ || tokenKind_ == TCssTokenKind::LineEnd);
  }
  bool LineDone() const override { return tokenKind_ == TCssTokenKind::LineEnd; }
  std::string_view TokenView() const override { return line_.substr(tokenPos_, pos_ - tokenPos_); }
  int TokenStart() const override { return static_cast<int>(tokenPos_); }
  int TokenKind() const override { return static_cast<int>(tokenKind_); }
  TCssTokenKind Kind() const { return tokenKind_; }
  static constexpr std::size_t KindCount = static_cast<std::size_t>(TCssTokenKind::Punctuation) + 1;
  // None for LineEnd. The bound is never reached; it tells GCC 12, which takes
  // the kind for any byte once this is inlined, that the read stays inside.
  TTokenAttributes* TokenAttribute() const override {
    const auto kind = static_cast<std::size_t>(tokenKind_);
    return kind < KindCount ? attributes_[kind] : nullptr;
  }
  TTokenAttributes* RoleAttribute(int role) const override;
  std::string KindName(int kind) const override;
  std::string RangeName(std::intptr_t range) const override;

  std::intptr_t RangeState() const override;
  // Takes the low 48 bits of `value`; a depth past kCssDepthLimit is cut to it.
  void RestoreRange(std::intptr_t value) override;
  void ClearRange() override;

 private:
  unsigned char At(std::size_t index) const {
    return index < line_.size() ? static_cast<unsigned char>(line_[index]) : 0;
  }
  // The token at pos_ outside code, or the line's end.
  void ScanToken();
  // The token at pos_, a byte of code.
  void ScanCode(unsigned char c);
  TCssBlock BlockKind() const;
  void OpenBlock(TCssBlock kind);
  void CloseBlock();
  // A token of the kind through `end`.
  void Emit(TCssTokenKind kind, std::size_t end) {
    tokenKind_ = kind;
    pos_ = end;
  }

  // The tokens of each place, given the byte at pos_.
  void ScanStart(unsigned char c);
  void ScanSelector(unsigned char c);
  void ScanAtRulePrelude(unsigned char c);
  void ScanAfterProperty(unsigned char c);
  void ScanValue(unsigned char c);
  void ScanAttributeName(unsigned char c);
  void ScanAttributeValue(unsigned char c);
  // Tokens every place reads alike: white space, comments, strings, "{", "}"
  // and ";". False, with nothing read, for any other byte.
  bool ScanCommon(unsigned char c);
  void ScanComment(std::size_t from);
  void ScanString(unsigned char quote, std::size_t from);
  void ScanAtRule();
  // A number, "%" or unit included, when one starts at pos_.
  bool ScanNumber();
  // A word, a function's name with its "(", or a url(...) token.
  void ScanWordInValue(TCssTokenKind word);
  // "!important", or a lone "!".
  void ScanBang();

  std::string_view line_;
  std::size_t pos_ = 0;
  std::size_t tokenPos_ = 0;
  TCssTokenKind tokenKind_ = TCssTokenKind::LineEnd;
  TCssLex lex_ = TCssLex::Code;
  TCssPlace place_ = TCssPlace::Start;
  TCssBlock pending_ = TCssBlock::Rules;
  int depth_ = 0;
  std::uint32_t levels_ = 0;  // the kept blocks' kinds, 2 bits each
  TCssBlock innermost_ = TCssBlock::Rules;
  TTokenAttributes* attributes_[KindCount] = {};
};

// Adds TCSSScanner to ScannerRegistry unless it is there.
void RegisterCssScannerModule();

}  // namespace varnel
