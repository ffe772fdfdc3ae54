// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The YAML scanner: reads each line as part of a YAML 1.2.2 stream, telling
// mapping keys from values, and scalars of the core schema (null, booleans,
// integers and floats) from other plain scalars.
//
// Lines are read by indentation where YAML reads them so: a block scalar's
// content is the lines indented more than its parent (the key or "-" it is
// the value of), at the indentation its digit gives or, without one, the
// first non-empty line's; a plain value that ends its line may go on over
// more indented lines. The range state carries either, with the parent's
// indentation, a quoted scalar left open at the line's end, and the flow
// collections ("[" and "{") open. A document marker ("---", "...") at a
// line's start ends whatever the lines above left open.
//
// A key is the scalar before a ": " on its line (before ":" alone after a
// quoted key in a flow collection): implicit keys are on one line. So is the
// scalar after "? ", and an entry of a flow mapping without a ":" ({a, b}).
//
// Errors: a tab in a line's indentation (outside flow collections), a "- "
// inside one, a bad escape, a closer that closes nothing or the other kind of
// collection, a "," outside flow collections, a block scalar's header that is
// not "|" or ">" with at most one indentation digit and one chomping sign,
// and text after it, and a plain scalar that starts with "@" or "`"
// (reserved) or "%".
// The tree itself is not checked: a key indented unlike its siblings, or a
// value where YAML allows none, reads as it would where it stood right.
// A plain value that goes on over lines keeps the kind its first line gave
// it (a number, say), as no line reads ahead.
//
// Limits: indentations count up to kYamlMaxIndent; deeper lines are read as
// that deep. Flow collections nest to kYamlFlowDepthLimit: an opener past
// them is an error and opens nothing. The kinds of the first
// kYamlKeptFlowLevels are kept; a closer of a deeper one closes it, whichever
// it is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "yaml-" and the kind in words.
enum class TYamlTokenKind : std::uint8_t {
  LineEnd = 0,         // the end of the line; empty
  Space = 1,           // blanks, tabs; a block scalar's indentation
  Comment = 2,         // "#" to the line's end
  Key = 3,             // a mapping's key (or a piece of a quoted one, quotes included)
  Plain = 4,           // a plain scalar value that is no number, boolean or null
  String = 5,          // a quoted scalar value, or a piece of one, quotes included
  Escape = 6,          // "\n", "\x41", "\u00e9" in double quotes, "''" in single ones
  BlockHeader = 7,     // "|", ">", "|-", ">+2": a block scalar's indicators
  BlockText = 8,       // a block scalar's content line, past its indentation
  Anchor = 9,          // &name
  Alias = 10,          // *name
  Tag = 11,            // !, !local, !!str, !e!tag, !<uri>
  DocumentMarker = 12, // "---", "..." at a line's start
  Directive = 13,      // "%YAML 1.2", "%TAG ! tag:x,2000:" to a comment
  Number = 14,         // 12, -3, 0o17, 0x1F, 1.5e3, .inf, -.Inf, .nan
  Literal = 15,        // true, False, NULL, null, ~
  Punctuation = 16,    // "- ", "? ", ": " with the blanks after them, ",", "[ ] { }"
  Error = 17,          // what YAML does not allow
};

// How the next line starts: in code, inside a block scalar, inside a quoted
// scalar, or where a plain value may go on.
enum class TYamlLex : std::uint8_t { Code = 0, Block = 1, Single = 2, Double = 3, Plain = 4 };
inline constexpr int kYamlMaxIndent = 1023;
inline constexpr int kYamlFlowDepthLimit = 63;
inline constexpr int kYamlKeptFlowLevels = 16;

// The state a line starts in.
struct TYamlState {
  TYamlLex lex = TYamlLex::Code;
  bool indentKnown = false;  // Block: the content's indentation is known
  int parent = 0;            // Block, Plain: the parent's indentation plus one, 0 at the top
  int indent = 0;            // Block: the content's indentation, once known
  int depth = 0;             // flow collections open, 0 to kYamlFlowDepthLimit
  std::uint16_t mappings = 0;  // the first kYamlKeptFlowLevels, a bit each, 1 for "{", the outermost lowest
  bool flowValue = false;      // in a flow collection, after an entry's ":"
  bool operator==(const TYamlState&) const = default;
};

// YAML as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page; none: the page's text colour) and its state's fields.
struct TYamlLanguage {
  using Kind = TYamlTokenKind;
  using State = TYamlState;

  // Names that start with a dot are whole file names, which have no extension.
  static constexpr TLanguageInfo kInfo{"TYAMLScanner", "yaml", "YAML", "yml yaml .clang-format",
                                       "YAML Files (*.yml;*.yaml)|*.yml;*.yaml"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "yaml-space"},
      {Kind::Comment, "Comment", "Comment", "yaml-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::Key, "Key", "Key", "yaml-key", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE)},
      // Values in the text's own colour: the keys stand out from them.
      {Kind::Plain, "Plain", "Plain", "yaml-plain"},
      {Kind::String, "String", "String", "yaml-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Escape, "Escape", "Escape", "yaml-escape", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8)},
      {Kind::BlockHeader, "BlockHeader", "Block Header", "yaml-block-header", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0)},
      // A block scalar is a string written otherwise: it looks like one.
      {Kind::BlockText, "BlockText", "Block Text", "yaml-block-text", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Anchor, "Anchor", "Anchor", "yaml-anchor", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA)},
      {Kind::Alias, "Alias", "Alias", "yaml-alias", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA), fsItalic},
      {Kind::Tag, "Tag", "Tag", "yaml-tag", RGB(0x26, 0x7F, 0x99), RGB(0x4E, 0xC9, 0xB0)},
      {Kind::DocumentMarker, "DocumentMarker", "Document Marker", "yaml-document-marker", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::Directive, "Directive", "Directive", "yaml-directive", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0)},
      {Kind::Number, "Number", "Number", "yaml-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8)},
      {Kind::Literal, "Literal", "Literal", "yaml-literal", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6), fsBold},
      // In the text's own colour, as white space is: the two share runs.
      {Kind::Punctuation, "Punctuation", "Punctuation", "yaml-punctuation"},
      // Red, bold and underlined: no other kind looks like it, and it shows
      // on a page printed without colours.
      {Kind::Error, "Error", "Error", "yaml-error", RGB(0xC8, 0x10, 0x2E), RGB(0xFF, 0x7B, 0x7B), fsBold | fsUnderline},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Key, Kind::Literal, Kind::Space, Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code", "Block", "Single", "Double", "Plain"};
  // RangeName shows a block's or a plain value's parent ("n=2", -1 at the
  // top) and a block's indentation once known ("indent=4"); and the open flow
  // collections as "[" and "{", the outermost first, with "+N" for those past
  // the kept levels, and ":" where an entry's value is due.
  static void ShowIndents(const State& state, std::string& out);
  static void ShowFlow(const State& state, std::string& out);
  static constexpr auto kStateFields =
      TRangeFields(Field(&State::lex, 0, 3).Named(kLexNames), Field(&State::indentKnown, 3, 1),
                   Field(&State::parent, 4, 10).ShownBy(&ShowIndents), Field(&State::indent, 14, 10),
                   Field(&State::depth, 24, 6).ShownBy(&ShowFlow), Field(&State::mappings, 30, kYamlKeptFlowLevels),
                   Field(&State::flowValue, 46, 1));
};

class TYAMLScanner;
extern template class TLanguageScanner<TYAMLScanner, TYamlLanguage>;

class TYAMLScanner final : public TLanguageScanner<TYAMLScanner, TYamlLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend class TLanguageScanner<TYAMLScanner, TYamlLanguage>;

  // How the line reads from pos_ on: code, a block scalar's content line
  // (its indentation to textStart_, then text), or a plain value going on
  // from textStart_.
  enum class TLineMode : std::uint8_t { Code, BlockText, PlainGoesOn };

  // The token at pos_: inside a quoted scalar its pieces come first.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ < quoteEnd_) {
      ScanQuotePiece(pos_);
    } else if (pos_ >= line_.size()) {
      tokenKind_ = TYamlTokenKind::LineEnd;
    } else if (mode_ == TLineMode::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanLineStart();
    }
  }
  void ScanLineStart();
  void ScanCode(unsigned char c);
  void ScanBlanks();
  // "- ", "? " or ": ", and the blanks after it: fewer tokens, as most
  // lines of a mapping or a list have one.
  void EmitIndicator();
  // A plain scalar from pos_; `goesOn` for the piece of one that started on a line above.
  void ScanPlain(bool goesOn, bool reserved);
  void ScanQuoted(bool doubleQuoted);
  void ScanQuotePiece(std::size_t from);
  void ScanDoubleEscape(std::size_t at);
  void ScanBlockHeader();
  void ScanProperty(TYamlTokenKind kind);
  void ScanTag();
  void Open(bool mapping);
  void Close(bool mapping);
  // The next node's first token stands at pos_.
  void StartNode() {
    if (newEntry_) {
      entryColumn_ = static_cast<int>(pos_);
      newEntry_ = false;
    }
  }
  // A blank stands at `at`, or the line ends there.
  bool BlankOrEnd(std::size_t at) const { return at >= line_.size() || line_[at] == ' ' || line_[at] == '\t'; }
  // A ":" at `at` is a mapping's value indicator.
  bool ValueColonAt(std::size_t at) const;
  // Where the closing quote of a scalar whose text starts at `from` stands, or npos.
  std::size_t ClosingQuote(std::size_t from, bool doubleQuoted) const;

  TLineMode mode_ = TLineMode::Code;
  // The end of the white space that starts the line (BlockText, PlainGoesOn).
  std::size_t textStart_ = 0;
  // The scalar that comes next is a key, not a value (after "? ").
  bool TakesKey(std::size_t end);
  // A quoted scalar read in pieces: its closing quote (or the line's end)
  // and past it. Quotes may span lines: the range state carries an open one.
  std::size_t quoteLast_ = 0;
  std::size_t quoteEnd_ = 0;
  bool quoteDouble_ = false;
  TYamlTokenKind pieceKind_ = TYamlTokenKind::String;
  // The line's own reading, from its start: still in its indentation; after
  // a block scalar's header; the indentation of the node a value belongs to
  // (-1 at the top), and where the current entry (after "- ", "? " or the
  // indentation) starts.
  bool atIndent_ = false;
  bool afterHeader_ = false;
  bool newEntry_ = false;
  bool explicitKey_ = false;
  int parent_ = -1;
  int entryColumn_ = 0;
};

}  // namespace varnel
