// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTML scanner: reads each line as HTML mark-up and splits it into text,
// the symbols "<", ">" and "=", tag names, attribute names and values,
// comments, character references and white space. A range state carried from
// line to line lets comments, tags and quoted values run over several lines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

namespace varnel {

// The kind of a token, as TokenKind reports it.
enum class THtmlTokenKind : std::uint8_t {
  EscapeAmpersand = 0,  // a recognised character reference, "&" to ";"
  Comment = 1,          // "<!--", and comment text through "-->" or to the line end
  Identifier = 2,       // a word inside a tag after its name; a tag name hashing above the table
  ReservedWord = 3,     // a tag name the table holds
  LineEnd = 4,          // the end of the line; empty
  Space = 5,            // blanks and control characters; CR, LF and CR LF
  Symbol = 6,           // "<", ">" or "="
  Text = 7,             // text outside tags; a lone "&" right after "<"
  UnknownWord = 8,      // a tag name the table does not hold, possibly empty
  Value = 9,            // an attribute value, quoted (quotes included) or not
};

// The range state: what the scan position is inside of. These codes are what
// RangeState gives and RestoreRange takes. Code 5 and codes above 8 are never
// produced; restored, they behave as InTag until a "<", ">" or "=".
enum class THtmlRange : std::uint8_t {
  AtCharRef = 0,       // a character reference starts at the scan position; never outlasts a line
  InComment = 1,       // inside "<!--"
  TagNameNext = 2,     // after "<": the next word is the tag name
  InTag = 3,           // inside a tag, after its name
  InText = 4,          // outside tags; the state of a fresh scanner
  ValueNext = 6,       // after "=": the next token is a value
  InSingleQuoted = 7,  // inside a value opened by an apostrophe
  InDoubleQuoted = 8,  // inside a value opened by a double quote
};

// The named character references recognised in text, each "&", a name and ";".
// None is a prefix of another; the first match in this order wins.
inline constexpr std::size_t CharRefNameCount = 249;
extern const std::array<std::string_view, CharRefNameCount> CharRefNames;

// The state a line starts in.
struct THtmlState {
  THtmlRange range = THtmlRange::InText;
  bool operator==(const THtmlState&) const = default;
};

// HTML as data: its names, its kinds' looks and its state's field. The page
// classes are made from the class name and the attributes' names
// ("html1-reservedword"). The dark page gives the coloured attributes lighter
// colours of the same hues; the others keep the page's text colour there too,
// so tokens that share a look on the light page share it on the dark one.
struct THtmlLanguage {
  using Kind = THtmlTokenKind;
  using State = THtmlState;

  static constexpr TLanguageInfo kInfo{"THTMLScanner", "html", "HTML", "html htm xhtml",
                                       "HTML Documents (*.htm;*.html)|*.htm;*.html", true};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::EscapeAmpersand, "EscapeAmpersand", "Escape Ampersand", "", RGB(0x00, 0xFF, 0x00), RGB(0x4E, 0xE4, 0x4E),
       fsBold},
      {Kind::Comment, "Comment", "Comment"},
      {Kind::Identifier, "Identifier", "Identifier", "", clNone, clNone, fsBold},
      {Kind::ReservedWord, "ReservedWord", "Reserved Word", "", RGB(0x80, 0x00, 0xFF), RGB(0xB4, 0x8C, 0xFF), fsBold},
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space"},
      {Kind::Symbol, "Symbol", "Symbol", "", clNone, clNone, fsBold},
      {Kind::Text, "Text", "Text"},
      {Kind::UnknownWord, "UnknownWord", "Unknown Word", "", RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0x6B, 0x6B), fsBold},
      {Kind::Value, "Value", "Value", "", RGB(0x00, 0x80, 0xFF), RGB(0x5C, 0xB0, 0xFF)},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Identifier, Kind::ReservedWord, Kind::Space,
                                           Kind::Symbol};

  // The range is its code, the low 8 bits, kept as it is even where it names
  // no state; RangeName names the states and gives "Range" and the number
  // for any other code.
  static void ShowRange(const State& state, std::string& out);
  static constexpr auto kStateFields = TRangeFields(Field(&State::range, 0, 8).ShownBy(&ShowRange));
};

class THTMLScanner;
extern template class TLanguageScanner<THTMLScanner, THtmlLanguage>;

class THTMLScanner final : public TLanguageScanner<THTMLScanner, THtmlLanguage> {
 public:
  TTokenAttributes* AndAttri() const { return AttributeOf(THtmlTokenKind::EscapeAmpersand); }
  TTokenAttributes* CommentAttri() const { return AttributeOf(THtmlTokenKind::Comment); }
  TTokenAttributes* IdentifierAttri() const { return AttributeOf(THtmlTokenKind::Identifier); }
  TTokenAttributes* KeyAttri() const { return AttributeOf(THtmlTokenKind::ReservedWord); }
  TTokenAttributes* SpaceAttri() const { return AttributeOf(THtmlTokenKind::Space); }
  TTokenAttributes* SymbolAttri() const { return AttributeOf(THtmlTokenKind::Symbol); }
  TTokenAttributes* TextAttri() const { return AttributeOf(THtmlTokenKind::Text); }
  TTokenAttributes* UndefKeyAttri() const { return AttributeOf(THtmlTokenKind::UnknownWord); }
  TTokenAttributes* ValueAttri() const { return AttributeOf(THtmlTokenKind::Value); }

  // Reads `line` in place: the caller keeps it alive and unchanged until the
  // next StartLine. The line ends at its end or at its first NUL, whichever
  // comes first; nothing after a NUL is scanned. The range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;
  THtmlRange Range() const { return state_.range; }
  int LineNumber() const { return lineNumber_; }

  TCharSet IdentifierCharSet() const override;
  std::string SampleText() const override;
  // True when DefaultFilter differs from the scanner's own default.
  bool DefaultFilterStored() const override;

 private:
  friend class TLanguageScanner<THTMLScanner, THtmlLanguage>;

  // The token at pos_, by the range state; after the last token, LineEnd
  // stays current without moving.
  void Scan();
  void SkipAtMost(std::size_t count);
  int MatchCharRef(std::size_t at) const;
  // The digits of a numeric reference from `pos`, just past "&#": decimal, or
  // hexadecimal after "x" or "X"; `end` is past the ";" when one closes it.
  struct TNumericRef {
    std::size_t end;
    bool closed;
  };
  TNumericRef ReadNumericRef(std::size_t pos) const;
  // The kind of the tag name that is the first `length` bytes of `text`.
  THtmlTokenKind KindOfTagName(std::string_view text, std::size_t length);

  // The token at pos_ in each range state, given its first byte.
  void ScanInText(unsigned char c);
  void ScanInComment(unsigned char c);
  void ScanInQuoted(unsigned char c, unsigned char closing);
  void ScanTagNameNext(unsigned char c);
  void ScanValueNext(unsigned char c);
  void ScanAtCharRef(unsigned char c);
  void ScanInTag(unsigned char c);
  // Tokens the states share; each sets tokenKind_, moves pos_ past the token
  // and may change the range.
  bool ScanSeparator(unsigned char c);
  void ScanSpace();
  void ScanLineFeed();
  void ScanCarriageReturn();
  void ScanTagOpen();
  void ScanSymbol(THtmlRange next);
  void ScanIdentifier();
  void ScanQuotedText(unsigned char closing);
  void ScanCharRef();
  void ScanCommentText();
  void ScanText();

  // Index in CharRefNames of the reference the next token is, or -1 for a
  // numeric one. Set together with AtCharRef and reset by the token after.
  std::int32_t charRefIndex_ = -1;
  int lineNumber_ = 0;  // as given to StartLine; the scan does not depend on it
  // Kinds of the tag names met lately, by their bytes: the same few names come
  // back again and again, and finding one here costs less than the table.
  struct TTagNameMemo {
    std::uint64_t bytes = 0;  // the name, its first byte lowest
    std::size_t length = 0;   // 0 for an unused entry
    THtmlTokenKind kind = THtmlTokenKind::UnknownWord;
  };
  std::array<TTagNameMemo, 64> tagNameMemo_{};
};

// Fills the tag-name letter table and adds THTMLScanner to ScannerRegistry
// unless it is there. Safe to call more than once.
void RegisterHtmlScannerModule();

}  // namespace varnel
