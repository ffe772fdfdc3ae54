// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CSS scanner: reads each line as part of a style sheet, following the
// tokenizer of CSS Syntax Level 3 and telling selectors from declarations by
// block depth, as its parser does. Comments, strings continued with "\" at the
// line end, and nested blocks (@media holding rules holding declarations) run
// over lines through the range state.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

namespace varnel {

// The CSS family: CSS (CSS Syntax Level 3 with CSS Nesting), SCSS (the Sass
// language reference) and Less (the Less language reference). They share the
// scanner, the state and CSS's kinds; SCSS and Less add kinds of their own.
//
// The kinds of a token, as TokenKind reports them; each has an attribute of
// its own, whose page class is "css-" and the kind in words:
//   LineEnd        the end of the line; empty
//   Space          blanks, tabs and other control characters
//   Comment        "/*" through "*/", or to the line end; "//" comments in SCSS and Less
//   AtRule         "@media", "@font-face"...
//   Selector       an element name or "*"; a keyframe selector ("from"); "&" and its suffix
//   Class          ".name" in a selector
//   Id             "#name" in a selector
//   PseudoClass    ":hover", ":not"
//   PseudoElement  "::before"
//   Attribute      the name in an attribute selector "[type=text]"
//   Property       a property name, "--custom" ones too and "*zoom"; a media
//                  feature name; a map's key
//   Value          a word in a value, a prelude or an attribute selector
//   Number         a number with its unit or "%"
//   Colour         "#0af" in a value
//   String         quoted, quotes included
//   Url            "url(" with an unquoted address through ")"
//   Function       a function's name and its "(": "rgb(", "var(", "math.div("
//   Important      "!important"
//   Punctuation    ": ; , { } ( ) [ ]", combinators, operators and other symbols
#define VARNEL_CSS_KINDS                                                                                    \
  LineEnd, Space, Comment, AtRule, Selector, Class, Id, PseudoClass, PseudoElement, Attribute, Property, Value, \
      Number, Colour, String, Url, Function, Important, Punctuation
// SCSS adds, with page classes "scss-" and the kind in words:
//   Variable       "$name", "math.$pi"
//   Interpolation  "#{" and the "}" that closes it
//   Placeholder    "%name"
//   Mixin          the mixin's name after @mixin and @include
//   Directive      "@if @else @each @for @while @return", and the words of
//                  their heads ("in", "from", "through", "to", "if", "and"...)
//   Flag           "!default", "!global", "!optional"
#define VARNEL_SCSS_KINDS Variable, Interpolation, Placeholder, Mixin, Directive, Flag
// Less adds, with page classes "less-" and the kind in words:
//   Variable       "@name", "@@name"
//   Interpolation  "@{name}"
//   Mixin          a mixin's name where it is called or defined with "(": ".m(", "#ns > .m"
//   Directive      "when", which starts a guard
//   Escape         the "~" before an escaped string
#define VARNEL_LESS_KINDS Variable, Interpolation, Mixin, Directive, Escape

enum class TCssTokenKind : std::uint8_t { VARNEL_CSS_KINDS };
enum class TScssTokenKind : std::uint8_t { VARNEL_CSS_KINDS, VARNEL_SCSS_KINDS };
enum class TLessTokenKind : std::uint8_t { VARNEL_CSS_KINDS, VARNEL_LESS_KINDS };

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
  MixinCall = 7,       // a Less mixin call: ".m(1) !important;", "#ns > .m();"
};
// What a block holds. An unknown at-rule's block is read by its content: a
// statement that reads "name: value;" is a declaration, any other a rule.
enum class TCssBlock : std::uint8_t { Rules = 0, Declarations = 1, Keyframes = 2, Unknown = 3 };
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

// RangeName shows `pending` only in an at-rule's prelude, and the open
// blocks as "{" and a letter for each (Rules, Declarations, Keyframes,
// Unknown), with "+N" and the innermost's letter for those past the kept levels.
void ShowCssPending(const TCssState& state, std::string& out);
void ShowCssBlocks(const TCssState& state, std::string& out);

// The kinds' names and looks (each colour at least 4.5:1 against its page;
// none: the page's text colour).
template <class Kind>
constexpr std::array<TKindInfo<Kind>, 19> CssKinds() {
  return {{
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
  }};
}

template <class Kind>
constexpr std::array<TKindInfo<Kind>, 6> ScssKinds() {
  return {{
      {Kind::Variable, "Variable", "Variable", "scss-variable", RGB(0x00, 0x5C, 0xA8), RGB(0x4F, 0xC1, 0xFF)},
      {Kind::Interpolation, "Interpolation", "Interpolation", "scss-interpolation", RGB(0x8B, 0x00, 0x8B),
       RGB(0xE0, 0x90, 0xE0), fsBold},
      {Kind::Placeholder, "Placeholder", "Placeholder", "scss-placeholder", RGB(0x6F, 0x42, 0xC1),
       RGB(0xB3, 0x92, 0xF0), fsItalic},
      {Kind::Mixin, "Mixin", "Mixin", "scss-mixin", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA), fsBold},
      {Kind::Directive, "Directive", "Directive", "scss-directive", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6),
       fsBold},
      {Kind::Flag, "Flag", "Flag", "scss-flag", RGB(0x9A, 0x34, 0x12), RGB(0xF0, 0x9A, 0x70), fsBold},
  }};
}

template <class Kind>
constexpr std::array<TKindInfo<Kind>, 5> LessKinds() {
  return {{
      {Kind::Variable, "Variable", "Variable", "less-variable", RGB(0x00, 0x5C, 0xA8), RGB(0x4F, 0xC1, 0xFF)},
      {Kind::Interpolation, "Interpolation", "Interpolation", "less-interpolation", RGB(0x8B, 0x00, 0x8B),
       RGB(0xE0, 0x90, 0xE0), fsBold},
      {Kind::Mixin, "Mixin", "Mixin", "less-mixin", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA), fsBold},
      {Kind::Directive, "Directive", "Directive", "less-directive", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6),
       fsBold},
      {Kind::Escape, "Escape", "Escape", "less-escape", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78), fsBold},
  }};
}

// The kinds of a language, from its parts in order.
template <class Kind, std::size_t... Sizes>
constexpr auto JoinCssKinds(const std::array<TKindInfo<Kind>, Sizes>&... parts) {
  std::array<TKindInfo<Kind>, (Sizes + ...)> kinds{};
  std::size_t next = 0;
  ((std::copy(parts.begin(), parts.end(), kinds.begin() + static_cast<std::ptrdiff_t>(next)), next += parts.size()),
   ...);
  return kinds;
}

// What the family's languages share: the state's fields, and the roles.
template <class KindType>
struct TCssFamilyLanguage {
  using Kind = KindType;
  using State = TCssState;

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Value, Kind::AtRule, Kind::Space, Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code", "InComment", "InSingleQuoted", "InDoubleQuoted"};
  static constexpr std::string_view kPlaceNames[] = {"Start",         "Selector",      "AtRulePrelude", "AfterProperty",
                                                     "Value",         "AttributeName", "AttributeValue", "MixinCall"};
  static constexpr auto kStateFields = TRangeFields(Field(&State::lex, 0, 2).Named(kLexNames),
                                                    Field(&State::place, 2, 3).Named(kPlaceNames),
                                                    Field(&State::pending, 5, 2).ShownBy(&ShowCssPending),
                                                    Field(&State::depth, 7, 8).ShownBy(&ShowCssBlocks),
                                                    Field(&State::levels, 15, 2 * kCssKeptLevels),
                                                    Field(&State::innermost, 45, 2));
};

struct TCssLanguage : TCssFamilyLanguage<TCssTokenKind> {
  static constexpr bool kScss = false;
  static constexpr bool kLess = false;
  static constexpr TLanguageInfo kInfo{"TCSSScanner", "css", "CSS", "css", "CSS Style Sheets (*.css)|*.css"};
  static constexpr auto kKinds = CssKinds<Kind>();
};

struct TScssLanguage : TCssFamilyLanguage<TScssTokenKind> {
  static constexpr bool kScss = true;
  static constexpr bool kLess = false;
  static constexpr TLanguageInfo kInfo{"TSCSSScanner", "scss", "SCSS", "scss", "SCSS Style Sheets (*.scss)|*.scss"};
  static constexpr auto kKinds = JoinCssKinds(CssKinds<Kind>(), ScssKinds<Kind>());
};

struct TLessLanguage : TCssFamilyLanguage<TLessTokenKind> {
  static constexpr bool kScss = false;
  static constexpr bool kLess = true;
  static constexpr TLanguageInfo kInfo{"TLessScanner", "less", "Less", "less", "Less Style Sheets (*.less)|*.less"};
  static constexpr auto kKinds = JoinCssKinds(CssKinds<Kind>(), LessKinds<Kind>());
};

template <class Language>
class TCssFamilyScanner;

using TCSSScanner = TCssFamilyScanner<TCssLanguage>;
using TSCSSScanner = TCssFamilyScanner<TScssLanguage>;
using TLessScanner = TCssFamilyScanner<TLessLanguage>;

extern template class TLanguageScanner<TCSSScanner, TCssLanguage>;
extern template class TLanguageScanner<TSCSSScanner, TScssLanguage>;
extern template class TLanguageScanner<TLessScanner, TLessLanguage>;

template <class Language>
class TCssFamilyScanner final : public TLanguageScanner<TCssFamilyScanner<Language>, Language> {
  using Base = TLanguageScanner<TCssFamilyScanner<Language>, Language>;
  using K = typename Language::Kind;
  // SCSS and Less: "//" comments, variables, interpolation, mixins.
  static constexpr bool kFamily = Language::kScss || Language::kLess;

 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend Base;
  using Base::At;
  using Base::Emit;
  using Base::line_;
  using Base::pos_;
  using Base::state_;
  using Base::tokenKind_;
  using Base::tokenPos_;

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
  void ScanWordInValue(K word);
  // "!important", or a lone "!"; SCSS's flags.
  void ScanBang();

  // SCSS and Less. What starts a statement of their own ("$x: 1;", "@x: 1;",
  // ".m();"); false, with nothing read, for CSS's.
  bool ScanFamilyStart(unsigned char c);
  // Their tokens in selectors, values and property names ("$x", "@x",
  // "#{", "@{x}", "%x", "&-x"); false, with nothing read, for any other.
  bool ScanFamilyToken(unsigned char c);
  // "#{" with its "}" on the line: the code inside is read as a value, and
  // the "}" goes back to where the "#{" stood.
  bool OpenInterpolation();
  void ScanInterpolated(unsigned char c);
  // A Less "@{name}" at `pos`: where it ends, or `pos`.
  std::size_t LessInterpolationEnd(std::size_t pos) const;
  void ScanMixinCall(unsigned char c);

  // Within one line only (StartLine resets them): the "}" that closes the
  // open "#{" (npos: none is open) and what it goes back to; whether the next
  // name is a mixin's (after @mixin, @include), and whether the scan is in
  // the head of a control directive (@if, @each...).
  std::size_t interpolationEnd_ = std::string_view::npos;
  TCssLex interpolatedLex_ = TCssLex::Code;
  TCssPlace interpolatedPlace_ = TCssPlace::Start;
  bool mixinNameNext_ = false;
  bool controlHead_ = false;
  // Less: the parentheses open in a mixin's definition or call on the line.
  int lessParens_ = 0;
};

}  // namespace varnel
