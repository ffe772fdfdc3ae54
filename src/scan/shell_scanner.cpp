// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/shell_scanner.h"

#include <algorithm>
#include <array>
#include <string>

#include "scan/byte_classes.h"
#include "scan/interned_stacks.h"

namespace varnel {
namespace {

using byte_class::IsDigit;
using byte_class::IsHex;
using byte_class::IsSpace;
using Frames = TShellFrameEntry;

// What a byte ends, in each reading: one table, so that a run is one load and
// one mask a byte.
constexpr std::uint8_t kCodeStop = 1;     // plain text of a command's word
// Each flag is one bit, so one table entry can hold every reading at once: '$', for example, stops
// code, quoted text, body text and brace words.
constexpr std::uint8_t kQuotedStop = 2;   // the text of "..."
constexpr std::uint8_t kBodyStop = 4;     // a here-document's text
constexpr std::uint8_t kBraceStop = 8;    // the word inside "${...}"
constexpr std::uint8_t kWordEnd = 16;     // a word: blanks and the operators' bytes
constexpr std::uint8_t kArithOp = 32;     // an arithmetic operator's byte

// The table is built at compile time. Scanning a run then costs one load and one AND per byte.
constexpr std::array<std::uint8_t, 256> kShellBytes = [] {
  std::array<std::uint8_t, 256> table{};
  const auto mark = [&](std::string_view bytes, std::uint8_t flags) {
    for (const char c : bytes) table[static_cast<unsigned char>(c)] |= flags;
  };
  for (std::size_t c = 0; c < 256; ++c) {
    // Every blank that IsSpace accepts ends both a plain run and a word.
    if (IsSpace(static_cast<unsigned char>(c))) table[c] |= kCodeStop | kWordEnd;
  }
  mark("|&;()<>", kCodeStop | kWordEnd);
  // These bytes end a plain run but not a word, so a'b'"c"$d is read in pieces that all belong to
  // one word.
  mark("'\"`$\\", kCodeStop);
  mark("\"\\$`", kQuotedStop);
  mark("\\$`", kBodyStop);
  mark("}\\$`\"'", kBraceStop);
  // A run of these bytes is one operator token, so "<<=" or "**" comes out whole.
  mark("+-*/%<>=!&|^~?:,", kArithOp);
  return table;
}();

constexpr bool Has(unsigned char c, std::uint8_t flags) { return (kShellBytes[c] & flags) != 0; }

// Names of variables are ASCII: letters, digits and "_", not starting with a digit.
constexpr bool IsNameStart(unsigned char c) { return c < 0x80 && byte_class::Is(c, byte_class::kNameStart); }
// The c < 0x80 test keeps every byte of a multibyte UTF-8 sequence out of variable names, whatever
// byte_class says about it.
constexpr bool IsNameChar(unsigned char c) { return c < 0x80 && byte_class::Is(c, byte_class::kName); }
// The special parameters after "$": $@ $* $# $? $- $$ $!
constexpr bool IsSpecialParameter(unsigned char c) {
  return c == '@' || c == '*' || c == '#' || c == '?' || c == '-' || c == '$' || c == '!';
}
// The frames that hold commands, whose parentheses are counted, and arithmetic's.
constexpr bool CountsParens(TShellFrame frame) {
  // In these frames a ")" first closes a counted "(". In "$( (a) )", the first ")" pairs with the
  // inner "(" and the second closes the substitution.
  return frame == TShellFrame::Paren || frame == TShellFrame::Backquote || frame == TShellFrame::Case ||
         frame == TShellFrame::Arith || frame == TShellFrame::ArithCommand;
}

// A delimiter's byte `i` from the words that hold it.
unsigned char DelimiterByte(const std::uint32_t* words, std::size_t i) {
  // Byte i lies in word i / 4 at bits 8 * (i % 4). For example, byte 5 is the second byte of word
  // 1.
  return static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
}

// The frames' 44 bits:
//   bit  0      they are interned rather than kept here
//   bits 1-2    kept here: how many frames are open, 0 to kInlineFrames
//   bits 3-41   kept here: each frame in 13 bits, the outermost lowest: its
//               kind (4 bits), the place it goes back to (4) and its
//               parentheses (5)
//   bits 1-43   interned: the id interned_stacks gave the frames, then the
//               pending delimiters, then the frames' count
constexpr std::size_t kInlineFrames = 3;
// Five bits per frame. A frame with more open parentheses than this is interned instead.
constexpr std::uint32_t kInlineParens = 31;
constexpr std::uint64_t kInterned = 1;
// 43 bits of id, shifted above the kInterned flag bit, fill exactly the 44 bits of the frames.
constexpr std::uint64_t kIdMask = (std::uint64_t{1} << 43) - 1;

// Whether the stacks are as the scanner leaves them: frames of known kinds,
// each here-document's header over as many words as its delimiter takes, and
// pending delimiters each a header and its words. Ids from elsewhere may give
// anything.
bool WellFormed(const TShellStacks& stacks) {
  // The limit counts frames and pending entries together, the same total that Push and
  // ScanHereDocOperator refuse to exceed.
  if (stacks.frames.size() + stacks.pending.size() > kShellStackLimit) return false;
  std::size_t i = stacks.frames.size();
  // Walks down from the top. A Body header sits directly above its delimiter words, so those words
  // are skipped; a header whose words would reach below the bottom fails.
  while (i > 0) {
    const std::uint32_t entry = stacks.frames[i - 1];
    const TShellFrame frame = Frames::Frame(entry);
    if (frame == TShellFrame::None || frame > TShellFrame::Body) return false;
    const std::size_t words = frame == TShellFrame::Body ? Frames::Words(entry) : 0;
    if (i - 1 < words) return false;
    i -= 1 + words;
  }
  // Each pending record is a Body header followed by its words, and the last record must end
  // exactly at the list's end.
  for (std::size_t at = 0; at < stacks.pending.size(); at += 1 + Frames::Words(stacks.pending[at])) {
    if (Frames::Frame(stacks.pending[at]) != TShellFrame::Body) return false;
    if (at + 1 + Frames::Words(stacks.pending[at]) > stacks.pending.size()) return false;
  }
  return true;
}

}  // namespace

// Explicit instantiation of the shared language scanner template for the shell scanner.
template class TLanguageScanner<TShellScanner, TShellLanguage>;

std::uint64_t TShellLanguage::PackStacks(const TShellStacks& stacks) {
  const std::vector<std::uint32_t>& frames = stacks.frames;
  // The word holds the frames inline only with no pending here-documents, at most three frames, no
  // Body frame, at most 31 parentheses per frame, and no bits besides kind, return place and
  // count. Anything else is interned.
  bool fits = stacks.pending.empty() && frames.size() <= kInlineFrames;
  for (const std::uint32_t entry : frames) {
    const TShellFrame frame = Frames::Frame(entry);
    fits = fits && frame != TShellFrame::None && frame < TShellFrame::Body && Frames::Parens(entry) <= kInlineParens &&
           entry == (Frames::Make(frame, Frames::Back(entry)) | Frames::Parens(entry));
  }
  if (!fits) {
    // Taken only where a line starts this deep: a scratch list of the thread's
    // own spares the allocation.
    thread_local std::vector<std::uint32_t> all;
    // The list is laid out as frames, then pending records, then the frame count as the last
    // element, so UnpackStacks can split it again.
    all.assign(frames.begin(), frames.end());
    all.insert(all.end(), stacks.pending.begin(), stacks.pending.end());
    all.push_back(static_cast<std::uint32_t>(frames.size()));
    return kInterned | (interned_stacks::Intern(all) & kIdMask) << 1;
  }
  // Bit 0 stays clear to mark the frames as inline; the frame count goes in bits 1 and 2.
  std::uint64_t bits = static_cast<std::uint64_t>(frames.size()) << 1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::uint32_t entry = frames[i];
    // Each frame takes 13 bits: its kind (entry bits 28 and up) at 9, its return place at 5, its
    // parentheses at 0. Frame i starts at bit 3 + 13 * i, so the second frame takes bits 16 to 28.
    const std::uint64_t packed = static_cast<std::uint64_t>(entry >> 28) << 9 |
                                 static_cast<std::uint64_t>(Frames::Back(entry)) << 5 | Frames::Parens(entry);
    bits |= packed << (3 + 13 * i);
  }
  return bits;
}

void TShellLanguage::UnpackStacks(std::uint64_t bits, TShellStacks& stacks) {
  // Both stacks are cleared first, so every early return below leaves them empty.
  stacks.frames.clear();
  stacks.pending.clear();
  if (bits & kInterned) {
    std::vector<std::uint32_t> all = interned_stacks::Lookup((bits >> 1) & kIdMask);
    // An unknown id, an empty list or a count larger than the remaining entries all give empty
    // stacks.
    if (all.empty()) return;
    const std::size_t count = all.back();
    all.pop_back();
    if (count > all.size()) return;
    stacks.frames.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    stacks.pending.assign(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
    // An interned list that does not have the scanner's layout is dropped whole rather than partly
    // used.
    if (!WellFormed(stacks)) {
      stacks.frames.clear();
      stacks.pending.clear();
    }
    return;
  }
  // The count field is two bits wide (0 to 3); the clamp caps it at kInlineFrames.
  const auto count = std::min<std::size_t>((bits >> 1) & 3, kInlineFrames);
  for (std::size_t i = 0; i < count; ++i) {
    const auto packed = static_cast<std::uint32_t>((bits >> (3 + 13 * i)) & 0x1FFF);
    const auto frame = static_cast<TShellFrame>(packed >> 9);
    // A kind PackStacks never stores inline means the word did not come from it. All frames are
    // dropped.
    if (frame == TShellFrame::None || frame >= TShellFrame::Body) {
      stacks.frames.clear();
      return;
    }
    // The reverse of PackStacks: the entry is rebuilt from kind and return place, and the
    // parenthesis count is ORed into its low bits.
    stacks.frames.push_back(Frames::Make(frame, static_cast<TShellPlace>((packed >> 5) & 15)) | (packed & 31));
  }
}

void TShellLanguage::ShowStacks(const State& state, std::string& out) {
  const auto delimiter = [&](const std::uint32_t* words, std::uint32_t header) {
    // A strip-tabs, quoted "END" shows as <<-'END'. An empty delimiter shows as <<''.
    std::string text = Frames::Length(header) ? "<<" : "<<''";
    if (header & Frames::kStripTabs) text += '-';
    if (header & Frames::kQuoted && Frames::Length(header)) text += '\'';
    for (std::size_t i = 0; i < Frames::Length(header); ++i) text += static_cast<char>(DelimiterByte(words, i));
    if (header & Frames::kQuoted && Frames::Length(header)) text += '\'';
    return text;
  };
  const std::vector<std::uint32_t>& frames = state.stacks.frames;
  // The frames' tops, found from the stack's top, shown from its bottom.
  std::vector<std::size_t> tops;
  // Example: frames [Paren, w0, w1, header of length 5] give tops 3 and then 0, because the
  // header's two words are skipped.
  for (std::size_t i = frames.size(); i > 0;) {
    tops.push_back(i - 1);
    i -= 1 + (Frames::Frame(frames[i - 1]) == TShellFrame::Body ? Frames::Words(frames[i - 1]) : 0);
  }
  // Indexed by the frame kind's numeric value.
  static constexpr std::string_view kOpeners[] = {"", "$(", "`", "case", "${", "$((", "((", "\"", "'", "$'"};
  std::string text;
  for (std::size_t k = tops.size(); k-- > 0;) {
    const std::uint32_t entry = frames[tops[k]];
    if (!text.empty()) text += ' ';
    if (Frames::Frame(entry) == TShellFrame::Body) {
      text += delimiter(frames.data() + tops[k] - Frames::Words(entry), entry);
      continue;
    }
    text += kOpeners[static_cast<std::size_t>(Frames::Frame(entry))];
    // Open counted parentheses show after the opener. For example, "$(" with two open gives
    // "$(+2(".
    if (Frames::Parens(entry) > 0) {
      text += '+';
      text += std::to_string(Frames::Parens(entry));
      text += '(';
    }
  }
  const std::vector<std::uint32_t>& pending = state.stacks.pending;
  for (std::size_t at = 0; at < pending.size(); at += 1 + Frames::Words(pending[at])) {
    // Pending records follow the frames. Only the first is labelled "pending", e.g. "pending <<A
    // <<B".
    text += at == 0 ? (text.empty() ? "pending " : " pending ") : " ";
    text += delimiter(pending.data() + at + 1, pending[at]);
  }
  out += text;
}

// ---- Lines ----

void TShellScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  // Only per-line positions are reset; state_ and its stacks carry over from the previous line or
  // RestoreRange.
  pos_ = 0;
  tokenPos_ = 0;
  inWord_ = false;
  continued_ = false;
  tagFrom_ = 0;
  tagEnd_ = 0;
  // A here-document's closing line is recognised only as a whole line, so this is decided before
  // any token is read.
  terminator_ = Top() == Frame::Body && IsTerminator();
  NextToken();
}

bool TShellScanner::IsTerminator() const {
  const std::vector<std::uint32_t>& frames = state_.stacks.frames;
  // Precondition: the top frame is a Body header, as StartLine checks first.
  const std::uint32_t header = frames.back();
  std::size_t start = 0;
  if (header & Frames::kStripTabs) {
    while (start < line_.size() && line_[start] == '\t') ++start;
  }
  const std::size_t length = Frames::Length(header);
  // The rest of the line must match exactly. "EOF " with a trailing blank is body text. With <<-,
  // "\t\tEOF" gives start 2 and a length of 3, which matches "EOF".
  if (line_.size() - start != length) return false;
  // The delimiter words lie directly below the header.
  const std::uint32_t* words = frames.data() + frames.size() - 1 - Frames::Words(header);
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(line_[start + i]) != DelimiterByte(words, i)) return false;
  }
  return true;
}

// The line's end: a here-document's last line closes it; after a line of
// commands (not one a "\" continues), the next line starts a command, and
// the here-documents named on it start. Called again after LineEnd, it
// changes nothing more.
void TShellScanner::EndLine() {
  Emit(Kind::LineEnd, pos_);
  std::vector<std::uint32_t>& frames = state_.stacks.frames;
  // The closing line drops the header and its words, and a command follows.
  if (terminator_) {
    terminator_ = false;
    frames.resize(frames.size() - 1 - Frames::Words(frames.back()));
    state_.place = Place::Command;
  }
  const Frame top = Top();
  // After a continuing backslash, or when the top frame is ordered after Case (Body aside), place
  // and pending are carried over unchanged to the next line.
  if (continued_ || (top > Frame::Case && top != Frame::Body)) return;
  // A new line starts a command, except inside case patterns, [[ ]] tests and between case's word
  // and its "in", which may span lines.
  if (top != Frame::Body) {
    switch (state_.place) {
      case Place::Pattern:
      case Place::Test:
      case Place::CaseWord:
      case Place::CaseIn: break;
      default: state_.place = Place::Command; break;
    }
  }
  // Here-documents named on this line start with the next line. Since a continued line returns
  // above, they wait for the command's last line.
  if (!state_.stacks.pending.empty()) TakePending();
}

void TShellScanner::TakePending() {
  std::vector<std::uint32_t>& pending = state_.stacks.pending;
  std::vector<std::uint32_t>& frames = state_.stacks.frames;
  // The last named lies deepest, so that the first is read first.
  std::size_t records = 0;
  for (std::size_t at = 0; at < pending.size(); at += 1 + Frames::Words(pending[at])) ++records;
  // Records are pushed last first, so the first one named ends on top. For "cat <<A <<B", A's body
  // is read first, and B's follows when A's terminator pops.
  for (std::size_t k = records; k-- > 0;) {
    std::size_t at = 0;
    // A header tells only its own length, so record k is found by walking from the start.
    for (std::size_t skip = 0; skip < k; ++skip) at += 1 + Frames::Words(pending[at]);
    const std::uint32_t header = pending[at];
    const auto first = pending.begin() + static_cast<std::ptrdiff_t>(at + 1);
    // Words first, then the header on top of them: the layout WellFormed, IsTerminator and EndLine
    // rely on.
    frames.insert(frames.end(), first, first + static_cast<std::ptrdiff_t>(Frames::Words(header)));
    frames.push_back(header);
  }
  pending.clear();
}

bool TShellScanner::Push(Frame frame, Place inside) {
  // At the limit the stack and place stay as they are and false is returned. Callers then emit the
  // opener as plain text.
  if (state_.stacks.frames.size() + state_.stacks.pending.size() >= kShellStackLimit) return false;
  // The frame stores the place it interrupts, and Pop restores it.
  state_.stacks.frames.push_back(Frames::Make(frame, state_.place));
  state_.place = inside;
  return true;
}

void TShellScanner::Pop() {
  state_.place = Frames::Back(state_.stacks.frames.back());
  state_.stacks.frames.pop_back();
  // The closed quote or substitution is part of a word, so text right after it, as in "$(a)b",
  // continues that word.
  inWord_ = true;
}

void TShellScanner::CountParen() {
  std::vector<std::uint32_t>& frames = state_.stacks.frames;
  if (frames.empty() || !CountsParens(Frames::Frame(frames.back()))) return;
  // Saturates at kMaxParens instead of overflowing into the kind bits.
  if (Frames::Parens(frames.back()) < Frames::kMaxParens) ++frames.back();
}

bool TShellScanner::UncountParen() {
  std::vector<std::uint32_t>& frames = state_.stacks.frames;
  // False when nothing is counted. The caller then takes the ")" as closing the frame itself.
  if (frames.empty() || !CountsParens(Frames::Frame(frames.back())) || Frames::Parens(frames.back()) == 0) return false;
  --frames.back();
  return true;
}

// ---- Commands ----

void TShellScanner::ScanCode(unsigned char c) {
  // Plain text and blanks first, by tests a branch predicts: most tokens are
  // words and the blanks between them.
  if (!Has(c, kCodeStop) && c != '#') {
    ScanPlain();
    return;
  }
  // Only the space byte is tested here. Tabs and other blanks reach the IsSpace test after the
  // switch.
  if (c == ' ') {
    ScanSpace();
    return;
  }
  switch (c) {
    case '#':
      // Inside a word '#' is plain text ("a#b"). The break reaches ScanPlain, since '#' is no
      // blank.
      if (inWord_) break;
      {
        // Backquotes end at their closing one, which a comment inside does not hide.
        std::size_t end = line_.size();
        // find returns npos when there is no backquote, and the min then keeps the line's end.
        if (Top() == Frame::Backquote) end = std::min(end, line_.find('`', pos_));
        Emit(Kind::Comment, end);
      }
      return;
    case '\'':
      StartWord();
      ScanSingleQuoted(pos_ + 1);
      return;
    case '"':
      StartWord();
      // The quote keeps the current place, so the word goes on as before once it closes.
      if (Push(Frame::DoubleQuoted, state_.place)) {
        ScanDoubleQuoted(pos_ + 1);
      } else {
        Emit(Kind::Word, pos_ + 1);
      }
      return;
    case '$':
      StartWord();
      ScanDollar(Kind::Word);
      return;
    case '`':
      StartWord();
      ScanBackquote(Kind::Word);
      return;
    case '\\':
      StartWord();
      ScanBackslash();
      return;
    case '(': ScanOpenParen(); return;
    case ')': ScanCloseParen(); return;
    case ';':
    case '&':
    case '|': ScanOperator(c); return;
    case '<':
    case '>': ScanRedirection(pos_); return;
    default: break;
  }
  if (IsSpace(c)) {
    ScanSpace();
  } else {
    ScanPlain();
  }
}

void TShellScanner::ScanSpace() {
  std::size_t p = pos_ + 1;
  while (p < line_.size() && IsSpace(static_cast<unsigned char>(line_[p]))) ++p;
  // The next non-blank byte starts a new word and may move the place.
  inWord_ = false;
  Emit(Kind::Space, p);
}

void TShellScanner::StartWord() {
  // Only a word's first byte moves the place. After "for", the variable's word moves ForName to
  // ForIn; after a redirection's target in command position, the place returns to Command.
  if (inWord_) return;
  inWord_ = true;
  switch (state_.place) {
    case Place::Command:
    case Place::AssignValue:
    case Place::ForIn:
    case Place::CaseIn:
    case Place::RedirectArgument: state_.place = Place::Argument; return;
    case Place::RedirectCommand:
    case Place::FunctionName: state_.place = Place::Command; return;
    case Place::ForName: state_.place = Place::ForIn; return;
    case Place::CaseWord: state_.place = Place::CaseIn; return;
    default: return;
  }
}

namespace {

// The end of "name=", "name+=" or "name[...]=" at the start of text, or 0.
std::size_t AssignmentEnd(std::string_view text) {
  // "a=1" gives 2, "arr[i]+=x" gives 8, and "1a=" or "a[i" give 0.
  if (text.empty() || !IsNameStart(static_cast<unsigned char>(text[0]))) return 0;
  std::size_t p = 1;
  while (p < text.size() && IsNameChar(static_cast<unsigned char>(text[p]))) ++p;
  if (p < text.size() && text[p] == '[') {
    const std::size_t close = text.find(']', p);
    if (close == std::string_view::npos) return 0;
    p = close + 1;
  }
  if (p < text.size() && text[p] == '=') return p + 1;
  if (p + 1 < text.size() && text[p] == '+' && text[p + 1] == '=') return p + 2;
  return 0;
}

bool IsName(std::string_view word) {
  if (word.empty() || !IsNameStart(static_cast<unsigned char>(word[0]))) return false;
  for (const char c : word) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Commands whose arguments may be assignments.
bool DeclaresVariables(std::string_view word) {
  return word == "export" || word == "local" || word == "declare" || word == "readonly" || word == "typeset";
}

}  // namespace

void TShellScanner::ScanPlain() {
  std::size_t end = pos_ + 1;
  for (;;) {
    while (end < line_.size() && !Has(static_cast<unsigned char>(line_[end]), kCodeStop)) ++end;
    // An extended pattern, ?(...) *(...) +(...) @(...) !(...), is part of its word.
    if (end >= line_.size() || line_[end] != '(') break;
    const char before = line_[end - 1];
    // "@(a|b)" stays one word although '(' and '|' would end it. Parentheses are matched by depth;
    // an unclosed one ends the run before its "(".
    if (before != '?' && before != '*' && before != '+' && before != '@' && before != '!') break;
    std::size_t p = end + 1;
    int depth = 1;
    while (p < line_.size() && depth > 0) {
      if (line_[p] == '(') ++depth;
      if (line_[p] == ')') --depth;
      ++p;
    }
    if (depth > 0) break;
    end = p;
  }
  // A word's later pieces are never checked for keywords or assignments.
  if (inWord_) {
    Emit(Kind::Word, end);
    return;
  }
  inWord_ = true;
  const unsigned char next = At(end);
  const bool redirection = next == '<' || next == '>';
  // Arguments skip every check but the descriptor number.
  if (state_.place == Place::Argument && !redirection) {
    Emit(Kind::Word, end);
    return;
  }
  const std::string_view run = line_.substr(pos_, end - pos_);
  // Not whole when a quote or expansion follows directly: "if'x'" is no keyword.
  const bool whole = end >= line_.size() || Has(next, kWordEnd);
  // A file descriptor's number before a redirection: 2>&1.
  if (redirection) {
    // For "2>&1" the run "2" is all digits, and ScanRedirection takes "2>&1" as one token. "a>f"
    // stays a word.
    bool digits = true;
    for (const char c : run) digits = digits && IsDigit(static_cast<unsigned char>(c));
    if (digits) {
      ScanRedirection(pos_);
      return;
    }
  }
  switch (state_.place) {
    case Place::Command:
    case Place::AssignValue:
    case Place::DeclArguments: {
      // Only "name=" is the Assignment token. The value is scanned next as the same word, with
      // place AssignValue, so in "a=1 cmd" cmd is still read as a command.
      if (const std::size_t assignment = AssignmentEnd(run)) {
        if (state_.place != Place::DeclArguments) state_.place = Place::AssignValue;
        Emit(Kind::Assignment, pos_ + assignment);
        return;
      }
      // A declaration argument that is no assignment is a plain word, and the place stays, so
      // "export a b=1" still finds b=.
      if (state_.place == Place::DeclArguments) break;
      if (whole) {
        ScanKeyword(run, end);
        return;
      }
      state_.place = Place::Argument;
      Emit(Kind::Word, end);
      return;
    }
    case Place::ForName:
      state_.place = Place::ForIn;
      // The loop variable is shown as an Assignment when it is a valid name.
      Emit(whole && IsName(run) ? Kind::Assignment : Kind::Word, end);
      return;
    case Place::ForIn:
      // "for i do" leaves out "in" and goes straight to the body's commands.
      if (whole && (run == "in" || run == "do")) {
        state_.place = run == "in" ? Place::Argument : Place::Command;
        inWord_ = false;
        Emit(Kind::Keyword, end);
        return;
      }
      state_.place = Place::Argument;
      break;
    case Place::CaseIn:
      if (whole && run == "in") {
        inWord_ = false;
        // "in" opens the Case frame, which ends at "esac". At the stack limit only the place
        // changes.
        if (!Push(Frame::Case, Place::Pattern)) state_.place = Place::Pattern;
        Emit(Kind::Keyword, end);
        return;
      }
      state_.place = Place::Argument;
      break;
    case Place::Pattern:
      if (whole && run == "esac") {
        ScanKeyword(run, end);
        return;
      }
      break;
    case Place::Test:
      if (whole && run == "]]") {
        state_.place = Place::Argument;
        inWord_ = false;
        Emit(Kind::Keyword, end);
        return;
      }
      break;
    default:
      inWord_ = false;
      // With inWord_ cleared, StartWord applies the place's move for this word's first byte.
      StartWord();
      break;
  }
  Emit(Kind::Word, end);
}

// A whole word where a command may start: a reserved word, or the command's name.
void TShellScanner::ScanKeyword(std::string_view word, std::size_t end) {
  Place next = Place::Command;
  bool keyword = true;
  // The switch on length keeps comparisons few. next is the place after a keyword and is used only
  // when keyword holds.
  switch (word.size()) {
    case 1:
      keyword = word == "{" || word == "!" || word == "}";
      // After "}", "fi", "done" and "esac", redirections and operators follow, not a new command.
      if (word == "}") next = Place::Argument;
      break;
    case 2:
      if (word == "fi") {
        next = Place::Argument;
      } else if (word == "[[") {
        next = Place::Test;
      } else {
        keyword = word == "if" || word == "do";
      }
      break;
    case 3:
      keyword = word == "for";
      next = Place::ForName;
      break;
    case 4:
      if (word == "done" || word == "esac") {
        next = Place::Argument;
        // Pops the Case frame pushed at "in" only when it is on top.
        if (word == "esac" && Top() == Frame::Case) state_.stacks.frames.pop_back();
      } else if (word == "case") {
        next = Place::CaseWord;
      } else {
        keyword = word == "then" || word == "elif" || word == "else" || word == "time";
      }
      break;
    case 5: keyword = word == "while" || word == "until"; break;
    case 6:
      keyword = word == "select";
      next = Place::ForName;
      break;
    case 8:
      keyword = word == "function";
      next = Place::FunctionName;
      break;
    default: keyword = false; break;
  }
  if (keyword) {
    state_.place = next;
    inWord_ = false;
    Emit(Kind::Keyword, end);
    return;
  }
  // Not a keyword: the word is the command's name. The declare family makes its arguments
  // assignment candidates.
  state_.place = DeclaresVariables(word) ? Place::DeclArguments : Place::Argument;
  Emit(Kind::Word, end);
}

void TShellScanner::ScanOpenParen() {
  inWord_ = false;
  const Place place = state_.place;
  // In patterns and tests "(" groups without changing the place.
  if (place == Place::Pattern || place == Place::Test) {
    Emit(Kind::Operator, pos_ + 1);
    return;
  }
  if ((place == Place::Command || place == Place::ForName) && At(pos_ + 1) == '(') {
    // Arithmetic as a command, or for's head; after it, what follows those.
    state_.place = place == Place::ForName ? Place::ForIn : Place::Argument;
    Push(Frame::ArithCommand, Place::Argument);
    Emit(Kind::Operator, pos_ + 2);
    return;
  }
  CountParen();
  // An array's elements after "name=(", else a subshell's or a function's "()".
  state_.place = place == Place::AssignValue && pos_ > 0 && line_[pos_ - 1] == '=' ? Place::Argument : Place::Command;
  Emit(Kind::Operator, pos_ + 1);
}

void TShellScanner::ScanCloseParen() {
  inWord_ = false;
  // In "a|b) cmd", the ")" ends the pattern and cmd is a command.
  if (state_.place == Place::Pattern) {
    state_.place = Place::Command;
    Emit(Kind::Operator, pos_ + 1);
    return;
  }
  if (state_.place == Place::Test) {
    Emit(Kind::Operator, pos_ + 1);
    return;
  }
  // A counted "(" is closed before the frame is: "$( (x) )".
  if (UncountParen()) {
    state_.place = Place::Command;
    Emit(Kind::Operator, pos_ + 1);
    return;
  }
  // Closes "$(" or "<(": Pop restores the place saved at the opener.
  if (Top() == Frame::Paren) {
    Pop();
    Emit(Kind::Substitution, pos_ + 1);
    return;
  }
  state_.place = Place::Command;
  Emit(Kind::Operator, pos_ + 1);
}

void TShellScanner::ScanOperator(unsigned char c) {
  inWord_ = false;
  const unsigned char next = At(pos_ + 1);
  // "&>" is a redirection, not "&" followed by ">".
  if (c == '&' && next == '>') {
    ScanRedirection(pos_);
    return;
  }
  const bool test = state_.place == Place::Test;
  std::size_t end = pos_ + 1;
  Place place = Place::Command;
  if (c == ';') {
    // ";;", ";;&" and ";&" end a case item. Only inside a Case frame is the next thing a pattern.
    if (next == ';') {
      end = At(pos_ + 2) == '&' ? pos_ + 3 : pos_ + 2;
    } else if (next == '&') {
      end = pos_ + 2;
    }
    // A case item's end: the next pattern follows.
    if (end > pos_ + 1 && Top() == Frame::Case) place = Place::Pattern;
  } else if (c == '&') {
    if (next == '&') end = pos_ + 2;
    // "&&" and "||" inside [[ ]] keep the test going.
    if (test) place = Place::Test;
  } else {
    if (next == '|' || next == '&') end = pos_ + 2;
    if (test) place = Place::Test;
    // A single "|" in a pattern separates alternatives, as in "a|b)".
    if (state_.place == Place::Pattern && next != '|') place = Place::Pattern;
  }
  state_.place = place;
  Emit(Kind::Operator, end);
}

void TShellScanner::ScanRedirection(std::size_t from) {
  inWord_ = false;
  // from may be the start of a descriptor number that ScanPlain found.
  std::size_t p = from;
  while (IsDigit(At(p))) ++p;
  const unsigned char c = At(p);
  // In [[ ]], a bare < or > compares and is one byte.
  if (state_.place == Place::Test && p == from && c != '&') {
    // [[ a < b ]] compares.
    Emit(Kind::Operator, pos_ + 1);
    return;
  }
  // "<(" and ">(" with no number open a command substitution that is part of a word.
  if (p == from && (c == '<' || c == '>') && At(p + 1) == '(') {
    // Process substitution: a word.
    StartWord();
    if (Push(Frame::Paren, Place::Command)) {
      inWord_ = false;
      Emit(Kind::Substitution, pos_ + 2);
    } else {
      Emit(Kind::Word, pos_ + 2);
    }
    return;
  }
  std::size_t end = p + 1;
  bool target = true;  // a word, the redirection's file, follows
  if (c == '&') {
    // "&>" or "&>>".
    end = At(p + 2) == '>' ? p + 3 : p + 2;
  } else if (c == '<' && At(p + 1) == '<') {
    if (At(p + 2) == '<') {
      // "<<<" is a here-string, and its word follows as the target.
      end = p + 3;
    } else {
      // "<<" or "<<-": the here-document operator's end is passed on.
      ScanHereDocOperator(At(p + 2) == '-' ? p + 3 : p + 2);
      return;
    }
  } else if (At(p + 1) == '&') {
    // Duplication, with its descriptor or "-" in the same word where given.
    end = p + 2;
    // ">&-" closes a descriptor and ">&2" duplicates one. Either way the whole thing is one token
    // with no target word.
    if (At(end) == '-') {
      ++end;
      target = false;
    } else if (IsDigit(At(end))) {
      while (IsDigit(At(end))) ++end;
      target = false;
    }
  } else if ((c == '>' && (At(p + 1) == '>' || At(p + 1) == '|')) || (c == '<' && At(p + 1) == '>')) {
    end = p + 2;
  }
  const Place place = state_.place;
  if (target) {
    // In command position the target's word returns to Command, so in ">log cmd" cmd is a command.
    // Elsewhere it returns to Argument.
    state_.place = place == Place::Command || place == Place::AssignValue || place == Place::RedirectCommand
                       ? Place::RedirectCommand
                       : Place::RedirectArgument;
  } else if (place == Place::AssignValue) {
    // "a=1 2>&1 cmd": no target follows, and cmd is a command.
    state_.place = Place::Command;
  }
  Emit(Kind::Redirection, end);
}

void TShellScanner::ScanHereDocOperator(std::size_t end) {
  std::vector<std::uint32_t>& pending = state_.stacks.pending;
  std::size_t from = end;
  while (from < line_.size() && (line_[from] == ' ' || line_[from] == '\t')) ++from;
  // The word, read as the shell removes its quotes: any quoting at all keeps
  // the body from expansions.
  const std::size_t header = pending.size();
  pending.push_back(0);
  std::size_t length = 0;
  bool quoted = false;
  // Four bytes per word, byte i at bits 8 * (i % 4). "EOF" takes one word.
  const auto add = [&](char c) {
    if (length % 4 == 0) pending.push_back(0);
    pending.back() |= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << (8 * (length % 4));
    ++length;
  };
  std::size_t p = from;
  while (p < line_.size() && length < Frames::kMaxDelimiter) {
    const char c = line_[p];
    if (c == '\'') {
      quoted = true;
      for (++p; p < line_.size() && line_[p] != '\'' && length < Frames::kMaxDelimiter; ++p) add(line_[p]);
      if (p < line_.size()) ++p;
    } else if (c == '"') {
      quoted = true;
      for (++p; p < line_.size() && line_[p] != '"' && length < Frames::kMaxDelimiter; ++p) {
        if (line_[p] == '\\' && p + 1 < line_.size() && (line_[p + 1] == '"' || line_[p + 1] == '\\' ||
                                                         line_[p + 1] == '$' || line_[p + 1] == '`')) {
          ++p;
        }
        add(line_[p]);
      }
      if (p < line_.size()) ++p;
    } else if (c == '\\') {
      quoted = true;
      if (p + 1 < line_.size()) add(line_[p + 1]);
      // A trailing backslash moves p past the end; the min below brings it back.
      p += 2;
    } else if (Has(static_cast<unsigned char>(c), kWordEnd)) {
      break;
    } else {
      add(c);
      ++p;
    }
  }
  p = std::min(p, line_.size());
  // A word that reaches kMaxDelimiter bytes does not fit, since the loop stops there with the
  // length equal to the limit.
  const bool fits = state_.stacks.frames.size() + pending.size() <= kShellStackLimit && length < Frames::kMaxDelimiter;
  if (p == from || !fits) {
    // No word, or one past the limits: no body is waited for.
    pending.resize(header);
  } else {
    // Strip-tabs comes from the operator ending in '-' ("<<-"). For <<-'END', the length is 3,
    // both flags are set and one word is used.
    pending[header] = Frames::BodyHeader(static_cast<std::uint32_t>(length), line_[end - 1] == '-', quoted);
  }
  if (p > from) {
    // The word's place is kept even when no body is waited for, so ScanDelimiterWord still emits
    // it as a tag.
    tagFrom_ = from;
    tagEnd_ = p;
  }
  if (state_.place == Place::AssignValue) state_.place = Place::Command;
  inWord_ = false;
  // This token is the operator alone; the word follows as its own tokens.
  Emit(Kind::Redirection, end);
}

void TShellScanner::ScanDelimiterWord() {
  if (pos_ < tagFrom_) {
    // Blanks before the word come out as Space, then the word itself as HereDocTag.
    Emit(Kind::Space, tagFrom_);
  } else {
    Emit(Kind::HereDocTag, tagEnd_);
  }
}

void TShellScanner::ScanBackslash() {
  if (pos_ + 1 >= line_.size()) {
    // The line goes on on the next one.
    continued_ = Top() <= Frame::Case;
    Emit(Kind::Escape, pos_ + 1);
    return;
  }
  // The whole character escaped, so that a token never ends inside one.
  std::size_t end = pos_ + 2;
  // For a UTF-8 lead byte the continuation bytes 10xxxxxx are taken as well, so "\é" is one 3-byte
  // token.
  if (static_cast<unsigned char>(line_[pos_ + 1]) >= 0xC0) {
    while (end < line_.size() && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) ++end;
  }
  Emit(Kind::Escape, end);
}

// ---- Quotes and expansions ----

void TShellScanner::ScanSingleQuoted(std::size_t from) {
  const std::size_t close = line_.find('\'', from);
  // Continuing means this call resumes an open quote at a line's start; from ScanCode, from is
  // pos_ + 1.
  const bool continuing = Top() == Frame::SingleQuoted && from == pos_;
  if (close != std::string_view::npos) {
    if (continuing) Pop();
    Emit(Kind::String, close + 1);
    return;
  }
  // With no closing quote the frame opens once and the rest of the line is string text. The next
  // line resumes in it.
  if (!continuing) Push(Frame::SingleQuoted, state_.place);
  Emit(Kind::String, line_.size());
}

void TShellScanner::ScanAnsiQuoted(std::size_t from) {
  std::size_t p = from;
  while (p < line_.size() && line_[p] != '\'' && line_[p] != '\\') ++p;
  if (p < line_.size() && line_[p] == '\'') {
    Pop();
    Emit(Kind::String, p + 1);
    return;
  }
  // Text (with the opening "$'") comes out before an escape, which gets its own token.
  if (p > tokenPos_) {
    Emit(Kind::String, p);
    return;
  }
  // An escape: \n, \x41, \u00e9, \U0001F600, \101, \cA, \\, \'.
  const unsigned char c = At(p + 1);
  std::size_t end = p + 2;
  std::size_t digits = 0;
  bool hex = true;
  if (c == 'x') {
    digits = 2;
  } else if (c == 'u') {
    digits = 4;
  } else if (c == 'U') {
    digits = 8;
  } else if (c >= '0' && c <= '7') {
    // For octal the first digit counts among the three: "\101" is 4 bytes, and "\18" is "\1"
    // followed by "8".
    end = p + 1;
    digits = 3;
    hex = false;
  } else if (c == 'c' && p + 2 < line_.size()) {
    end = p + 3;
  } else if (c >= 0xC0) {
    while (end < line_.size() && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) ++end;
  }
  // Digits stop at the first one that does not fit: "\xZ" is only 2 bytes.
  for (std::size_t taken = 0; taken < digits && end < line_.size(); ++taken, ++end) {
    const auto d = static_cast<unsigned char>(line_[end]);
    if (hex ? !IsHex(d) : (d < '0' || d > '7')) break;
  }
  // Clamped for a backslash that ends the line.
  Emit(Kind::Escape, std::min(end, line_.size()));
}

void TShellScanner::ScanDoubleQuoted(std::size_t from) {
  std::size_t p = from;
  for (;;) {
    while (p < line_.size() && !Has(static_cast<unsigned char>(line_[p]), kQuotedStop)) ++p;
    // A backslash keeps its meaning only before $ ` " \ and the line's end.
    if (p + 1 < line_.size() && line_[p] == '\\') {
      const char next = line_[p + 1];
      if (next != '$' && next != '`' && next != '"' && next != '\\') {
        p += 2;
        continue;
      }
    }
    break;
  }
  if (p < line_.size() && line_[p] == '"') {
    // The closing quote pops the frame and restores the place saved at the opener.
    Pop();
    Emit(Kind::String, p + 1);
    return;
  }
  // Text before a special byte comes first. With no closing quote the frame stays open for the
  // next line.
  if (p > tokenPos_ || p >= line_.size()) {
    Emit(Kind::String, p);
    return;
  }
  switch (line_[p]) {
    // A backslash that ends the line is a 1-byte Escape.
    case '\\': Emit(Kind::Escape, std::min(p + 2, line_.size())); return;
    // As String, a lone "$" inside quotes is string text.
    case '$': ScanDollar(Kind::String); return;
    default: ScanBackquote(Kind::String); return;
  }
}

void TShellScanner::ScanDollar(Kind plainKind) {
  const unsigned char next = At(pos_ + 1);
  switch (next) {
    case '(':
      // "$((" keeps the current place. "$(" starts a command inside it.
      if (At(pos_ + 2) == '(') {
        if (Push(Frame::Arith, state_.place)) {
          Emit(Kind::Substitution, pos_ + 3);
          return;
        }
      } else if (Push(Frame::Paren, Place::Command)) {
        inWord_ = false;
        Emit(Kind::Substitution, pos_ + 2);
        return;
      }
      break;
    case '{':
      if (Push(Frame::Brace, Place::BraceName)) {
        Emit(Kind::Parameter, pos_ + 2);
        return;
      }
      break;
    case '\'':
      // $'...' and $"..." are quotes where quotes are: not in "..." or a here-document.
      if (plainKind == Kind::Word && Push(Frame::AnsiQuoted, state_.place)) {
        ScanAnsiQuoted(pos_ + 2);
        return;
      }
      break;
    case '"':
      if (plainKind == Kind::Word && Push(Frame::DoubleQuoted, state_.place)) {
        ScanDoubleQuoted(pos_ + 2);
        return;
      }
      break;
    default:
      // "$abc_1" takes the whole name, but "$10" is "$1" followed by "0".
      if (IsNameStart(next)) {
        std::size_t end = pos_ + 2;
        while (IsNameChar(At(end))) ++end;
        Emit(Kind::Parameter, end);
        return;
      }
      if (IsDigit(next) || IsSpecialParameter(next)) {
        Emit(Kind::Parameter, pos_ + 2);
        return;
      }
      break;
  }
  // A "$" with no expansion after it, or whose Push was refused, is one byte of the caller's kind.
  Emit(plainKind, pos_ + 1);
}

void TShellScanner::ScanBackquote(Kind plainKind) {
  // The same byte opens and closes, so a backquote with Backquote on top closes.
  if (Top() == Frame::Backquote) {
    Pop();
    Emit(Kind::Substitution, pos_ + 1);
  } else if (Push(Frame::Backquote, Place::Command)) {
    inWord_ = false;
    Emit(Kind::Substitution, pos_ + 1);
  } else {
    Emit(plainKind, pos_ + 1);
  }
}

// ---- Inside frames ----

void TShellScanner::ScanInFrame(Frame top) {
  switch (top) {
    case Frame::Brace: ScanBrace(); return;
    case Frame::Arith:
    case Frame::ArithCommand: ScanArithmetic(); return;
    case Frame::DoubleQuoted: ScanDoubleQuoted(pos_); return;
    case Frame::SingleQuoted: ScanSingleQuoted(pos_); return;
    case Frame::AnsiQuoted: ScanAnsiQuoted(pos_); return;
    // Any other kind is read as a here-document's body.
    default: ScanBody(); return;
  }
}

namespace {

// The operators of ${name OP word}, longest first where one begins another.
constexpr std::string_view kBraceOperators[] = {":-", ":=", ":?", ":+", "##", "%%", "//", "/#", "/%", "^^", ",,",
                                                "-",  "=",  "?",  "+",  "#",  "%",  "/",  "^",  ",",  "@",  ":"};

}  // namespace

void TShellScanner::ScanBrace() {
  const auto c = static_cast<unsigned char>(line_[pos_]);
  // "}" closes the frame from any place inside it.
  if (c == '}') {
    Pop();
    Emit(Kind::Parameter, pos_ + 1);
    return;
  }
  if (state_.place == Place::BraceName) {
    // In "${#}" the '#' is the parameter itself, so it is an operator only when no "}" follows.
    if ((c == '#' || c == '!') && At(pos_ + 1) != '}') {
      // ${#name} its length, ${!name} the variable it names.
      const unsigned char next = At(pos_ + 1);
      // "${#arr}" stays at BraceName for "arr". If no name or special follows, an operator comes
      // next.
      state_.place = IsNameChar(next) || IsSpecialParameter(next) ? Place::BraceName : Place::BraceOperator;
      Emit(Kind::Operator, pos_ + 1);
      return;
    }
    std::size_t end = pos_;
    if (IsNameStart(c)) {
      while (IsNameChar(At(end))) ++end;
    } else if (IsDigit(c)) {
      while (IsDigit(At(end))) ++end;
    } else if (IsSpecialParameter(c)) {
      end = pos_ + 1;
    }
    // The place becomes BraceOperator even when nothing was read, so an unknown byte is tried as
    // an operator.
    state_.place = Place::BraceOperator;
    if (end > pos_) {
      Emit(Kind::Parameter, end);
      return;
    }
  }
  if (state_.place == Place::BraceOperator) {
    if (c == '[' || c == ']') {
      // A subscript, to its "]"; the expansions and quotes inside it are read
      // as they are elsewhere, and the place stays until the operator.
      std::size_t p = pos_ + 1;
      if (c == '[') {
        // The subscript stops at "]" or at a quote or expansion byte, which is scanned next. A
        // later "]" comes back here and is emitted alone.
        while (p < line_.size() && line_[p] != ']' && !Has(static_cast<unsigned char>(line_[p]), kQuotedStop) &&
               line_[p] != '\'') {
          ++p;
        }
        if (p < line_.size() && line_[p] == ']') ++p;
      }
      Emit(Kind::Parameter, p);
      return;
    }
    // Quotes and expansions are never operators; they begin the word.
    if (c != '$' && c != '`' && c != '"' && c != '\'') {
      state_.place = Place::BraceWord;
      // The first match wins, so ":-" is found before ":" and "##" before "#".
      for (const std::string_view op : kBraceOperators) {
        if (line_.substr(pos_, op.size()) == op) {
          Emit(Kind::Operator, pos_ + op.size());
          return;
        }
      }
    }
  }
  // The word after the operator.
  switch (c) {
    case '$': ScanDollar(Kind::Word); return;
    case '`': ScanBackquote(Kind::Word); return;
    case '\\': ScanBackslash(); return;
    case '"':
      if (Push(Frame::DoubleQuoted, state_.place)) {
        ScanDoubleQuoted(pos_ + 1);
      } else {
        Emit(Kind::Word, pos_ + 1);
      }
      return;
    case '\'': {
      // Inside "...", a quote there is a quote character.
      const std::vector<std::uint32_t>& frames = state_.stacks.frames;
      // With DoubleQuoted just below the Brace frame, as in "${a:-'x'}", the single quotes are
      // literal characters.
      if (frames.size() >= 2 && Frames::Frame(frames[frames.size() - 2]) == Frame::DoubleQuoted) {
        Emit(Kind::Word, pos_ + 1);
      } else {
        ScanSingleQuoted(pos_ + 1);
      }
      return;
    }
    default: break;
  }
  // The rest of the word, up to "}" or a byte read on its own.
  std::size_t p = pos_ + 1;
  while (p < line_.size() && !Has(static_cast<unsigned char>(line_[p]), kBraceStop)) ++p;
  Emit(Kind::Word, p);
}

void TShellScanner::ScanArithmetic() {
  const auto c = static_cast<unsigned char>(line_[pos_]);
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  if (IsDigit(c)) {
    // 42, 0x1F, 0777, 16#ff, 64#@_
    std::size_t end = pos_ + 1;
    // '#' and '@' keep based numbers whole: "16#ff", "64#@_".
    while (end < line_.size() && (IsNameChar(static_cast<unsigned char>(line_[end])) || line_[end] == '#' ||
                                  line_[end] == '@')) {
      ++end;
    }
    Emit(Kind::Number, end);
    return;
  }
  if (byte_class::Is(c, byte_class::kNameStart)) {
    std::size_t end = pos_ + 1;
    while (end < line_.size() && byte_class::Is(static_cast<unsigned char>(line_[end]), byte_class::kName)) ++end;
    // An array's element, name[index], is a parameter as ${name[index]} is.
    if (At(end) == '[') {
      std::size_t p = end + 1;
      int depth = 1;
      while (p < line_.size() && depth > 0) {
        if (line_[p] == '[') ++depth;
        if (line_[p] == ']') --depth;
        ++p;
      }
      if (depth == 0) {
        Emit(Kind::Parameter, p);
        return;
      }
    }
    Emit(Kind::Word, end);
    return;
  }
  switch (c) {
    case '$': ScanDollar(Kind::Word); return;
    case '`': ScanBackquote(Kind::Word); return;
    case '\\': ScanBackslash(); return;
    case '"':
      if (Push(Frame::DoubleQuoted, state_.place)) {
        ScanDoubleQuoted(pos_ + 1);
      } else {
        Emit(Kind::Word, pos_ + 1);
      }
      return;
    case '\'': ScanSingleQuoted(pos_ + 1); return;
    case '(':
      // A grouping "(" is counted, so its ")" does not close the frame.
      CountParen();
      Emit(Kind::Operator, pos_ + 1);
      return;
    case ')': {
      if (UncountParen()) {
        Emit(Kind::Operator, pos_ + 1);
        return;
      }
      const bool command = Top() == Frame::ArithCommand;
      // "))" is taken as two bytes. A command form ends like an operator with the word closed;
      // "$((...))" is a Substitution and its word goes on.
      const std::size_t end = At(pos_ + 1) == ')' ? pos_ + 2 : pos_ + 1;
      Pop();
      inWord_ = !command;
      Emit(command ? Kind::Operator : Kind::Substitution, end);
      return;
    }
    case ';':
    case '[':
    // ';' is for's separator in "((i=0; i<n; i++))".
    case ']': Emit(Kind::Operator, pos_ + 1); return;
    default: break;
  }
  if (Has(c, kArithOp)) {
    std::size_t end = pos_ + 1;
    while (end < line_.size() && Has(static_cast<unsigned char>(line_[end]), kArithOp)) ++end;
    Emit(Kind::Operator, end);
    return;
  }
  // Any other byte is a one-byte Word.
  Emit(Kind::Word, pos_ + 1);
}

void TShellScanner::ScanBody() {
  if (terminator_) {
    ScanTerminator();
    return;
  }
  // A quoted delimiter makes the body plain text with no expansions: the whole line is one token.
  if (state_.stacks.frames.back() & Frames::kQuoted) {
    Emit(Kind::HereDoc, line_.size());
    return;
  }
  std::size_t p = pos_;
  for (;;) {
    while (p < line_.size() && !Has(static_cast<unsigned char>(line_[p]), kBodyStop)) ++p;
    // A backslash keeps its meaning only before $ ` \ and the line's end.
    if (p + 1 < line_.size() && line_[p] == '\\') {
      const char next = line_[p + 1];
      if (next != '$' && next != '`' && next != '\\') {
        p += 2;
        continue;
      }
    }
    break;
  }
  // Text before a special byte comes first.
  if (p > pos_) {
    Emit(Kind::HereDoc, p);
    return;
  }
  switch (line_[p]) {
    // A backslash that ends the line is a 1-byte Escape.
    case '\\': Emit(Kind::Escape, std::min(p + 2, line_.size())); return;
    // A lone "$" in a body is body text.
    case '$': ScanDollar(Kind::HereDoc); return;
    default: ScanBackquote(Kind::HereDoc); return;
  }
}

void TShellScanner::ScanTerminator() {
  // <<- strips the leading tabs of the body's lines and of this one.
  if (line_[pos_] == '\t' && (state_.stacks.frames.back() & Frames::kStripTabs)) {
    std::size_t p = pos_;
    while (p < line_.size() && line_[p] == '\t') ++p;
    Emit(Kind::Space, p);
    return;
  }
  // The rest of the closing line is the delimiter.
  Emit(Kind::HereDocTag, line_.size());
}

}  // namespace varnel
