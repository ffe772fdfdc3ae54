// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Markdown's own reading (CommonMark 0.31 with GitHub Flavored Markdown's
// tables, task list items, strikethrough and autolinks), line by line: the
// container markers, the leaf block a line starts or goes on with, and the
// inlines of its text. What another language reads (a fenced code block
// named by its info string, an HTML block, the YAML front matter) is left to
// TMarkdownScanner, which asks InnerStart and LineLanguage.
//
// A line is read whole when it starts: its tokens are kept and handed out one
// by one. What is approximated, each lexical where CommonMark needs more:
//  - A setext heading's underline shows as a heading marker, and the text
//    above it as paragraph text: the line above was read before the underline
//    was seen, and each line is read from the state its start stored alone.
//  - A table's header row is known from the delimiter row below it: a line
//    that starts with "|" shows its pipes, others show them as text until the
//    delimiter row; the rows after it show theirs.
//  - Inlines end on their line: a code span, emphasis, a link or raw HTML
//    left open there is text. Emphasis pairs a left-flanking run with the
//    next right-flanking run of its character on the line, whole runs each (a
//    run of two or more on both sides is strong), without the rule of three.
//  - A bare [label] is text: whether it is a reference is known only from the
//    whole document's definitions.
//  - Only the innermost list item's content column is kept (a line less
//    indented is taken to be at an outer item's content), and block quotes
//    are counted, quotes outside lists, as a fenced block or HTML block inside
//    them needs; a fence longer than 63 characters is taken as 63 long.
//  - Only the innermost item's kind of marker is kept: an ordered marker
//    outdented from an item's paragraph is a next item ("2." after "1. text")
//    unless that item's marker had the other delimiter ("3." after "2) text");
//    after a bullet item's text it is taken for an item too, where CommonMark
//    goes on with the paragraph unless it starts at 1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/fence_languages.h"
#include "scan/language_scanner.h"

namespace varnel {

enum class TMarkdownTokenKind : std::uint8_t {
  LineEnd = 0,
  Space = 1,           // blanks and tabs, and a block's indentation
  Text = 2,            // a paragraph's or table row's text
  HeadingMarker = 3,   // "#" to "######", a closing run, a setext underline
  Heading = 4,         // an ATX heading's text
  QuoteMarker = 5,     // ">"
  ListMarker = 6,      // "-", "+", "*", "1.", "1)"
  TaskBox = 7,         // "[ ]", "[x]"
  ThematicBreak = 8,   // "***", "- - -"
  Fence = 9,           // a code fence's "```" or "~~~", the front matter's "---"
  FenceInfo = 10,      // the info string after an opening fence
  Code = 11,           // indented code, a fenced block no language reads
  CodeSpan = 12,       // `code`, backticks included
  Emphasis = 13,       // *text* or _text_, delimiters included
  Strong = 14,         // **text** or __text__
  Strikethrough = 15,  // ~~text~~
  LinkText = 16,       // a link's [text], an image's ![alt]
  LinkDestination = 17,
  LinkTitle = 18,      // "title", 'title' or (title)
  LinkLabel = 19,      // [label] after a link's text, or a definition's
  Autolink = 20,       // <https://...>, <a@b.c>, and a bare http(s):// address
  Html = 21,           // raw inline HTML: a tag, a comment
  Escape = 22,         // "\*"
  Entity = 23,         // "&amp;", "&#35;"
  HardBreak = 24,      // two or more blanks, or "\", at a paragraph line's end
  TablePipe = 25,      // a table's "|"
  TableDelimiter = 26, // a delimiter row's ":---:"
  Punctuation = 27,    // a link's "(" and ")", a definition's ":"
  Prompt = 28,         // a console block's "$ "
};

// What the lines go on in.
enum class TMarkdownBlock : std::uint8_t { Normal = 0, Fence = 1, Html = 2, FrontMatter = 3 };

struct TMarkdownState {
  bool started = false;  // a line has been read: front matter may open only on the first
  TMarkdownBlock block = TMarkdownBlock::Normal;
  // The language the open block's lines are read in (None: plain code).
  TFenceLanguage language = TFenceLanguage::None;
  bool tildes = false;        // the fence is "~~~"; in front matter, "+++"
  std::uint8_t fenceLength = 0;  // 3 to 63
  std::uint8_t fenceIndent = 0;  // 0 to 3
  std::uint8_t htmlEnd = 0;      // an HTML block's start condition, 1 to 7
  std::uint8_t quotes = 0;       // block quotes around the open block, 0 to 3
  std::uint8_t listIndent = 0;   // the innermost list item's content column, 0 to 31
  bool paragraph = false;        // the line above is a paragraph's
  bool table = false;            // the line above is a table's delimiter row or row
  std::uint8_t listDelimiter = 0;  // the innermost item's: 0 a bullet, 1 ".", 2 ")"
  bool operator==(const TMarkdownState&) const = default;
};

// Markdown's state fits in this many low bits, so that the state of the
// language its open block is read in fits beside it.
inline constexpr int kMarkdownStateBits = 30;

struct TMarkdownLanguage {
  using Kind = TMarkdownTokenKind;
  using State = TMarkdownState;

  static constexpr TLanguageInfo kInfo{"TMarkdownMarkupScanner", "", "Markdown", "",
                                       "Markdown Files (*.md)|*.md;*.markdown;*.mdown;*.mkd"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "md-space"},
      {Kind::Text, "Text", "Text", "md-text"},
      {Kind::HeadingMarker, "HeadingMarker", "Heading Marker", "md-heading-marker", RGB(0x80, 0x00, 0x80),
       RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::Heading, "Heading", "Heading", "md-heading", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE), fsBold},
      {Kind::QuoteMarker, "QuoteMarker", "Quote Marker", "md-quote-marker", RGB(0x00, 0x80, 0x00),
       RGB(0x6A, 0x99, 0x55), fsBold},
      {Kind::ListMarker, "ListMarker", "List Marker", "md-list-marker", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::TaskBox, "TaskBox", "Task Box", "md-task-box", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0)},
      {Kind::ThematicBreak, "ThematicBreak", "Thematic Break", "md-thematic-break", RGB(0x6B, 0x6B, 0x6B),
       RGB(0xA8, 0xA8, 0xA8)},
      {Kind::Fence, "Fence", "Fence", "md-fence", RGB(0x6B, 0x6B, 0x6B), RGB(0xA8, 0xA8, 0xA8)},
      {Kind::FenceInfo, "FenceInfo", "Fence Info", "md-fence-info", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8)},
      {Kind::Code, "Code", "Code", "md-code", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::CodeSpan, "CodeSpan", "Code Span", "md-code-span", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Emphasis, "Emphasis", "Emphasis", "md-emphasis", clNone, clNone, fsItalic},
      {Kind::Strong, "Strong", "Strong", "md-strong", clNone, clNone, fsBold},
      {Kind::Strikethrough, "Strikethrough", "Strikethrough", "md-strikethrough", RGB(0x6B, 0x6B, 0x6B),
       RGB(0xA8, 0xA8, 0xA8), fsStrikeOut},
      {Kind::LinkText, "LinkText", "Link Text", "md-link-text", RGB(0x1D, 0x6F, 0x42), RGB(0x7F, 0xD4, 0x9A)},
      {Kind::LinkDestination, "LinkDestination", "Link Destination", "md-link-destination", RGB(0x0E, 0x74, 0x90),
       RGB(0x5E, 0xD3, 0xE8), fsUnderline},
      {Kind::LinkTitle, "LinkTitle", "Link Title", "md-link-title", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::LinkLabel, "LinkLabel", "Link Label", "md-link-label", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA)},
      {Kind::Autolink, "Autolink", "Autolink", "md-autolink", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8),
       fsUnderline},
      {Kind::Html, "Html", "HTML", "md-html", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0)},
      {Kind::Escape, "Escape", "Escape", "md-escape", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61)},
      {Kind::Entity, "Entity", "Entity", "md-entity", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61)},
      {Kind::HardBreak, "HardBreak", "Hard Break", "md-hard-break", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61),
       fsUnderline},
      {Kind::TablePipe, "TablePipe", "Table Pipe", "md-table-pipe", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0)},
      {Kind::TableDelimiter, "TableDelimiter", "Table Delimiter", "md-table-delimiter", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0)},
      // In the text's own colour, as white space is: the two share runs.
      {Kind::Punctuation, "Punctuation", "Punctuation", "md-punctuation"},
      {Kind::Prompt, "Prompt", "Prompt", "md-prompt", RGB(0x6B, 0x6B, 0x6B), RGB(0xA8, 0xA8, 0xA8), fsBold},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Code, Kind::Text, Kind::HeadingMarker, Kind::Space,
                                           Kind::Punctuation};

  static constexpr std::string_view kBlockNames[] = {"", "Fence", "HtmlBlock", "FrontMatter"};
  // Unnamed on their own (ShowState names them), but named, so that a value
  // past the languages restores as None.
  static constexpr std::string_view kLanguageNames[kFenceLanguageCount] = {};
  static void ShowState(const State& state, std::string& out);
  static constexpr auto kStateFields = TRangeFields(
      Field(&State::started, 0, 1), Field(&State::block, 1, 2).Named(kBlockNames).ShownBy(&ShowState),
      Field(&State::language, 3, 4).Named(kLanguageNames), Field(&State::tildes, 7, 1), Field(&State::fenceLength, 8, 6),
      Field(&State::fenceIndent, 14, 2), Field(&State::htmlEnd, 16, 3), Field(&State::quotes, 19, 2),
      Field(&State::listIndent, 21, 5), Field(&State::paragraph, 26, 1), Field(&State::table, 27, 1),
      Field(&State::listDelimiter, 28, 2));
};

class TMarkdownMarkupScanner;
extern template class TLanguageScanner<TMarkdownMarkupScanner, TMarkdownLanguage>;

class TMarkdownMarkupScanner final : public TLanguageScanner<TMarkdownMarkupScanner, TMarkdownLanguage> {
 public:
  // Reads `line` whole, which holds no NUL (TMarkdownScanner cuts it at the
  // first); the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

  // Where this line's part in another language starts, npos for none: its
  // Markdown tokens end there, and that language reads the rest.
  std::size_t InnerStart() const { return innerStart_; }
  // The language of that part (the block's, which may have ended with it).
  TFenceLanguage LineLanguage() const { return lineLanguage_; }
  // The language of a block this line opened, whose scanner starts afresh
  // with it; None where it opened none another language reads.
  TFenceLanguage Opened() const { return opened_; }
  const TMarkdownState& State() const { return state_; }
  std::size_t TokenEnd() const { return pos_; }
  // In a console block, the command of the line above goes on (a quote or a
  // "\" left open): the next line is the command's, with no prompt.
  void SetCommandGoesOn(bool value) { commandGoesOn_ = value; }

 private:
  friend class TLanguageScanner<TMarkdownMarkupScanner, TMarkdownLanguage>;
  using Kind = TMarkdownTokenKind;

  struct TToken {
    std::uint32_t end;
    Kind kind;
  };
  // An emphasis or strikethrough whose closing run is known, open around
  // the text being read.
  struct TSpan {
    std::size_t closer;
    std::size_t closerEnd;
    Kind kind;
  };

  void Scan() {
    tokenPos_ = pos_;
    if (next_ < tokens_.size()) {
      const TToken token = tokens_[next_++];
      Emit(token.kind, token.end);
    } else {
      Emit(Kind::LineEnd, pos_);
    }
  }

  // Reads the line's tokens into tokens_, pos_ following them.
  void ReadLine();
  // A token of the kind through `end`, joined to the last one of its kind.
  void Add(Kind kind, std::size_t end) {
    if (end <= pos_) return;
    if (!tokens_.empty() && tokens_.back().kind == kind) {
      tokens_.back().end = static_cast<std::uint32_t>(end);
    } else {
      tokens_.push_back({static_cast<std::uint32_t>(end), kind});
    }
    pos_ = end;
  }
  // Blanks and tabs from `from` as a Space token; the column after them.
  std::size_t AddSpace(std::size_t from);
  std::size_t Columns(std::size_t from, std::size_t to) const;

  // Each returns false where the block's container ended before the line:
  // the block is closed, and the line is read as the start of another.
  bool ReadFenceLine();
  bool ReadHtmlLine();
  void ReadFrontMatterLine();
  // The container markers the open block's lines carry; false where a line
  // lacks them.
  bool ReadContainers(std::size_t& from);
  void CloseBlock();
  void ReadBlockLine();
  // The leaf a line starts at `from` (after its containers), `indent`
  // columns in from the innermost list item's content.
  void ReadLeaf(std::size_t from, int indent);
  bool ReadAtxHeading(std::size_t from);
  bool ReadFenceOpening(std::size_t from, int indent);
  bool ReadHtmlOpening(std::size_t from);
  bool ReadDefinition(std::size_t from);
  bool ReadDelimiterRow(std::size_t from);
  bool IsThematicBreak(std::size_t from) const;
  bool IsSetextUnderline(std::size_t from) const;
  void ReadParagraph(std::size_t from);

  // The inlines of [from, to), text in `base` (Text, Heading, LinkText).
  void ReadInlines(std::size_t from, std::size_t to, Kind base);
  std::size_t CodeSpanEnd(std::size_t from, std::size_t to, std::size_t run);
  // Emphasis opening with the run [i, run): false where it opens none.
  bool OpenEmphasis(std::size_t i, std::size_t run, std::size_t to);
  std::size_t LinkEnd(std::size_t open, std::size_t to);
  // What follows a link text's "]": "(destination title)" or "[label]".
  struct TLinkTail {
    bool label = false;
    std::size_t dest = 0;
    std::size_t destEnd = 0;
    std::size_t title = 0;
    std::size_t titleEnd = 0;
    std::size_t end = 0;  // after its ")" or "]"
  };
  bool FindLinkTail(std::size_t close, std::size_t to, TLinkTail& tail) const;
  // Its tokens, from just after the "]".
  void AddLinkTail(const TLinkTail& tail);
  std::size_t AngleEnd(std::size_t from, std::size_t to, Kind& kind) const;
  std::size_t EntityEnd(std::size_t from, std::size_t to) const;
  bool ReadBareAutolink(std::size_t colon, std::size_t to, Kind text, std::size_t& end);
  // Text's kind: the innermost span's of the part being read, else `base`.
  Kind TextKind(Kind base) const { return spans_.size() > spanFloor_ ? spans_.back().kind : base; }

  std::vector<TToken> tokens_;
  std::size_t next_ = 0;
  std::vector<TSpan> spans_;
  std::size_t spanFloor_ = 0;  // the spans of the parts that hold the one being read
  // The part of the line whose inlines are read, and its brackets' pairs,
  // found when the first "[" asks.
  std::size_t partFrom_ = 0;
  std::size_t partTo_ = 0;
  bool bracketsFound_ = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> brackets_;
  std::vector<std::uint32_t> openBrackets_;
  // Searches that found nothing on this line, so that a line of openers
  // reads in linear time: each run length of backticks and each emphasis
  // character from a place on (npos: none yet).
  std::size_t noTicksFrom_[8] = {};
  std::size_t noTicksLimit_[8] = {};
  std::size_t noCloserFrom_[3] = {};
  std::size_t noCloserLimit_[3] = {};
  bool pipes_ = false;      // "|" is a table's on this line
  std::size_t quoted_ = 0;  // where the line's block quote markers end
  std::uint8_t keptListIndent_ = 0;  // the list content column the line started with
  bool outdented_ = false;           // the line stands left of that column
  std::uint8_t keptListDelimiter_ = 0;
  std::size_t innerStart_ = std::string_view::npos;
  TFenceLanguage lineLanguage_ = TFenceLanguage::None;
  TFenceLanguage opened_ = TFenceLanguage::None;
  bool commandGoesOn_ = false;
};

}  // namespace varnel
