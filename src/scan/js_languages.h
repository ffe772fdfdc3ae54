// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JavaScript family as data: JavaScript (ECMAScript 2023, clause 12,
// "Lexical Grammar"), JSX (JavaScript with the JSX elements of the React JSX
// draft), TypeScript 5 and TSX (TypeScript with JSX elements). They share the
// scanner (js_scanner.h), the state and JavaScript's kinds; each has its own
// names, and the kinds of what it adds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/language_scanner.h"

namespace varnel {

// The kinds of a token, as TokenKind reports them; each has an attribute of
// its own, whose page class is "js-" and the kind in words:
//   LineEnd       the end of the line; empty
//   Space         blanks, tabs and other control characters
//   Comment       "//" to the line end, "/*" through "*/", a "#!" first line,
//                 Annex B's "<!--" and a line's first "-->" to the line end
//   DocComment    "/**" through "*/"
//   Keyword       a reserved word, or true, false, null, undefined, this
//   Identifier    any other name, "#private" ones too
//   Property      a name after "." or "?."
//   String        '...' or "...", quotes included
//   Template      a template literal's text, backquotes included
//   Substitution  "${" and the "}" that closes it
//   Regex         "/body/flags"
//   Number        12, .5, 1e-7, 0x1F, 0o17, 0b101, 10n, 1_000
//   Operator      "+", "===", "=>", "/", "?."...
//   Punctuation   "( ) [ ] { } ; , . ...", and a JSX tag's "<", "</", ">" and "/>"
#define VARNEL_JS_KINDS                                                                                        \
  LineEnd, Space, Comment, DocComment, Keyword, Identifier, Property, String, Template, Substitution, Regex, \
      Number, Operator, Punctuation
// TypeScript adds, with page classes "ts-" and the kind in words:
//   Type          a type's name where a type stands, and the built-in types
//                 (string, number, unknown...)
//   Decorator     "@" and the name after it
#define VARNEL_TS_KINDS Type, Decorator
// JSX adds, with page classes "jsx-" and the kind in words:
//   JsxTag        an intrinsic element's name ("div", "svg:rect")
//   JsxComponent  a component's name: capitalised or dotted ("Button", "ui.Menu")
//   JsxAttribute  an attribute's name
//   JsxString     an attribute's quoted value, quotes included
//   JsxText       the text among an element's children
//   JsxReference  an HTML character reference in that text ("&amp;", "&#x2014;")
//   JsxFragment   a fragment's "<>" and "</>"
#define VARNEL_JSX_KINDS JsxTag, JsxComponent, JsxAttribute, JsxString, JsxText, JsxReference, JsxFragment

enum class TJsTokenKind : std::uint8_t { VARNEL_JS_KINDS };
enum class TJsxTokenKind : std::uint8_t { VARNEL_JS_KINDS, VARNEL_JSX_KINDS };
enum class TTsTokenKind : std::uint8_t { VARNEL_JS_KINDS, VARNEL_TS_KINDS };
enum class TTsxTokenKind : std::uint8_t { VARNEL_JS_KINDS, VARNEL_TS_KINDS, VARNEL_JSX_KINDS };

// Where the scan stands at the start of a token: code, or inside a construct
// carried over from the line above.
enum class TJsLex : std::uint8_t {
  Code = 0,
  InComment = 1,
  InDocComment = 2,
  InSingleQuoted = 3,  // after a "\" that ended the line
  InDoubleQuoted = 4,
  InTemplate = 5,      // in a template's text
  InJsx = 6,           // in a JSX element's tag or text: its frame says which
  InJsxSingleQuoted = 7,  // in a JSX attribute's string, which may span lines
  InJsxDoubleQuoted = 8,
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
  // TypeScript's types. A "/" never stands in one: it is read as after an
  // operator or an operand, whichever the type stands for.
  Type = 8,       // a type comes next: a name here is one
  TypeAfter = 9,  // after a type, which "|", "&", "[]", ".", "<", "extends"... go on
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
  Element = 4,       // a JSX element, from its "<" through its end; where in it the
                     // scan stands is kept in place of the braces (TJsElementPlace)
  Container = 5,     // a JSX expression container's "{", whose "}" goes back to the element
  // TypeScript's angle brackets and braces of types:
  TypeArguments = 6,  // "f<T>(x)": its ">" ends an operand
  TypeNested = 7,     // "<" inside a type: its ">" ends a type
  TypeCast = 8,       // "<T>x", "<T>(x) => x": an expression follows its ">"
  TypeObject = 9,     // an object type's "{": its members' ":" precede types
  TypeParen = 10,     // "(" in a type: a function type's parameters, or a group
};

// Where in a JSX element the scan stands.
enum class TJsElementPlace : std::uint8_t {
  Name = 0,        // after "<": the element's name comes next
  Attributes = 1,  // in its opening tag, after the name
  Text = 2,        // among its children
  ClosingName = 3, // after "</"
  Closing = 4,     // in its closing tag, after the name
};

// A frame on the stack: its kind, the braces and parentheses counted in it,
// and the conditions ("?") open where it began, whose ":" come after its end.
struct TJsFrameEntry {
  static constexpr std::uint32_t kMaxBraces = 0xFFFF;
  static constexpr std::uint32_t kMaxParens = 0x1FF;
  static std::uint32_t Make(TJsFrame frame) { return static_cast<std::uint32_t>(frame) << 28; }
  static TJsFrame Frame(std::uint32_t entry) { return static_cast<TJsFrame>(entry >> 28); }
  static std::uint32_t Braces(std::uint32_t entry) { return entry & kMaxBraces; }
  static std::uint32_t Parens(std::uint32_t entry) { return (entry >> 16) & kMaxParens; }
  static std::uint32_t Saved(std::uint32_t entry) { return (entry >> 25) & 7; }
  static std::uint32_t With(TJsFrame frame, std::uint32_t braces, std::uint32_t parens) {
    return Make(frame) | (parens & kMaxParens) << 16 | (braces & kMaxBraces);
  }
  static std::uint32_t Element(TJsElementPlace place) {
    return Make(TJsFrame::Element) | static_cast<std::uint32_t>(place);
  }
  static TJsElementPlace Place(std::uint32_t entry) { return static_cast<TJsElementPlace>(entry & 7); }
  static std::uint32_t Placed(std::uint32_t entry, TJsElementPlace place) {
    return (entry & ~std::uint32_t{7}) | static_cast<std::uint32_t>(place);
  }
};

// Frames nest at most this deep; past it, a "${" is template text and other
// brackets are counted, not stacked.
inline constexpr std::size_t kJsFrameLimit = 1024;

// The state a line starts in.
struct TJsState {
  TJsLex lex = TJsLex::Code;
  TJsContext context = TJsContext::Start;
  // TypeScript's: the conditions ("?") and cases whose ":" is still to come,
  // up to 7, so that it is not taken for a type's; and whether a type alias's
  // "=" is to come.
  std::uint8_t ternaries = 0;
  bool alias = false;
  // The open frames (TJsFrameEntry), the outermost first.
  std::vector<std::uint32_t> frames;
  bool operator==(const TJsState&) const = default;
};

// The open frames in the range state: most lines start in none or a few with
// few brackets inside, kept in the word itself; more, or more brackets, are
// interned (interned_stacks.h), so that any state rescans exactly. Shown as
// each frame's opening bracket, outermost first, with the braces and
// parentheses counted inside it where there are any ("${", "{", "if(",
// "for(", "{+2{1(", an element's "<", "<tag", "<>", "</", "</tag", a
// container's "<{", a type's "<T", "<<T", "<T>", ":{", ":("); nothing when
// none is open.
std::uint64_t PackJsFrames(const std::vector<std::uint32_t>& frames);
void UnpackJsFrames(std::uint64_t bits, std::vector<std::uint32_t>& frames);
void ShowJsFrames(const TJsState& state, std::string& out);
// "?" and their number, where any; "type=" while an alias's "=" is to come.
void ShowJsTernaries(const TJsState& state, std::string& out);
void ShowJsAlias(const TJsState& state, std::string& out);

// The kinds' names and looks (each colour at least 4.5:1 against its page).
template <class Kind>
constexpr std::array<TKindInfo<Kind>, 14> JsKinds() {
  return {{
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
  }};
}

template <class Kind>
constexpr std::array<TKindInfo<Kind>, 2> TsKinds() {
  return {{
      {Kind::Type, "Type", "Type", "ts-type", RGB(0x26, 0x7F, 0x99), RGB(0x4E, 0xC9, 0xB0)},
      {Kind::Decorator, "Decorator", "Decorator", "ts-decorator", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA)},
  }};
}

template <class Kind>
constexpr std::array<TKindInfo<Kind>, 7> JsxKinds() {
  return {{
      {Kind::JsxTag, "JsxTag", "Tag", "jsx-tag", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0)},
      {Kind::JsxComponent, "JsxComponent", "Component", "jsx-component", RGB(0x26, 0x7F, 0x99), RGB(0x4E, 0xC9, 0xB0),
       fsBold},
      {Kind::JsxAttribute, "JsxAttribute", "Attribute", "jsx-attribute", RGB(0xB0, 0x00, 0x00),
       RGB(0x9C, 0xDC, 0xFE)},
      {Kind::JsxString, "JsxString", "Attribute String", "jsx-string", RGB(0x00, 0x00, 0xC0), RGB(0xCE, 0x91, 0x78)},
      {Kind::JsxText, "JsxText", "Text", "jsx-text"},
      {Kind::JsxReference, "JsxReference", "Character Reference", "jsx-reference", RGB(0x80, 0x40, 0x00),
       RGB(0xD7, 0xBA, 0x7D)},
      {Kind::JsxFragment, "JsxFragment", "Fragment", "jsx-fragment", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0),
       fsBold},
  }};
}

// The kinds of a language, from its parts in order.
template <class Kind, std::size_t... Sizes>
constexpr auto JoinKinds(const std::array<TKindInfo<Kind>, Sizes>&... parts) {
  std::array<TKindInfo<Kind>, (Sizes + ...)> kinds{};
  std::size_t next = 0;
  ((std::copy(parts.begin(), parts.end(), kinds.begin() + static_cast<std::ptrdiff_t>(next)), next += parts.size()),
   ...);
  return kinds;
}

// What the family's languages share: the state's fields, and the roles.
template <class KindType>
struct TJsFamilyLanguage {
  using Kind = KindType;
  using State = TJsState;

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Identifier, Kind::Keyword, Kind::Space,
                                           Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code",       "InComment",      "InDocComment",
                                                   "InSingleQuoted", "InDoubleQuoted", "InTemplate",
                                                   "InJsx",      "InJsxSingleQuoted", "InJsxDoubleQuoted"};
  static constexpr std::string_view kContextNames[] = {"Start", "Regex",   "Divide", "AfterDot", "Statement",
                                                       "Colon", "Control", "For",    "Type",     "TypeAfter"};
  static constexpr auto kStateFields =
      TRangeFields(Field(&State::lex, 0, 4).Named(kLexNames), Field(&State::context, 4, 4).Named(kContextNames),
                   Field(&State::ternaries, 8, 3).ShownBy(&ShowJsTernaries),
                   Field(&State::alias, 11, 1).ShownBy(&ShowJsAlias),
                   Field(&State::frames, 12, kOwnRangeBits - 12)
                       .PackedBy(&PackJsFrames, &UnpackJsFrames)
                       .ShownBy(&ShowJsFrames));
};

struct TJsLanguage : TJsFamilyLanguage<TJsTokenKind> {
  static constexpr bool kJsx = false;
  static constexpr bool kTypes = false;
  static constexpr bool kHtmlComments = true;
  static constexpr TLanguageInfo kInfo{"TJSScanner", "javascript", "JavaScript", "js mjs cjs",
                                       "JavaScript Files (*.js;*.mjs;*.cjs)|*.js;*.mjs;*.cjs"};
  static constexpr auto kKinds = JsKinds<Kind>();
};

struct TJsxLanguage : TJsFamilyLanguage<TJsxTokenKind> {
  static constexpr bool kJsx = true;
  static constexpr bool kTypes = false;
  static constexpr bool kHtmlComments = true;
  static constexpr TLanguageInfo kInfo{"TJSXScanner", "jsx", "JSX", "jsx", "JSX Files (*.jsx)|*.jsx"};
  static constexpr auto kKinds = JoinKinds(JsKinds<Kind>(), JsxKinds<Kind>());
};

struct TTsLanguage : TJsFamilyLanguage<TTsTokenKind> {
  static constexpr bool kJsx = false;
  static constexpr bool kTypes = true;
  static constexpr bool kHtmlComments = false;
  static constexpr TLanguageInfo kInfo{"TTSScanner", "typescript", "TypeScript", "ts mts cts",
                                       "TypeScript Files (*.ts;*.mts;*.cts)|*.ts;*.mts;*.cts"};
  static constexpr auto kKinds = JoinKinds(JsKinds<Kind>(), TsKinds<Kind>());
};

struct TTsxLanguage : TJsFamilyLanguage<TTsxTokenKind> {
  static constexpr bool kJsx = true;
  static constexpr bool kTypes = true;
  static constexpr bool kHtmlComments = false;
  static constexpr TLanguageInfo kInfo{"TTSXScanner", "tsx", "TSX", "tsx", "TSX Files (*.tsx)|*.tsx"};
  static constexpr auto kKinds = JoinKinds(JsKinds<Kind>(), TsKinds<Kind>(), JsxKinds<Kind>());
};

}  // namespace varnel
