// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSS scanner: reads each line as part of a style sheet, following the
// tokenizer of CSS Syntax Level 3 and telling selectors from declarations by
// block depth, as its parser does. Comments, strings continued with "\" at the
// line end, and nested blocks (@media holding rules holding declarations) run
// over lines through the range state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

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

// Where the scan stands at the start of a token: code, or inside a comment or
// a string continued from the line above.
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
// What a block holds.
enum class TCssBlock : std::uint8_t { Rules = 0, Declarations = 1, Keyframes = 2, Statement = 3 };
inline constexpr int kCssKeptLevels = 15;
inline constexpr int kCssDepthLimit = 255;

// The state a line starts in. Past kCssKeptLevels, blocks are counted and only
// the innermost one's kind is kept: a "}" that closes back to a block still
// past them takes that block to hold rules, as the @media and @supports that
// nest so deep do. A "{" past kCssDepthLimit opens nothing, so its "}" closes
// the block around it: deeper nesting is no style sheet anyone writes.
struct TCssState {
  TCssLex lex = TCssLex::Code;
  TCssPlace place = TCssPlace::Start;  // where in a rule the scan stands
  TCssBlock pending = TCssBlock::Rules;  // what the block of the at-rule being read will hold
  int depth = 0;                         // open blocks, 0 to kCssDepthLimit
  std::uint32_t levels = 0;  // what each of the first kCssKeptLevels blocks holds, 2 bits each, the outermost lowest
  TCssBlock innermost = TCssBlock::Rules;  // what the innermost open block holds
  bool operator==(const TCssState&) const = default;
};

// CSS as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page; none: the page's text colour) and its state's fields.
struct TCssLanguage {
  using Kind = TCssTokenKind;
  using State = TCssState;

  static constexpr TLanguageInfo kInfo{"TCSSScanner", "css", "CSS", "css", "CSS Style Sheets (*.css)|*.css"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "css-space"},
      {Kind::Comment, "Comment", "Comment", "css-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::AtRule, "AtRule", "At-Rule", "css-at-rule", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::Selector, "Selector", "Selector", "css-selector", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0)},
      {Kind::Class, "Class", "Class", "css-class", RGB(0xA0, 0x52, 0x2D), RGB(0xE0, 0xA0, 0x70)},
      {Kind::Id, "Id", "Id", "css-id", RGB(0xB5, 0x17, 0x9E), RGB(0xF0, 0x8C, 0xD8)},
      {Kind::PseudoClass, "PseudoClass", "Pseudo-Class", "css-pseudo-class", RGB(0x7A, 0x5C, 0x00),
       RGB(0xDC, 0xC4, 0x6E)},
      {Kind::PseudoElement, "PseudoElement", "Pseudo-Element", "css-pseudo-element", RGB(0x7A, 0x5C, 0x00),
       RGB(0xDC, 0xC4, 0x6E), fsItalic},
      {Kind::Attribute, "Attribute", "Attribute", "css-attribute", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61)},
      {Kind::Property, "Property", "Property", "css-property", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE)},
      {Kind::Value, "Value", "Value", "css-value", RGB(0x1F, 0x3F, 0x6F), RGB(0xC8, 0xD4, 0xE8)},
      {Kind::Number, "Number", "Number", "css-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8)},
      {Kind::Colour, "Colour", "Colour", "css-colour", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8)},
      {Kind::String, "String", "String", "css-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Url, "Url", "URL", "css-url", RGB(0x1D, 0x6F, 0x42), RGB(0x7F, 0xD4, 0x9A), fsUnderline},
      {Kind::Function, "Function", "Function", "css-function", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA)},
      {Kind::Important, "Important", "Important", "css-important", RGB(0xC8, 0x10, 0x2E), RGB(0xFF, 0x7B, 0x7B),
       fsBold},
      // In the text's own colour, as white space is: the two share runs, which
      // keeps the page about half as large.
      {Kind::Punctuation, "Punctuation", "Punctuation", "css-punctuation"},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Value, Kind::AtRule, Kind::Space, Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code", "InComment", "InSingleQuoted", "InDoubleQuoted"};
  static constexpr std::string_view kPlaceNames[] = {"Start",         "Selector",      "AtRulePrelude", "AfterProperty",
                                                     "Value",         "AttributeName", "AttributeValue"};
  // RangeName shows `pending` only in an at-rule's prelude, and the open
  // blocks as "{" and a letter for each (Rules, Declarations, Keyframes,
  // Statement), with "+N" and the innermost's letter for those past the kept levels.
  static void ShowPending(const State& state, std::string& out);
  static void ShowBlocks(const State& state, std::string& out);
  static constexpr auto kStateFields = TRangeFields(Field(&State::lex, 0, 2).Named(kLexNames),
                                                    Field(&State::place, 2, 3).Named(kPlaceNames),
                                                    Field(&State::pending, 5, 2).ShownBy(&ShowPending),
                                                    Field(&State::depth, 7, 8).ShownBy(&ShowBlocks),
                                                    Field(&State::levels, 15, 2 * kCssKeptLevels),
                                                    Field(&State::innermost, 45, 2));
};

class TCSSScanner;
extern template class TLanguageScanner<TCSSScanner, TCssLanguage>;

class TCSSScanner final : public TLanguageScanner<TCSSScanner, TCssLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend class TLanguageScanner<TCSSScanner, TCssLanguage>;

  // The token at pos_. Code comes first, here where the caller's loop can take
  // it in: nearly every token is code.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ < line_.size() && state_.lex == TCssLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
  }
  // The token at pos_ outside code, or the line's end.
  void ScanToken();
  // The token at pos_, a byte of code.
  void ScanCode(unsigned char c);
  TCssBlock BlockKind() const;
  void OpenBlock(TCssBlock kind);
  void CloseBlock();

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
  // A word, a function's name with its "(", or a url(...) token.
  void ScanWordInValue(TCssTokenKind word);
  // "!important", or a lone "!".
  void ScanBang();
};

}  // namespace varnel
