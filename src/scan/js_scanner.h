// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JavaScript scanner: reads each line as ECMAScript 2023 source (clause 12,
// "Lexical Grammar"). Block comments, strings continued with "\" at the line
// end, template literals with their "${ }" substitutions nested to any depth,
// and whether a "/" would divide or start a regular expression run over lines
// through the range state. So do the brackets that decide that: which open
// braces are objects rather than blocks, and which parentheses hold the head
// of an if, while, with or for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/language_scanner.h"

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

// What comes next, from the previous significant token: whether a "/" met now
// would divide or start a regular expression, and whether a "{" would open a
// block or an object.
enum class TJsContext : std::uint8_t {
  Start = 0,      // the start of the text: a regular expression, or a "#!" comment
  Regex = 1,      // an expression: after an operator, "(", ",", "[" or a keyword like return
  Divide = 2,     // after an operand: a name, a literal, ")", "]" or an object's "}"
  AfterDot = 3,   // after "." or "?.": a name is a property; "/" divides
  Statement = 4,  // a statement: after ";", "=>", a block's "{" or "}", the ")" of if (...)
  Colon = 5,      // after ":": a label's or a case's in a block, else a property's value
  Control = 6,    // after if, while or with: the "(" that follows holds a condition
  For = 7,        // after for (or for await)
};

// An open construct that the brackets inside it are read against, kept on the
// state's stack: the closing bracket that ends it reads differently from
// others. Brackets opened inside a frame that are no frames themselves (a
// block's braces, an ordinary call's parentheses) are only counted in it.
enum class TJsFrame : std::uint8_t {
  Substitution = 0,  // "${", whose "}" goes back to the template's text
  Object = 1,        // an object literal's "{", whose "}" ends an operand
  Control = 2,       // the "(" after if, while or with, whose ")" starts a statement
  For = 3,           // the "(" after for: "of" in it comes before an expression
};

// A frame on the stack: its kind, and the braces and parentheses counted in it.
struct TJsFrameEntry {
  static constexpr std::uint32_t kMaxBraces = 0xFFFF;
  static constexpr std::uint32_t kMaxParens = 0x1FFF;
  static std::uint32_t Make(TJsFrame frame) { return static_cast<std::uint32_t>(frame) << 29; }
  static TJsFrame Frame(std::uint32_t entry) { return static_cast<TJsFrame>(entry >> 29); }
  static std::uint32_t Braces(std::uint32_t entry) { return entry & kMaxBraces; }
  static std::uint32_t Parens(std::uint32_t entry) { return (entry >> 16) & kMaxParens; }
  static std::uint32_t With(TJsFrame frame, std::uint32_t braces, std::uint32_t parens) {
    return Make(frame) | (parens & kMaxParens) << 16 | (braces & kMaxBraces);
  }
};

// Frames nest at most this deep; past it, a "${" is template text and other
// brackets are counted, not stacked.
inline constexpr std::size_t kJsFrameLimit = 1024;

// The state a line starts in.
struct TJsState {
  TJsLex lex = TJsLex::Code;
  TJsContext context = TJsContext::Start;
  // The open frames (TJsFrameEntry), the outermost first.
  std::vector<std::uint32_t> frames;
  bool operator==(const TJsState&) const = default;
};

// JavaScript as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page) and its state's fields.
struct TJsLanguage {
  using Kind = TJsTokenKind;
  using State = TJsState;

  static constexpr TLanguageInfo kInfo{"TJSScanner", "javascript", "JavaScript", "js mjs cjs",
                                       "JavaScript Files (*.js;*.mjs;*.cjs)|*.js;*.mjs;*.cjs"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "js-space"},
      {Kind::Comment, "Comment", "Comment", "js-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::DocComment, "DocComment", "Doc Comment", "js-doc-comment", RGB(0x3F, 0x6E, 0x4A), RGB(0x8F, 0xBC, 0x8F),
       fsItalic},
      {Kind::Keyword, "Keyword", "Keyword", "js-keyword", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6), fsBold},
      {Kind::Identifier, "Identifier", "Identifier", "js-identifier"},
      {Kind::Property, "Property", "Property", "js-property", RGB(0x00, 0x10, 0x80), RGB(0x9C, 0xDC, 0xFE)},
      {Kind::String, "String", "String", "js-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Template, "Template", "Template", "js-template", RGB(0x8A, 0x4B, 0x08), RGB(0xD7, 0xBA, 0x7D)},
      {Kind::Substitution, "Substitution", "Substitution", "js-substitution", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::Regex, "Regex", "Regex", "js-regex", RGB(0x81, 0x1F, 0x3F), RGB(0xD1, 0x69, 0x69)},
      {Kind::Number, "Number", "Number", "js-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8)},
      {Kind::Operator, "Operator", "Operator", "js-operator", RGB(0x55, 0x55, 0x55), RGB(0xB0, 0xB0, 0xB0)},
      {Kind::Punctuation, "Punctuation", "Punctuation", "js-punctuation", RGB(0x55, 0x55, 0x55),
       RGB(0xB0, 0xB0, 0xB0)},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Identifier, Kind::Keyword, Kind::Space,
                                           Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code",           "InComment",     "InDocComment",
                                                   "InSingleQuoted", "InDoubleQuoted", "InTemplate"};
  static constexpr std::string_view kContextNames[] = {"Start",     "Regex", "Divide",  "AfterDot",
                                                       "Statement", "Colon", "Control", "For"};
  // The open frames: most lines start in none or a few with few brackets
  // inside, kept in the word itself; more, or more brackets, are interned
  // (interned_stacks.h), so that any state rescans exactly. Shown as each
  // frame's opening bracket, outermost first, with the braces and parentheses
  // counted inside it where there are any ("${", "{", "if(", "for(", "{+2{1(");
  // nothing when none is open.
  static std::uint64_t PackFrames(const std::vector<std::uint32_t>& frames);
  static void UnpackFrames(std::uint64_t bits, std::vector<std::uint32_t>& frames);
  static void ShowFrames(const State& state, std::string& out);
  static constexpr auto kStateFields = TRangeFields(
      Field(&State::lex, 0, 4).Named(kLexNames), Field(&State::context, 4, 3).Named(kContextNames),
      Field(&State::frames, 7, kOwnRangeBits - 7).PackedBy(&PackFrames, &UnpackFrames).ShownBy(&ShowFrames));
};

class TJSScanner;
extern template class TLanguageScanner<TJSScanner, TJsLanguage>;

class TJSScanner final : public TLanguageScanner<TJSScanner, TJsLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend class TLanguageScanner<TJSScanner, TJsLanguage>;

  // The token at pos_. Code comes first, here where the caller's loop can take
  // it in: nearly every token is code.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ < line_.size() && state_.lex == TJsLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
  }
  // The token at pos_ outside code, or the line's end.
  void ScanToken();
  void ScanCode(unsigned char c);
  void ScanBlockComment(std::size_t from, bool doc);
  void ScanString(unsigned char quote, std::size_t from);
  // Template text from `from` up to "${", the closing backquote or the line end.
  void ScanTemplateText(std::size_t from);
  void ScanSlash();
  // The end of the regular expression whose "/" is at pos_, or npos.
  std::size_t RegexEnd();
  void OpenBrace();
  void CloseBrace();
  void OpenParen();
  void CloseParen();
  // Whether "-->" at pos_ has only blanks and comments before it on its line.
  bool StartsLine() const;
  void ScanName();
  void ScanNumber();
  void ScanOperator(unsigned char c);

  // A "/" from here on found no closing "/" on this line (npos: none did).
  std::size_t regexFailedFrom_ = 0;
  TJsLex lineStartLex_ = TJsLex::Code;
};

}  // namespace varnel
