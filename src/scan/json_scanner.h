// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON scanner: reads each line as part of a JSON text (RFC 8259), telling
// object keys from string values by the stack of open objects and arrays,
// which the range state carries over lines.
//
// What JSON does not allow is an Error token: a trailing comma (the comma
// when the closer follows on its line, else the closer), a single-quoted
// string, a bare word (undefined, NaN, an unquoted key), a number JSON does
// not write (+1, .5, 01, 1., 0x1F, Infinity), a raw control character or a
// bad escape in a string, a misplaced or missing ":" or ",", a closer that
// closes nothing or the other kind of container, a second value after the
// text's value, and any other byte outside a string. The scan then goes on as
// a reader would mend the text: a value where a ":" or "," was due is read as
// if that were there, and a bare word or a single-quoted string stands for the
// key or value it replaces. A string still open at the line's end is an error
// to the end of the line; the next line starts in code.
//
// Tolerated, as JSON with comments (tsconfig, editor settings) writes them:
// "//" and "/* */" comments, wherever white space may stand; block comments
// run over lines. Nothing else is: trailing commas, which some readers of such
// files take, are errors in every file, and a .json5 file's extras (unquoted
// keys, single quotes, hexadecimal numbers) show as errors.
//
// Depth: the kinds of the first kJsonKeptLevels open containers are kept, and
// deeper ones are counted, with only the innermost's kind. Once a closer
// returns into a level past the kept ones, that level's kind is forgotten: it
// is read leniently, a string followed by ":" on its line being a key, either
// closer closing it, and "," and ":" taken where they stand. An opener past
// kJsonDepthLimit open containers opens nothing and is an error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "json-" and the kind in words.
enum class TJsonTokenKind : std::uint8_t {
  LineEnd = 0,      // the end of the line; empty
  Space = 1,        // blanks, tabs
  Comment = 2,      // "//" to the line end, "/*" through "*/"
  Key = 3,          // an object's key, or a piece of one, quotes included
  String = 4,       // a string value, or a piece of one, quotes included
  Escape = 5,       // "\n", "\"", "\u00e9" inside a key or a string
  Number = 6,       // -12.5e3
  Literal = 7,      // true, false, null
  Punctuation = 8,  // "{ } [ ] : ,"
  Error = 9,        // anything JSON does not allow
};

// Where the scan stands at the start of a token: code, or inside a block
// comment carried over from the line above.
enum class TJsonLex : std::uint8_t { Code = 0, InComment = 1 };
// What may come next in the innermost open container (or the text itself).
enum class TJsonPlace : std::uint8_t {
  Value = 0,  // a value: at the text's start, and after a ":"
  First = 1,  // after "{" or "[": a key or a value, or the closer
  Next = 2,   // after ",": a key or a value; a closer here ends a trailing comma
  Colon = 3,  // after a key
  After = 4,  // after a value: "," or the closer; at the top, the text's end
};
enum class TJsonContainer : std::uint8_t { Object = 0, Array = 1, Forgotten = 2 };
inline constexpr int kJsonKeptLevels = 32;
inline constexpr int kJsonDepthLimit = 1023;

// The state a line starts in.
struct TJsonState {
  TJsonLex lex = TJsonLex::Code;
  TJsonPlace place = TJsonPlace::Value;
  TJsonContainer innermost = TJsonContainer::Object;  // the innermost open container; Object with none open
  int depth = 0;                                      // open containers, 0 to kJsonDepthLimit
  std::uint32_t levels = 0;  // the first kJsonKeptLevels containers, a bit each, 1 for an array, the outermost lowest
  bool operator==(const TJsonState&) const = default;
};

// JSON as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page; none: the page's text colour) and its state's fields.
struct TJsonLanguage {
  using Kind = TJsonTokenKind;
  using State = TJsonState;

  // Names that start with a dot are whole file names, which have no extension.
  static constexpr TLanguageInfo kInfo{
      "TJSONScanner", "json", "JSON", "json map jsonc json5 webmanifest geojson har .babelrc .eslintrc",
      "JSON Files (*.json;*.jsonc;*.map)|*.json;*.jsonc;*.json5;*.map;*.webmanifest;*.geojson;*.har"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "json-space"},
      {Kind::Comment, "Comment", "Comment", "json-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::Key, "Key", "Key", "json-key", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE)},
      {Kind::String, "String", "String", "json-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Escape, "Escape", "Escape", "json-escape", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8)},
      {Kind::Number, "Number", "Number", "json-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8)},
      {Kind::Literal, "Literal", "Literal", "json-literal", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6), fsBold},
      // In the text's own colour, as white space is: the two share runs.
      {Kind::Punctuation, "Punctuation", "Punctuation", "json-punctuation"},
      // Red, bold and underlined: no other kind looks like it, and it shows
      // on a page printed without colours.
      {Kind::Error, "Error", "Error", "json-error", RGB(0xC8, 0x10, 0x2E), RGB(0xFF, 0x7B, 0x7B), fsBold | fsUnderline},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Key, Kind::Literal, Kind::Space, Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code", "InComment"};
  static constexpr std::string_view kPlaceNames[] = {"Value", "First", "Next", "Colon", "After"};
  static constexpr std::string_view kContainerNames[] = {"Object", "Array", "Forgotten"};
  // RangeName shows the open containers as "{" and "[", the outermost first,
  // with "+N" and the innermost's sign ("?" where forgotten) for those past
  // the kept levels.
  static void ShowContainers(const State& state, std::string& out);
  static constexpr auto kStateFields =
      TRangeFields(Field(&State::lex, 0, 1).Named(kLexNames), Field(&State::place, 1, 3).Named(kPlaceNames),
                   Field(&State::innermost, 4, 2).Named(kContainerNames).ShownBy(&ShowContainers),
                   Field(&State::depth, 6, 10), Field(&State::levels, 16, kJsonKeptLevels));
};

class TJSONScanner;
extern template class TLanguageScanner<TJSONScanner, TJsonLanguage>;

class TJSONScanner final : public TLanguageScanner<TJSONScanner, TJsonLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend class TLanguageScanner<TJSONScanner, TJsonLanguage>;

  // What a value read at the current place is.
  enum class TSlot : std::uint8_t { Key, Value, Misplaced };

  // The token at pos_. Inside a string its pieces come first, then code: here
  // where the caller's loop can take them in, as nearly every token is one.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ < stringEnd_) {
      ScanStringPiece(pos_);
    } else if (pos_ < line_.size() && state_.lex == TJsonLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
  }
  // A block comment carried over from the line above, or the line's end.
  void ScanToken();
  void ScanCode(unsigned char c);
  void ScanBlockComment(std::size_t from);
  // A string opening at pos_; `ScanStringPiece` reads its pieces up to and
  // with the closing quote at stringEnd_ - 1.
  void ScanString();
  void ScanStringPiece(std::size_t from);
  void ScanSingleQuoted();
  void ScanNumber();
  void ScanWord();
  void Open(TJsonContainer kind);
  void Close(TJsonContainer kind);
  void ScanComma();
  // Where the slot puts a value, and the place after it.
  TSlot SlotHere() const;
  void Took(TSlot slot);

  // Past the closing quote of the string being read in pieces, or 0: strings
  // end on their line, so this is no part of the range state.
  std::size_t stringEnd_ = 0;
  TJsonTokenKind pieceKind_ = TJsonTokenKind::String;
};

}  // namespace varnel
