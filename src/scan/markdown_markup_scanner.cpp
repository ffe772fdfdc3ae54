// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/markdown_markup_scanner.h"

#include <algorithm>
#include <cstring>

#include "scan/byte_classes.h"

namespace varnel {

// The base template's out-of-line members are compiled here, once, for this scanner and its
// language.
template class TLanguageScanner<TMarkdownMarkupScanner, TMarkdownLanguage>;

namespace {

using byte_class::EqualsIgnoringCase;
using byte_class::IsDigit;
using Kind = TMarkdownTokenKind;

// The "not found" result that the search helpers below return and that innerStart_ starts each
// line with.
constexpr std::size_t kNone = std::string_view::npos;
// A fence's length is kept capped at this, and a closing run is capped the same way. An opener of
// 70 backticks is kept as 63, so a closer of 64 still closes it: min(64, 63) >= 63.
constexpr int kMaxFence = 63;
// A list item's content column is clamped to this where it is stored.
constexpr int kMaxListIndent = 31;
// The quote markers counted on a fence's or HTML block's opening line are capped at this before
// they are kept in the state.
constexpr int kMaxQuotes = 3;
// No more emphasis spans than this stay open at once; past it, OpenEmphasis refuses and the run
// stays text.
constexpr std::size_t kMaxSpans = 8;

// Only space and tab count as blanks here; other white space bytes are read as content.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
// The four ranges together are the 32 printable ASCII bytes that are neither letters, digits nor
// space.
constexpr bool IsAsciiPunctuation(unsigned char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
// This is ASCII only: a byte of 0x80 or above is neither letter nor digit, nor punctuation or
// flank space, for flanking and entity names.
constexpr bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// White space for flanking: the line's ends count as white space.
constexpr bool IsFlankSpace(unsigned char c) { return c == 0 || c == ' ' || c == '\t'; }

// The bytes a text run stops at, to look at them.
constexpr std::array<bool, 256> kInlineStops = [] {
  std::array<bool, 256> table{};
  // Each byte listed here can start an inline construct that ReadInlines switches on. ':' is there
  // for bare http(s) links and '|' for table pipes. Any other byte continues a text run.
  for (const char c : std::string_view("\\`*_~[]!<&|:")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The bytes the pass that pairs a part's brackets looks at.
constexpr std::array<bool, 256> kBracketStops = [] {
  std::array<bool, 256> table{};
  // Bracket pairing only needs escapes, code spans (whose brackets must not pair) and the brackets
  // themselves.
  for (const char c : std::string_view("\\`[]")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The tag names of an HTML block's sixth start condition.
constexpr std::string_view kBlockTags[] = {
    "address",  "article", "aside",    "base",     "basefont", "blockquote", "body",     "caption",  "center",
    "col",      "colgroup", "dd",      "details",  "dialog",   "dir",        "div",      "dl",       "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",     "frame",      "frameset", "h1",       "h2",
    "h3",       "h4",      "h5",       "h6",       "head",     "header",     "hr",       "html",     "iframe",
    "legend",   "li",      "link",     "main",     "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",  "p",        "param",    "search",   "section",    "summary",  "table",    "tbody",
    "td",       "tfoot",   "th",       "thead",    "title",    "tr",         "track",    "ul",
};

// A plain search that tries each start position in turn. A needle longer than the text is refused
// at once.
bool ContainsIgnoringCase(std::string_view text, std::string_view lower) {
  if (lower.size() > text.size()) return false;
  for (std::size_t i = 0; i + lower.size() <= text.size(); ++i) {
    if (EqualsIgnoringCase(text.substr(i, lower.size()), lower)) return true;
  }
  return false;
}

// Whether an HTML block of the start `condition` ends on a line whose part
// `text` it holds; on the `opening` line, past the opener itself. Conditions
// 6 and 7 end at a blank line instead.
bool HtmlBlockEnds(int condition, std::string_view text, bool opening) {
  // Conditions 6 and 7 fall to the default and never end here. ReadHtmlLine ends them at a blank
  // line instead.
  switch (condition) {
    case 1:
      // Any of the four closers ends a condition-1 block, whichever tag opened it, so a "<pre>"
      // block also ends at "</script>".
      return ContainsIgnoringCase(text, "</script>") || ContainsIgnoringCase(text, "</pre>") ||
             ContainsIgnoringCase(text, "</style>") || ContainsIgnoringCase(text, "</textarea>");
    // On the opening line the search starts past "<!--", so the opener's dashes cannot count.
    // "<!-- a -->" ends on its own line, while "<!-->" leaves the block open.
    case 2: return text.find("-->", opening ? 4 : 0) != kNone;
    // Likewise, "<?>" on its opening line does not end the block, because the search starts past
    // "<?".
    case 3: return text.find("?>", opening ? 2 : 0) != kNone;
    // The search here starts at 0 even on the opening line, so "<!DOCTYPE html>" opens and ends
    // its block on one line.
    case 4: return text.find('>') != kNone;
    // On the opening line the search skips the nine bytes of "<![CDATA[" itself.
    case 5: return text.find("]]>", opening ? 9 : 0) != kNone;
    default: return false;
  }
}

}  // namespace

// Writes the block with its fence or condition, then the language (only inside a block), then the
// container and paragraph flags, all separated by single blanks.
void TMarkdownLanguage::ShowState(const State& state, std::string& out) {
  static constexpr std::string_view kLanguages[] = {"",    "html", "css", "javascript", "jsx", "typescript",
                                                     "tsx", "json", "xml", "yaml", "shell", "console"};
  switch (state.block) {
    case TMarkdownBlock::Normal: break;
    case TMarkdownBlock::Fence:
      out += "Fence ";
      // The fence is drawn with its kept length, so a three-backtick fence shows as "Fence ```".
      out.append(state.fenceLength, state.tildes ? '~' : '`');
      break;
    case TMarkdownBlock::Html: out += "HtmlBlock" + std::to_string(state.htmlEnd); break;
    // The tildes flag is reused for front matter: set means a "+++" opener, clear means "---".
    case TMarkdownBlock::FrontMatter: out += state.tildes ? "FrontMatter +++" : "FrontMatter ---"; break;
  }
  const auto language = static_cast<std::size_t>(state.language);
  // A value past the table of names shows as "language" and its number rather than reading out of
  // bounds.
  if (state.block != TMarkdownBlock::Normal && language != 0) {
    out += ' ';
    out += language < std::size(kLanguages) ? kLanguages[language] : "language" + std::to_string(language);
  }
  // A blank is put only before words after the first, so the result never starts with one.
  const auto add = [&](std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  if (state.quotes) add("quotes" + std::to_string(state.quotes));
  if (state.listIndent) add("list" + std::to_string(state.listIndent));
  if (state.paragraph) add("Paragraph");
  if (state.table) add("Table");
  // A state that has read no line yet shows "Start", since front matter is looked for only on the
  // first line.
  if (!state.started) add("Start");
}

// Counts columns with tab stops every 4 columns, counting from column 0 at `from`. For " \tx" read
// from 0 to 2, the space gives 1 and the tab gives 1 + 4 - 1 = 4.
std::size_t TMarkdownMarkupScanner::Columns(std::size_t from, std::size_t to) const {
  std::size_t column = 0;
  for (std::size_t i = from; i < to; ++i) column = line_[i] == '\t' ? column + 4 - column % 4 : column + 1;
  return column;
}

// The Space token may be empty when no blank follows. The returned end is where the next token
// starts.
std::size_t TMarkdownMarkupScanner::AddSpace(std::size_t from) {
  std::size_t i = from;
  while (i < line_.size() && IsBlank(At(i))) ++i;
  Add(Kind::Space, i);
  return i;
}

// Reads the whole line's structure into tokens_ first, then scans from the start. The per-line
// members are reset before ReadLine, because it reads and sets them.
void TMarkdownMarkupScanner::StartLine(std::string_view line, int) {
  line_ = line;
  pos_ = 0;
  tokenPos_ = 0;
  tokens_.clear();
  next_ = 0;
  innerStart_ = kNone;
  lineLanguage_ = TFenceLanguage::None;
  opened_ = TFenceLanguage::None;
  ReadLine();
  // ReadLine may leave pos_ anywhere; for example, ReadBareAutolink sets it. Tokens are then
  // handed out from the line's start.
  pos_ = 0;
  Scan();
}

void TMarkdownMarkupScanner::ReadLine() {
  // Taken before `started` is set, so only the document's very first line can open front matter.
  const bool first = !state_.started;
  state_.started = true;
  switch (state_.block) {
    case TMarkdownBlock::Fence:
      // A false result means the block ended without taking this line. The line is then read again
      // below as an ordinary one, from a cleared token list.
      if (ReadFenceLine()) return;
      break;
    case TMarkdownBlock::Html:
      if (ReadHtmlLine()) return;
      break;
    case TMarkdownBlock::FrontMatter: ReadFrontMatterLine(); return;
    case TMarkdownBlock::Normal: break;
  }
  // Front matter must be exactly "---" or "+++", with trailing blanks only. A leading blank or any
  // other text makes it an ordinary line.
  if (first) {
    std::string_view marker = line_;
    while (!marker.empty() && IsBlank(static_cast<unsigned char>(marker.back()))) marker.remove_suffix(1);
    if (marker == "---" || marker == "+++") {
      Add(Kind::Fence, 3);
      AddSpace(3);
      state_.block = TMarkdownBlock::FrontMatter;
      state_.tildes = marker[0] == '+';
      // TOML's front matter is shown as plain code.
      state_.language = state_.tildes ? TFenceLanguage::None : TFenceLanguage::Yaml;
      // opened_ records the language of a block opened on this line, apart from state_.language,
      // which later lines carry.
      opened_ = state_.language;
      return;
    }
  }
  ReadBlockLine();
}

// Only the block and its flags are dropped. The list indent and fence fields stay as they are.
void TMarkdownMarkupScanner::CloseBlock() {
  state_.block = TMarkdownBlock::Normal;
  state_.language = TFenceLanguage::None;
  state_.quotes = 0;
  state_.paragraph = false;
  state_.table = false;
}

// Re-reads, on a line inside a fence or HTML block, the containers that the block opened in: one
// ">" for each kept quote, then the list item's indent. It returns false as soon as one is
// missing, which ends the block.
bool TMarkdownMarkupScanner::ReadContainers(std::size_t& from) {
  std::size_t i = 0;
  for (int quote = 0; quote < state_.quotes; ++quote) {
    std::size_t j = i;
    while (j < line_.size() && j - i < 3 && At(j) == ' ') ++j;
    if (At(j) != '>') return false;
    Add(Kind::Space, j);
    Add(Kind::QuoteMarker, j + 1);
    i = j + 1;
    // One blank after ">" belongs to the marker, not to the content.
    if (IsBlank(At(i))) Add(Kind::Space, ++i);
  }
  if (state_.listIndent) {
    std::size_t j = i;
    while (j < line_.size() && IsBlank(At(j)) && Columns(i, j) < state_.listIndent) ++j;
    // A line that ends before reaching the indent, such as an empty or all-blank line, still goes
    // on in the block.
    if (j < line_.size() && Columns(i, j) < state_.listIndent) return false;
    Add(Kind::Space, j);
    i = j;
  }
  from = i;
  return true;
}

bool TMarkdownMarkupScanner::ReadFenceLine() {
  std::size_t i = 0;
  // Clearing tokens_ and pos_ lets ReadLine read the same line afresh as a normal block line.
  if (!ReadContainers(i)) {
    tokens_.clear();
    pos_ = 0;
    CloseBlock();
    return false;
  }
  // A closing fence: the same character, at least as long, up to three blanks in.
  std::size_t j = i;
  while (j < line_.size() && j - i < 3 && At(j) == ' ') ++j;
  const char fence = state_.tildes ? '~' : '`';
  std::size_t run = j;
  while (run < line_.size() && line_[run] == fence) ++run;
  // The closer must be at least 3 long and at least the opener's kept length, and it must use the
  // opener's character: a "~~~" run does not close a backtick fence.
  if (run - j >= 3 && static_cast<int>(std::min<std::size_t>(run - j, kMaxFence)) >= state_.fenceLength) {
    std::size_t end = run;
    while (end < line_.size() && IsBlank(At(end))) ++end;
    // Only blanks may follow a closing fence; "```x" inside a fence is content.
    if (end == line_.size()) {
      Add(Kind::Space, j);
      Add(Kind::Fence, run);
      Add(Kind::Space, end);
      CloseBlock();
      return true;
    }
  }
  // With no known language, the rest of the line is one Code token.
  if (state_.language == TFenceLanguage::None) {
    Add(Kind::Code, line_.size());
    return true;
  }
  // The prompt test is skipped while commandGoesOn_ is set, so such a line goes straight to the
  // inner language.
  if (state_.language == TFenceLanguage::Console && !commandGoesOn_) {
    // A command after its "$ " prompt; any other line is its output.
    std::size_t prompt = i;
    while (prompt < line_.size() && IsBlank(At(prompt))) ++prompt;
    // A prompt is "$" followed by a blank or by the line's end. "$x" and text without "$" are
    // output, shown as Code.
    if (At(prompt) != '$' || (prompt + 1 < line_.size() && !IsBlank(At(prompt + 1)))) {
      Add(Kind::Code, line_.size());
      return true;
    }
    Add(Kind::Space, prompt);
    // The Prompt token covers "$" and the one blank after it, or "$" alone at the line's end.
    Add(Kind::Prompt, std::min(prompt + 2, line_.size()));
    // The inner language starts where the prompt token ended.
    i = pos_;
  }
  // These record that the line from innerStart_ on belongs to the block's language.
  lineLanguage_ = state_.language;
  innerStart_ = i;
  return true;
}

bool TMarkdownMarkupScanner::ReadHtmlLine() {
  std::size_t i = 0;
  const bool contained = ReadContainers(i);
  std::size_t first = i;
  while (first < line_.size() && IsBlank(At(first))) ++first;
  // Conditions 6 and 7 end at a blank line, which is no part of the block.
  if (!contained || (state_.htmlEnd >= 6 && first == line_.size())) {
    tokens_.clear();
    pos_ = 0;
    CloseBlock();
    return false;
  }
  lineLanguage_ = TFenceLanguage::Html;
  innerStart_ = i;
  // The line holding the end marker is still part of the block. CloseBlock only changes how the
  // next line is read.
  if (HtmlBlockEnds(state_.htmlEnd, line_.substr(i), false)) CloseBlock();
  return true;
}

void TMarkdownMarkupScanner::ReadFrontMatterLine() {
  std::string_view marker = line_;
  while (!marker.empty() && IsBlank(static_cast<unsigned char>(marker.back()))) marker.remove_suffix(1);
  // The ternary binds first: "+++" closes TOML front matter, while "---" or "..." close YAML.
  // Containers are not read here.
  if (state_.tildes ? marker == "+++" : marker == "---" || marker == "...") {
    Add(Kind::Fence, 3);
    AddSpace(3);
    CloseBlock();
    return;
  }
  // The "+++" kind keeps language None, so its lines are plain Code.
  if (state_.language == TFenceLanguage::None) {
    Add(Kind::Code, line_.size());
    return;
  }
  lineLanguage_ = state_.language;
  // Front matter has no containers, so its language starts at column 0.
  innerStart_ = 0;
}

void TMarkdownMarkupScanner::ReadBlockLine() {
  std::size_t i = 0;
  // Block quote markers, each up to three blanks in.
  for (;;) {
    std::size_t j = i;
    while (j < line_.size() && j - i < 3 && At(j) == ' ') ++j;
    if (At(j) != '>') break;
    Add(Kind::Space, j);
    Add(Kind::QuoteMarker, j + 1);
    i = j + 1;
    if (IsBlank(At(i))) Add(Kind::Space, ++i);
  }
  // quoted_ is where the content after the quote markers starts. List marker columns are measured
  // from it.
  quoted_ = i;
  std::size_t first = i;
  while (first < line_.size() && IsBlank(At(first))) ++first;
  // A blank line ends the paragraph and the table but keeps listIndent, so an item's content may
  // go on after it.
  if (first == line_.size()) {
    Add(Kind::Space, first);
    state_.paragraph = false;
    state_.table = false;
    return;
  }
  const auto indent = static_cast<int>(Columns(i, first));
  // Less indented than the innermost item's content: the item is over, and
  // the line is taken to stand at an outer item's content (or none's, at 0),
  // unless it goes on with the item's paragraph lazily (ReadParagraph).
  keptListIndent_ = state_.listIndent;
  // With listIndent 2, a line "x" has indent 0 and is outdented, so listIndent becomes 0. The kept
  // copy lets ReadParagraph restore it when the line is a lazy continuation.
  outdented_ = indent < state_.listIndent;
  keptListDelimiter_ = state_.listDelimiter;
  if (outdented_) state_.listIndent = static_cast<std::uint8_t>(indent);
  Add(Kind::Space, first);
  // The leaf sees only the indent past the item's content column. With listIndent 2 and indent 6,
  // it gets 4, which makes indented code.
  ReadLeaf(first, indent - state_.listIndent);
}

void TMarkdownMarkupScanner::ReadLeaf(std::size_t from, int indent) {
  // Four or more columns make indented code, unless a paragraph is open: indented code cannot
  // interrupt one, so the line goes on as paragraph text.
  if (indent >= 4) {
    if (state_.paragraph) {
      ReadParagraph(from);
    } else {
      Add(Kind::Code, line_.size());
    }
    return;
  }
  const unsigned char c = At(from);
  // A delimiter row is looked for only right under a paragraph line, which becomes the table's
  // header, and not inside a table already.
  if (state_.paragraph && !state_.table && ReadDelimiterRow(from)) return;
  // This runs before the thematic break test, so "---" under paragraph text underlines a heading
  // rather than breaking.
  if (state_.paragraph && !state_.table && IsSetextUnderline(from)) {
    std::size_t end = line_.size();
    while (IsBlank(At(end - 1))) --end;
    Add(Kind::HeadingMarker, end);
    AddSpace(end);
    state_.paragraph = false;
    return;
  }
  // The break test runs before list markers, so "- - -" is a break, not an empty item.
  if ((c == '*' || c == '-' || c == '_') && IsThematicBreak(from)) {
    Add(Kind::ThematicBreak, line_.size());
    state_.paragraph = false;
    state_.table = false;
    return;
  }
  // A list item's marker, then its content as a line of its own.
  std::size_t marker = from;
  bool ordered = false;
  if (c == '-' || c == '+' || c == '*') {
    marker = from + 1;
  } else if (IsDigit(c)) {
    // An ordered marker takes at most nine digits, then "." or ")".
    std::size_t digits = from;
    while (IsDigit(At(digits)) && digits - from < 9) ++digits;
    if (At(digits) == '.' || At(digits) == ')') {
      marker = digits + 1;
      ordered = true;
    }
  }
  // A marker must be followed by a blank or by the line's end; "-x" and "1.x" are text.
  if (marker > from && (marker == line_.size() || IsBlank(At(marker)))) {
    std::size_t content = marker;
    while (content < line_.size() && IsBlank(At(content))) ++content;
    const bool empty = content == line_.size();
    // In a paragraph, only a non-empty item starting at 1 (or a bullet) interrupts
    // it; an item's text does not hold back the list's next item.
    const std::uint8_t delimiter = !ordered ? 0 : line_[marker - 1] == '.' ? 1 : 2;
    // An ordered item on an outdented line, with the same delimiter as the list (or after a list
    // kept with 0), counts as the list's next item, even in a paragraph.
    const bool next = ordered && outdented_ && (keptListDelimiter_ == 0 || keptListDelimiter_ == delimiter);
    // In a paragraph, "1. x" interrupts, but "2. x" and "10. x" do not (marker - from is 3 for
    // "10."). "1." with nothing after it does not interrupt either.
    const bool interrupts = (!empty && (!ordered || (marker - from == 2 && c == '1'))) || next;
    if (!state_.paragraph || interrupts || state_.table) {
      Add(Kind::ListMarker, marker);
      const std::size_t markerColumn = Columns(quoted_, marker);
      std::size_t width = Columns(marker, content);
      // Content more than 4 columns past the marker, or no content, counts as one column. So "- x"
      // gives 1 + 1 = 2, and "-      x" gives 2 as well.
      if (empty || width > 4) width = 1;
      state_.listIndent = static_cast<std::uint8_t>(std::min<std::size_t>(markerColumn + width, kMaxListIndent));
      state_.listDelimiter = delimiter;
      state_.paragraph = false;
      state_.table = false;
      if (empty) {
        Add(Kind::Space, content);
        return;
      }
      Add(Kind::Space, content);
      // A task box right after the marker of an item.
      if (At(content) == '[' && (At(content + 1) == ' ' || At(content + 1) == 'x' || At(content + 1) == 'X') &&
          At(content + 2) == ']' && (content + 3 == line_.size() || IsBlank(At(content + 3)))) {
        Add(Kind::TaskBox, content + 3);
        content = AddSpace(content + 3);
        if (content == line_.size()) return;
      }
      // The content is read as a leaf of its own at indent 0. An item may therefore start with a
      // heading, a fence, a quote or another list marker.
      ReadLeaf(content, 0);
      return;
    }
  }
  if (c == '#' && ReadAtxHeading(from)) return;
  if ((c == '`' || c == '~') && ReadFenceOpening(from, indent)) return;
  if (c == '<' && ReadHtmlOpening(from)) return;
  if (c == '>') {
    // A quote opened inside a list item's content.
    Add(Kind::QuoteMarker, from + 1);
    std::size_t next = AddSpace(from + 1);
    if (next == line_.size()) {
      state_.paragraph = false;
      return;
    }
    ReadLeaf(next, 0);
    return;
  }
  // A link reference definition cannot interrupt a paragraph.
  if (c == '[' && !state_.paragraph && ReadDefinition(from)) return;
  ReadParagraph(from);
}

bool TMarkdownMarkupScanner::IsThematicBreak(std::size_t from) const {
  // Only the first byte's mark counts. "- - -" and "***" pass, while "-*-" fails, as do runs of
  // fewer than 3 marks.
  const char mark = line_[from];
  int count = 0;
  for (std::size_t i = from; i < line_.size(); ++i) {
    if (line_[i] == mark) {
      ++count;
    } else if (!IsBlank(At(i))) {
      return false;
    }
  }
  return count >= 3;
}

bool TMarkdownMarkupScanner::IsSetextUnderline(std::size_t from) const {
  // The underline is a single run of "=" or "-" followed only by blanks; "= =" is not one.
  const char mark = line_[from];
  if (mark != '=' && mark != '-') return false;
  std::size_t i = from;
  while (i < line_.size() && line_[i] == mark) ++i;
  while (i < line_.size() && IsBlank(At(i))) ++i;
  return i == line_.size();
}

bool TMarkdownMarkupScanner::ReadAtxHeading(std::size_t from) {
  std::size_t i = from;
  while (i < line_.size() && line_[i] == '#') ++i;
  // A heading takes 1 to 6 "#" followed by a blank or the line's end. "#x" and "#######" fall
  // through to other readings.
  if (i - from > 6 || (i < line_.size() && !IsBlank(At(i)))) return false;
  Add(Kind::HeadingMarker, i);
  std::size_t content = AddSpace(i);
  // A closing run of "#" after a blank, with only blanks after it.
  std::size_t end = line_.size();
  while (end > content && IsBlank(At(end - 1))) --end;
  std::size_t closing = end;
  while (closing > content && line_[closing - 1] == '#') --closing;
  // A closing run counts only after a blank. In "# foo#" the "#" stays text, while "# foo ##"
  // gives closing 6 and text through 5.
  if (closing < end && closing > content && !IsBlank(At(closing - 1))) closing = end;
  std::size_t textEnd = closing;
  while (textEnd > content && IsBlank(At(textEnd - 1))) --textEnd;
  ReadInlines(content, textEnd, Kind::Heading);
  // The Space token runs from the text's end to the closing run, which may be empty.
  Add(Kind::Space, closing);
  Add(Kind::HeadingMarker, end);
  AddSpace(end);
  state_.paragraph = false;
  state_.table = false;
  return true;
}

bool TMarkdownMarkupScanner::ReadFenceOpening(std::size_t from, int indent) {
  const char fence = line_[from];
  std::size_t run = from;
  while (run < line_.size() && line_[run] == fence) ++run;
  if (run - from < 3) return false;
  const std::string_view info = line_.substr(run);
  // A backtick fence's info string may not hold a backtick, so "```a`b" is not a fence. A tilde
  // fence has no such limit.
  if (fence == '`' && info.find('`') != kNone) return false;
  Add(Kind::Fence, run);
  std::size_t start = AddSpace(run);
  std::size_t end = line_.size();
  while (end > start && IsBlank(At(end - 1))) --end;
  // The info string is trimmed at both ends; its text chooses the block's language below.
  Add(Kind::FenceInfo, end);
  AddSpace(end);
  state_.block = TMarkdownBlock::Fence;
  state_.tildes = fence == '~';
  state_.fenceLength = static_cast<std::uint8_t>(std::min<std::size_t>(run - from, kMaxFence));
  state_.fenceIndent = static_cast<std::uint8_t>(std::clamp(indent, 0, 3));
  state_.language = FenceLanguageOf(line_.substr(start, end - start));
  state_.paragraph = false;
  state_.table = false;
  // The quotes this line opened, so that the block's lines carry them.
  int quotes = 0;
  for (const TToken& token : tokens_) quotes += token.kind == Kind::QuoteMarker ? 1 : 0;
  state_.quotes = static_cast<std::uint8_t>(std::min(quotes, kMaxQuotes));
  opened_ = state_.language;
  return true;
}

bool TMarkdownMarkupScanner::ReadHtmlOpening(std::size_t from) {
  const std::string_view rest = line_.substr(from);
  int condition = 0;
  // Matches a lower-case name at `at` followed by the end, a blank, ">" or "/>". "<pre>" matches,
  // but "<prefix>" does not.
  const auto named = [&](std::size_t at, std::string_view lower) {
    if (!EqualsIgnoringCase(rest.substr(at, lower.size()), lower)) return false;
    const unsigned char after = at + lower.size() < rest.size() ? static_cast<unsigned char>(rest[at + lower.size()]) : 0;
    return after == 0 || after == ' ' || after == '\t' || after == '>' ||
           (after == '/' && at + lower.size() + 1 < rest.size() && rest[at + lower.size() + 1] == '>');
  };
  // Condition 1 looks only at an opening tag: "</pre>" does not start it.
  for (const std::string_view tag : {"script", "pre", "style", "textarea"}) {
    if (named(1, tag)) condition = 1;
  }
  if (!condition && rest.starts_with("<!--")) condition = 2;
  if (!condition && rest.starts_with("<?")) condition = 3;
  if (!condition && rest.starts_with("<![CDATA[")) condition = 5;
  // "<!" followed by a letter is a declaration, such as a doctype.
  if (!condition && rest.size() > 2 && rest[1] == '!' && IsLetter(static_cast<unsigned char>(rest[2]))) condition = 4;
  if (!condition) {
    // Block tag names open condition 6 in either their opening or their closing form.
    const std::size_t at = rest.size() > 1 && rest[1] == '/' ? 2 : 1;
    for (const std::string_view tag : kBlockTags) {
      if (named(at, tag)) {
        condition = 6;
        break;
      }
    }
  }
  // Condition 7 cannot interrupt a paragraph. Its tag must be a whole tag on its own, with only
  // blanks after it.
  if (!condition && !state_.paragraph) {
    // A whole open or closing tag alone on its line.
    std::size_t i = rest.size() > 1 && rest[1] == '/' ? 2 : 1;
    if (IsLetter(static_cast<unsigned char>(i < rest.size() ? rest[i] : 0))) {
      Kind kind = Kind::Html;
      const std::size_t end = AngleEnd(from, line_.size(), kind);
      // A span that AngleEnd reads as an autolink does not make an HTML block.
      if (end != kNone && kind == Kind::Html) {
        std::size_t after = end;
        while (after < line_.size() && IsBlank(At(after))) ++after;
        if (after == line_.size()) condition = 7;
      }
    }
  }
  if (!condition) return false;
  state_.block = TMarkdownBlock::Html;
  state_.htmlEnd = static_cast<std::uint8_t>(condition);
  state_.language = TFenceLanguage::Html;
  state_.paragraph = false;
  state_.table = false;
  int quotes = 0;
  for (const TToken& token : tokens_) quotes += token.kind == Kind::QuoteMarker ? 1 : 0;
  state_.quotes = static_cast<std::uint8_t>(std::min(quotes, kMaxQuotes));
  opened_ = TFenceLanguage::Html;
  // The opening line is the block's first: the rest of it is HTML.
  lineLanguage_ = TFenceLanguage::Html;
  innerStart_ = from;
  // The opening line can end its own block, as "<!-- a -->" does, so the next line is read
  // normally.
  if (HtmlBlockEnds(condition, rest, true)) CloseBlock();
  return true;
}

bool TMarkdownMarkupScanner::ReadDefinition(std::size_t from) {
  // [label]: destination "title", on one line.
  std::size_t close = from + 1;
  // The label may not hold "[". A backslash skips the byte after it, so "\]" does not close the
  // label.
  while (close < line_.size() && line_[close] != ']') {
    if (line_[close] == '[') return false;
    close += line_[close] == '\\' ? std::size_t{2} : std::size_t{1};
  }
  // The label must not be empty, and "]" must be followed straight away by ":".
  if (close >= line_.size() || close == from + 1 || At(close + 1) != ':') return false;
  std::size_t dest = close + 2;
  while (dest < line_.size() && IsBlank(At(dest))) ++dest;
  if (dest == line_.size()) return false;
  std::size_t destEnd = dest;
  // An angle destination runs to the first ">"; otherwise the destination runs to a blank.
  if (line_[dest] == '<') {
    destEnd = line_.find('>', dest);
    if (destEnd == kNone) return false;
    ++destEnd;
  } else {
    while (destEnd < line_.size() && !IsBlank(At(destEnd))) ++destEnd;
  }
  std::size_t title = destEnd;
  while (title < line_.size() && IsBlank(At(title))) ++title;
  std::size_t titleEnd = title;
  if (title < line_.size()) {
    // A title must be separated from the destination by a blank. It is delimited by quotes or
    // parentheses, and only blanks may follow it.
    if (title == destEnd) return false;
    const char open = line_[title];
    const char shut = open == '(' ? ')' : open;
    if (open != '"' && open != '\'' && open != '(') return false;
    titleEnd = line_.find(shut, title + 1);
    if (titleEnd == kNone) return false;
    ++titleEnd;
    for (std::size_t i = titleEnd; i < line_.size(); ++i) {
      if (!IsBlank(At(i))) return false;
    }
  }
  // The label token covers "[label]", and the Punctuation token covers the ":".
  Add(Kind::LinkLabel, close + 1);
  Add(Kind::Punctuation, close + 2);
  Add(Kind::Space, dest);
  Add(Kind::LinkDestination, destEnd);
  Add(Kind::Space, title);
  Add(Kind::LinkTitle, titleEnd);
  AddSpace(titleEnd);
  state_.paragraph = false;
  return true;
}

bool TMarkdownMarkupScanner::ReadDelimiterRow(std::size_t from) {
  bool pipe = false;
  bool dash = false;
  // The first pass only checks the row. It must hold nothing but "|", "-", ":" and blanks, with at
  // least one pipe and one dash, so "---" alone is left to the other readers.
  for (std::size_t i = from; i < line_.size(); ++i) {
    const char c = line_[i];
    if (c == '|') {
      pipe = true;
    } else if (c == '-') {
      dash = true;
    } else if (c != ':' && !IsBlank(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  if (!pipe || !dash) return false;
  for (std::size_t i = from; i < line_.size();) {
    std::size_t j = i + 1;
    const char c = line_[i];
    if (c == '|') {
      Add(Kind::TablePipe, j);
    } else if (IsBlank(static_cast<unsigned char>(c))) {
      while (j < line_.size() && IsBlank(At(j))) ++j;
      Add(Kind::Space, j);
    } else {
      while (j < line_.size() && (line_[j] == '-' || line_[j] == ':')) ++j;
      Add(Kind::TableDelimiter, j);
    }
    i = j;
  }
  state_.paragraph = false;
  // Later lines are read as rows while table is set; they add pipes but never open a paragraph.
  state_.table = true;
  return true;
}

void TMarkdownMarkupScanner::ReadParagraph(std::size_t from) {
  // A paragraph line that ReadBlockLine outdented goes on lazily with the item's paragraph, so the
  // item's content column comes back.
  if (state_.paragraph) state_.listIndent = keptListIndent_;
  // Pipes are split out in a table, or on a line that starts with "|".
  pipes_ = state_.table || At(from) == '|';
  std::size_t end = line_.size();
  while (end > from && IsBlank(At(end - 1))) --end;
  // A hard break needs at least two trailing blanks, the first a space. Table rows never take one.
  const bool lastIsBreak = !state_.table && line_.size() - end >= 2 && At(end) == ' ';
  ReadInlines(from, end, Kind::Text);
  if (lastIsBreak) {
    Add(Kind::HardBreak, line_.size());
  } else {
    AddSpace(end);
  }
  if (!state_.table) state_.paragraph = true;
  pipes_ = false;
}

// The inlines: text runs up to a byte that may start something else.
void TMarkdownMarkupScanner::ReadInlines(std::size_t from, std::size_t to, Kind base) {
  // spans_ is shared with the nested call for a link's text. Each call only closes spans it pushed
  // itself, and on return it drops them and restores the outer floor.
  const std::size_t outerSpans = spans_.size();
  const std::size_t outerFloor = spanFloor_;
  spanFloor_ = outerSpans;
  std::size_t i = from;
  // The caches of failed searches and of bracket pairs cover the whole part. A link text call
  // reuses the outer part's caches, so only a new part resets them.
  if (base != Kind::LinkText) {
    bracketsFound_ = false;
    partFrom_ = from;
    partTo_ = to;
    std::fill(std::begin(noTicksFrom_), std::end(noTicksFrom_), kNone);
    std::fill(std::begin(noCloserFrom_), std::end(noCloserFrom_), kNone);
  }
  while (i < to) {
    // A span whose closing run starts here ends with it.
    if (spans_.size() > outerSpans && i == spans_.back().closer) {
      Add(spans_.back().kind, spans_.back().closerEnd);
      i = spans_.back().closerEnd;
      spans_.pop_back();
      continue;
    }
    // Runs stop at the innermost span's closer, so the test above sees it.
    const std::size_t limit = spans_.size() > outerSpans ? spans_.back().closer : to;
    const unsigned char c = At(i);
    if (!kInlineStops[c]) {
      // limit is inside the line: no bound check per byte.
      const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
      std::size_t j = i + 1;
      while (j < limit && !kInlineStops[bytes[j]]) ++j;
      Add(TextKind(base), j);
      i = j;
      continue;
    }
    switch (c) {
      case '\\':
        // A backslash escapes only ASCII punctuation. As the very last byte of a paragraph line
        // outside a table, it is a hard break; otherwise it is one byte of text.
        if (i + 1 < to && IsAsciiPunctuation(At(i + 1))) {
          Add(Kind::Escape, i + 2);
          i += 2;
          continue;
        }
        if (i + 1 == line_.size() && base == Kind::Text && !state_.table) {
          Add(Kind::HardBreak, i + 1);
          i += 1;
          continue;
        }
        break;
      case '`': {
        std::size_t run = i;
        while (run < to && line_[run] == '`') ++run;
        // A code span needs a closing run of the same length. An unmatched run is taken whole as
        // text, so its backticks are not tried again one by one.
        const std::size_t end = CodeSpanEnd(run, to, run - i);
        if (end != kNone) {
          Add(Kind::CodeSpan, end);
          i = end;
        } else {
          Add(TextKind(base), run);
          i = run;
        }
        continue;
      }
      case '*':
      case '_':
      case '~': {
        std::size_t run = i;
        while (run < limit && line_[run] == c) ++run;
        if (!OpenEmphasis(i, run, limit)) Add(TextKind(base), run);
        i = run;
        continue;
      }
      case '!':
      case '[': {
        // A link, or an image: "!" and its link.
        const std::size_t open = c == '!' ? i + 1 : i;
        if (open >= to || line_[open] != '[') break;
        const std::size_t close = LinkEnd(open, limit);
        TLinkTail tail;
        // A link needs both a paired "]" before the limit and a tail after it. Otherwise "!" or
        // "[" is one byte of text.
        if (close != kNone && FindLinkTail(close, limit, tail)) {
          Add(Kind::LinkText, open + 1);
          // The link text is read with its own inlines, but within the outer part's bracket pairs
          // and caches.
          ReadInlines(open + 1, close, Kind::LinkText);
          Add(Kind::LinkText, close + 1);
          AddLinkTail(tail);
          i = tail.end;
          continue;
        }
        break;
      }
      case '<': {
        Kind kind = Kind::Html;
        const std::size_t end = AngleEnd(i, limit, kind);
        if (end != kNone) {
          Add(kind, end);
          i = end;
          continue;
        }
        break;
      }
      case '&': {
        const std::size_t end = EntityEnd(i, limit);
        if (end != kNone) {
          Add(Kind::Entity, end);
          i = end;
          continue;
        }
        break;
      }
      // pipes_ is set only by ReadParagraph, so headings and link text keep "|" as text.
      case '|':
        if (pipes_) {
          Add(Kind::TablePipe, i + 1);
          i += 1;
          continue;
        }
        break;
      case ':': {
        std::size_t end = 0;
        // A bare link is found at its ":" and takes back the scheme that the text token before it
        // already holds.
        if (ReadBareAutolink(i, limit, TextKind(base), end)) {
          i = end;
          continue;
        }
        break;
      }
      default: break;
    }
    // A stop byte that starts nothing here becomes one byte of text, and the next run starts after
    // it.
    Add(TextKind(base), i + 1);
    i += 1;
  }
  // Spans that close past the part (a link's text): their closers are text.
  spans_.resize(outerSpans);
  spanFloor_ = outerFloor;
}

std::size_t TMarkdownMarkupScanner::CodeSpanEnd(std::size_t from, std::size_t to, std::size_t run) {
  // Runs as long as the cache or longer share its last slot. They are searched each time and never
  // recorded, because only `exact` lengths are cached.
  const std::size_t slot = std::min<std::size_t>(run, std::size(noTicksFrom_)) - 1;
  const bool exact = run < std::size(noTicksFrom_);
  // A recorded miss covers any later search for the same length whose range lies inside the one
  // already searched without a match.
  if (exact && noTicksFrom_[slot] != kNone && from >= noTicksFrom_[slot] && to <= noTicksLimit_[slot]) return kNone;
  for (std::size_t i = from; i < to;) {
    const void* tick = std::memchr(line_.data() + i, '`', to - i);
    if (!tick) break;
    i = static_cast<std::size_t>(static_cast<const char*>(tick) - line_.data());
    std::size_t j = i;
    while (j < to && line_[j] == '`') ++j;
    // Only a run of exactly the same length closes. "``" is skipped whole when looking for the
    // closer of a single "`".
    if (j - i == run) return j;
    i = j;
  }
  if (exact) {
    noTicksFrom_[slot] = from;
    noTicksLimit_[slot] = to;
  }
  return kNone;
}

// Emphasis at `i`: a left-flanking run whose closing run is on the line
// before `to`. Takes the opening run and pushes the span.
bool TMarkdownMarkupScanner::OpenEmphasis(std::size_t i, std::size_t run, std::size_t to) {
  const char mark = line_[i];
  const std::size_t length = run - i;
  // A "~" run of three or more never opens a span.
  if (mark == '~' && length > 2) return false;
  const unsigned char before = i > 0 ? At(i - 1) : 0;
  const unsigned char after = At(run);
  // Left-flanking: the byte after the run is not a blank or the end. It is also either not
  // punctuation, or the byte before is a blank, punctuation or the line's start. "*a" opens, but
  // "* a" does not.
  const bool left = !IsFlankSpace(after) && (!IsAsciiPunctuation(after) || IsFlankSpace(before) ||
                                             IsAsciiPunctuation(before));
  // "_" inside a word does not open, so "snake_case" stays text.
  if (!left || (mark == '_' && IsAlnum(before)) || spans_.size() >= kMaxSpans) return false;
  // Whether a closer follows does not hang on the opener but for "~", whose
  // runs pair by length.
  const std::size_t slot = mark == '*' ? 0 : mark == '_' ? 1 : 2;
  // For "*" and "_" a closer's test does not depend on the opener. After a miss with the same
  // limit, any opener at or after it also fails. "~" pairs by length, so it is not cached.
  if (noCloserFrom_[slot] != kNone && i >= noCloserFrom_[slot] && to == noCloserLimit_[slot] && mark != '~') {
    return false;
  }
  for (std::size_t j = run; j < to;) {
    const char c = line_[j];
    // Marks inside a code span cannot close a span, so whole spans are skipped.
    if (c == '`') {
      std::size_t ticks = j;
      while (ticks < to && line_[ticks] == '`') ++ticks;
      const std::size_t end = CodeSpanEnd(ticks, to, ticks - j);
      j = end == kNone ? ticks : end;
      continue;
    }
    if (c == '\\') {
      j += 2;
      continue;
    }
    if (c != mark) {
      ++j;
      continue;
    }
    std::size_t close = j;
    while (close < to && line_[close] == mark) ++close;
    const unsigned char prior = At(j - 1);
    const unsigned char next = close < line_.size() ? At(close) : 0;
    // Right-flanking mirrors the left test. The byte before is not blank, and either it is not
    // punctuation or the byte after is blank, punctuation or the end.
    const bool right = !IsFlankSpace(prior) && (!IsAsciiPunctuation(prior) || IsFlankSpace(next) ||
                                                IsAsciiPunctuation(next));
    if (right && !(mark == '_' && IsAlnum(next)) && (mark != '~' || close - j == length)) {
      // Both runs need at least two marks for Strong. "**a*" gives Emphasis, with the whole "**"
      // as its opening token.
      const Kind kind = mark == '~' ? Kind::Strikethrough : length >= 2 && close - j >= 2 ? Kind::Strong : Kind::Emphasis;
      Add(kind, run);
      // Only the opening run is added now. ReadInlines emits the closer when it reaches it.
      spans_.push_back({j, close, kind});
      return true;
    }
    j = close;
  }
  // A miss is remembered with its start and limit for the test above.
  noCloserFrom_[slot] = i;
  noCloserLimit_[slot] = to;
  return false;
}

// The "]" that closes the link text opening at `open`, brackets nesting,
// before `to`. The pairs of the line's part are found once, by a stack.
std::size_t TMarkdownMarkupScanner::LinkEnd(std::size_t open, std::size_t to) {
  // The pairs are computed once per part, on the first link. ReadInlines clears the flag for each
  // new part.
  if (!bracketsFound_) {
    bracketsFound_ = true;
    brackets_.clear();
    openBrackets_.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
    for (std::size_t i = partFrom_; i < partTo_;) {
      if (!kBracketStops[bytes[i]]) {
        ++i;
        continue;
      }
      const char c = line_[i];
      // An escaped byte, "\[" or "\]", is skipped with its backslash.
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '`') {
        std::size_t ticks = i;
        while (ticks < partTo_ && line_[ticks] == '`') ++ticks;
        const std::size_t end = CodeSpanEnd(ticks, partTo_, ticks - i);
        i = end == kNone ? ticks : end;
        continue;
      }
      if (c == '[') openBrackets_.push_back(static_cast<std::uint32_t>(i));
      // A stray "]" is ignored. An unclosed "[" gets no pair, so a lookup for it finds none.
      if (c == ']' && !openBrackets_.empty()) {
        brackets_.push_back({openBrackets_.back(), static_cast<std::uint32_t>(i)});
        openBrackets_.pop_back();
      }
      ++i;
    }
    // Sorted by opening position, for the binary search below.
    std::sort(brackets_.begin(), brackets_.end());
  }
  const auto found = std::lower_bound(brackets_.begin(), brackets_.end(), std::pair<std::uint32_t, std::uint32_t>(
                                                                              static_cast<std::uint32_t>(open), 0));
  // The pair must close before `to`, so a link cannot reach past an open span's closer.
  if (found == brackets_.end() || found->first != open || found->second >= to) return kNone;
  return found->second;
}

// What follows a link text's "]" at `close`, on the line before `to`.
bool TMarkdownMarkupScanner::FindLinkTail(std::size_t close, std::size_t to, TLinkTail& tail) const {
  std::size_t i = close + 1;
  // A reference tail "[label]" may not hold "[". An empty label "[]" is taken.
  if (i < to && line_[i] == '[') {
    std::size_t shut = i + 1;
    while (shut < to && line_[shut] != ']' && line_[shut] != '[') shut += line_[shut] == '\\' ? std::size_t{2} : std::size_t{1};
    if (shut >= to || line_[shut] != ']') return false;
    tail = {.label = true, .end = shut + 1};
    return true;
  }
  // Otherwise the tail must be "(destination title)".
  if (i >= to || line_[i] != '(') return false;
  std::size_t dest = i + 1;
  while (dest < to && IsBlank(At(dest))) ++dest;
  std::size_t destEnd = dest;
  // An angle destination may not hold "<" and must end with ">" before `to`.
  if (At(dest) == '<') {
    ++destEnd;
    while (destEnd < to && line_[destEnd] != '>') {
      if (line_[destEnd] == '<') return false;
      ++destEnd;
    }
    if (destEnd >= to) return false;
    ++destEnd;
  } else {
    // A bare destination keeps its parentheses balanced. "(a(b)c)" gives "a(b)c"; a ")" with none
    // open ends it, and any "(" left open refuses the link.
    int parens = 0;
    while (destEnd < to && !IsBlank(At(destEnd))) {
      const char c = line_[destEnd];
      if (c == '\\' && destEnd + 1 < to) {
        destEnd += 2;
        continue;
      }
      if (c == '(') ++parens;
      if (c == ')' && --parens < 0) break;
      ++destEnd;
    }
    if (parens > 0) return false;
  }
  std::size_t title = destEnd;
  while (title < to && IsBlank(At(title))) ++title;
  std::size_t titleEnd = title;
  if (title < to && line_[title] != ')') {
    const char open = line_[title];
    // A title needs a blank before it and quotes or parentheses around it.
    if ((open != '"' && open != '\'' && open != '(') || title == destEnd) return false;
    const char shut = open == '(' ? ')' : open;
    titleEnd = title + 1;
    while (titleEnd < to && line_[titleEnd] != shut) titleEnd += line_[titleEnd] == '\\' ? std::size_t{2} : std::size_t{1};
    if (titleEnd >= to) return false;
    ++titleEnd;
  }
  std::size_t shut = titleEnd;
  while (shut < to && IsBlank(At(shut))) ++shut;
  // Only blanks may stand between the title (or destination) and the closing ")".
  if (shut >= to || line_[shut] != ')') return false;
  tail = {.label = false, .dest = dest, .destEnd = destEnd, .title = title, .titleEnd = titleEnd, .end = shut + 1};
  return true;
}

void TMarkdownMarkupScanner::AddLinkTail(const TLinkTail& tail) {
  if (tail.label) {
    Add(Kind::LinkLabel, tail.end);
    return;
  }
  // The text tokens end just after "]", so this token is the "(". Then come the destination, the
  // title, and the ")" with blanks between them.
  Add(Kind::Punctuation, pos_ + 1);
  Add(Kind::Space, tail.dest);
  Add(Kind::LinkDestination, tail.destEnd);
  Add(Kind::Space, tail.title);
  Add(Kind::LinkTitle, tail.titleEnd);
  Add(Kind::Space, tail.end - 1);
  Add(Kind::Punctuation, tail.end);
}

// An autolink or raw HTML at the "<" at `from`, ending on the line before `to`.
std::size_t TMarkdownMarkupScanner::AngleEnd(std::size_t from, std::size_t to, Kind& kind) const {
  const std::string_view rest = line_.substr(from, to - from);
  // At least "<", one byte and ">" are needed.
  if (rest.size() < 3) return kNone;
  // <scheme:...>: a scheme of 2 to 32 characters.
  if (IsLetter(static_cast<unsigned char>(rest[1]))) {
    std::size_t i = 2;
    while (i < rest.size() && i <= 33 &&
           (IsAlnum(static_cast<unsigned char>(rest[i])) || rest[i] == '+' || rest[i] == '.' || rest[i] == '-')) {
      ++i;
    }
    if (i < rest.size() && rest[i] == ':' && i >= 3) {
      std::size_t j = i + 1;
      while (j < rest.size() && rest[j] != '>' && rest[j] != '<' && static_cast<unsigned char>(rest[j]) > ' ') ++j;
      if (j < rest.size() && rest[j] == '>') {
        kind = Kind::Autolink;
        return from + j + 1;
      }
    }
  }
  // <local@domain>
  {
    // An address autolink has a non-empty local part of letters, digits and the listed symbols,
    // then "@". After that come a non-empty run of letters, digits, "-" and ".", and the ">".
    std::size_t i = 1;
    while (i < rest.size() && (IsAlnum(static_cast<unsigned char>(rest[i])) ||
                               std::string_view(".!#$%&'*+/=?^_`{|}~-").find(rest[i]) != kNone)) {
      ++i;
    }
    if (i > 1 && i < rest.size() && rest[i] == '@') {
      std::size_t j = i + 1;
      while (j < rest.size() && (IsAlnum(static_cast<unsigned char>(rest[j])) || rest[j] == '-' || rest[j] == '.')) ++j;
      if (j > i + 1 && j < rest.size() && rest[j] == '>') {
        kind = Kind::Autolink;
        return from + j + 1;
      }
    }
  }
  // What is left is raw HTML: a comment, a processing instruction, or a tag or declaration.
  kind = Kind::Html;
  if (rest.starts_with("<!--")) {
    const std::size_t end = rest.find("-->", 4);
    return end == kNone ? kNone : from + end + 3;
  }
  if (rest.starts_with("<?")) {
    const std::size_t end = rest.find("?>", 2);
    return end == kNone ? kNone : from + end + 2;
  }
  std::size_t i = rest[1] == '/' ? 2 : 1;
  // "<!" with any further byte is read as a declaration; otherwise a letter must start the tag
  // name.
  if (!IsLetter(static_cast<unsigned char>(rest[i])) && !(rest[1] == '!' && rest.size() > 2)) return kNone;
  // A tag: its name, then attributes with quoted values, up to ">".
  char quote = 0;
  // A ">" inside a quoted value does not end the tag, while a "<" outside quotes refuses it. A tag
  // left unclosed before `to` is no tag.
  for (++i; i < rest.size(); ++i) {
    const char c = rest[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return from + i + 1;
    } else if (c == '<') {
      return kNone;
    }
  }
  return kNone;
}

std::size_t TMarkdownMarkupScanner::EntityEnd(std::size_t from, std::size_t to) const {
  std::size_t i = from + 1;
  if (At(i) == '#') {
    ++i;
    const bool hex = At(i) == 'x' || At(i) == 'X';
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < to && (hex ? byte_class::IsHex(At(i)) : IsDigit(At(i))) && i - digits < 8) ++i;
    // A numeric entity takes 1 to 7 decimal or 1 to 6 hex digits. "&#123;" is taken, but
    // "&#12345678;" is not.
    if (i == digits || i - digits > (hex ? 6u : 7u)) return kNone;
  } else {
    const std::size_t name = i;
    while (i < to && IsAlnum(At(i)) && i - name < 32) ++i;
    // A named entity starts with a letter and runs through letters and digits, like "&amp;".
    // Either form must end with ";" before `to`.
    if (i == name || !IsLetter(At(name))) return kNone;
  }
  return i < to && line_[i] == ';' ? i + 1 : kNone;
}

// A bare http:// or https:// address whose ":" is at `colon`: its scheme
// starts a word, and it runs to a blank or "<", less trailing punctuation.
bool TMarkdownMarkupScanner::ReadBareAutolink(std::size_t colon, std::size_t to, Kind text, std::size_t& end) {
  if (At(colon + 1) != '/' || At(colon + 2) != '/') return false;
  std::size_t scheme = colon;
  if (colon >= 5 && EqualsIgnoringCase(line_.substr(colon - 5, 5), "https")) {
    scheme = colon - 5;
  } else if (colon >= 4 && EqualsIgnoringCase(line_.substr(colon - 4, 4), "http")) {
    scheme = colon - 4;
  } else {
    return false;
  }
  if (scheme > 0 && IsAlnum(At(scheme - 1))) return false;
  // The scheme was read as text, in the last token.
  if (tokens_.empty() || pos_ != colon || tokens_.back().kind != text) return false;
  // That token starts where the one before it ends, or at 0.
  const std::size_t textStart = tokens_.size() >= 2 ? tokens_[tokens_.size() - 2].end : 0;
  if (textStart > scheme) return false;
  std::size_t j = colon + 3;
  while (j < to && static_cast<unsigned char>(line_[j]) > ' ' && line_[j] != '<') ++j;
  while (j > colon + 3 && std::string_view("?!.,:*_~'\"").find(line_[j - 1]) != kNone) --j;
  int parens = 0;
  for (std::size_t k = colon; k < j; ++k) parens += line_[k] == '(' ? 1 : line_[k] == ')' ? -1 : 0;
  while (parens < 0 && j > colon + 3 && line_[j - 1] == ')') {
    --j;
    ++parens;
  }
  // At least one byte must follow "://".
  if (j <= colon + 3) return false;
  // The text token is cut back to end at the scheme, or dropped when the scheme starts it. The
  // Autolink token then runs from the scheme.
  if (scheme == textStart) {
    tokens_.pop_back();
  } else {
    tokens_.back().end = static_cast<std::uint32_t>(scheme);
  }
  pos_ = scheme;
  Add(Kind::Autolink, j);
  end = j;
  return true;
}

}  // namespace varnel
