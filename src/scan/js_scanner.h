// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JavaScript scanner: reads each line as ECMAScript 2023 source (clause 12,
// "Lexical Grammar"). Block comments, strings continued with "\" at the line
// end, template literals with their "${ }" substitutions nested to any depth,
// and whether a "/" would divide or start a regular expression run over lines
// through the range state.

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

// What a "/" met now would be, from the previous significant token.
enum class TJsContext : std::uint8_t {
  Start = 0,     // the start of the text: a regular expression, or a "#!" comment
  Regex = 1,     // after an operator, "(", ",", ";", "{" or a keyword like return
  Divide = 2,    // after a name, a literal, ")", "]" or "}"
  AfterDot = 3,  // after "." or "?.": a name is a property; "/" divides
};

// Open substitutions nest at most this deep; a "${" past it is template text.
inline constexpr std::size_t kJsTemplateLimit = 1024;

// The state a line starts in.
struct TJsState {
  TJsLex lex = TJsLex::Code;
  TJsContext context = TJsContext::Start;
  // The brace depth inside each open "${", the outermost first.
  std::vector<std::uint32_t> substitutions;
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
  static constexpr std::string_view kContextNames[] = {"Start", "Regex", "Divide", "AfterDot"};
  // The open substitutions: most texts nest a template or two with a few
  // braces inside, kept in the word itself; deeper nesting, or more braces,
  // is interned (interned_stacks.h), so that any state rescans exactly. Shown
  // as "${" and the depths, outermost first, separated by commas, then "}".
  static std::uint64_t PackSubstitutions(const std::vector<std::uint32_t>& depths);
  static void UnpackSubstitutions(std::uint64_t bits, std::vector<std::uint32_t>& depths);
  static void ShowSubstitutions(const State& state, std::string& out);
  static constexpr auto kStateFields = TRangeFields(
      Field(&State::lex, 0, 3).Named(kLexNames), Field(&State::context, 3, 2).Named(kContextNames),
      Field(&State::substitutions, 5, kOwnRangeBits - 5)
          .PackedBy(&PackSubstitutions, &UnpackSubstitutions)
          .ShownBy(&ShowSubstitutions));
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
  void ScanName();
  void ScanNumber();
  void ScanOperator(unsigned char c);
};

}  // namespace varnel
