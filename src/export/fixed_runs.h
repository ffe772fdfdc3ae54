// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The export engine's fast path for writers with fixed mark-up, and the tables
// it copies with. Private to the engine: the engine includes it for the scanner
// base, and a caller that knows its scanner's type includes it to compile the
// path for that type (SetTypedHighlighter), which then calls the scanner
// directly instead of through TCustomScanner for every token.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/exporter.h"
#include "platform/code_page.h"
#include "platform/text_encoding.h"
#include "platform/wide_bytes.h"

namespace varnel {
namespace fixed_runs {

// A long token is made safe a piece at a time, so that the room asked for the
// worst case (every byte replaced by the longest entity) stays small whatever
// the token's length.
constexpr size_t kCopyPiece = 64 * 1024;

// Where the piece of [begin, end) that starts at `begin` ends: about
// kCopyPiece bytes on, before a byte that starts a UTF-8 character (or is
// ASCII), so that no character is cut in two.
inline const char* PieceEnd(const char* begin, const char* end) {
  if (static_cast<size_t>(end - begin) <= kCopyPiece) return end;
  const char* const cut = begin + kCopyPiece;
  const auto continues = [](const char* at) { return (static_cast<unsigned char>(*at) & 0xC0u) == 0x80u; };
  for (const char* at = cut; at > cut - 4; --at) {
    if (!continues(at)) return at;
  }
  // Four continuation bytes in a row: no character begun before them reaches the cut.
  return cut;
}

inline char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A character that the page's code page cannot hold, as "&#x3BB;": at most
// kLongestReference bytes.
constexpr size_t kLongestReference = 10;
inline char* PutCharacterReference(char* out, char32_t ch) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out = Put(out, "&#x");
  int shift = 20;
  while (shift > 0 && ((ch >> shift) & 0xFu) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) *out++ = kDigits[(ch >> shift) & 0xFu];
  *out++ = ';';
  return out;
}

// The character a page shows for a character of the text. The C1 controls,
// which a browser reading the page as Windows-1252 would show as that code
// page's characters, and U+FFFE and U+FFFF, which XML allows in no form, are
// shown as U+FFFD.
constexpr char32_t PageCharacter(char32_t ch) {
  if ((ch >= 0x80 && ch <= 0x9F) || ch == 0xFFFE || ch == 0xFFFF) return kReplacementCharacter;
  return ch;
}

// The character of a UTF-8 text at `p` as the page shows it; `p` moves past
// it. A byte that starts no well-formed sequence stands for U+FFFD on its own.
inline char32_t TakeUtf8Character(const char*& p, const char* end) {
  const TUtf8Sequence sequence = DecodeUtf8(p, end);
  if (sequence.length == 0) {
    ++p;
    return kReplacementCharacter;
  }
  p += sequence.length;
  return PageCharacter(sequence.character);
}

// A short text kept padded, so that it is copied with a few fixed-size moves
// instead of a call; the destination needs kPaddedText bytes of room.
constexpr size_t kPaddedText = 64;
struct TPaddedText {
  std::array<char, kPaddedText> bytes{};
  std::string_view text;

  explicit TPaddedText(std::string_view value) : text(value) {
    std::memcpy(bytes.data(), value.data(), std::min(value.size(), kPaddedText));
  }
  char* PutInto(char* out) const {
    if (text.size() > kPaddedText) return Put(out, text);
    std::memcpy(out, bytes.data(), kPaddedText);
    return out + text.size();
  }
};

// Replacement texts by byte value, and the same texts padded so that one is
// copied with one store.
struct TEntityTable {
  static constexpr size_t kPacked = 16;
  std::array<std::string_view, 256> text{};
  std::array<bool, 256> hasEntity{};
  std::array<std::array<char, kPacked>, 256> packed{};
  size_t longest = 1;

  void Set(unsigned char byte, const char* value) {
    text[byte] = value ? std::string_view(value) : std::string_view();
    hasEntity[byte] = value != nullptr;
    packed[byte] = {};
    // An entry removed has no text to copy (and memcpy takes no null pointer).
    if (value) std::memcpy(packed[byte].data(), text[byte].data(), std::min(text[byte].size(), kPacked));
    longest = 1;
    for (const std::string_view other : text) longest = std::max(longest, other.size());
  }
};

// Makes text safe sixteen bytes at a time where it can: a stretch without a
// byte that may need replacing is copied whole. Such bytes are those of up to
// four printable ASCII values, the controls (the tab only when it has an
// entry, DEL when it has one), and every byte from 0x80 up, whose table entry
// is then looked at on its own. Other tables, and the last bytes of a line, go
// byte by byte. In a UTF-8 text a byte from 0x80 up starts a character: one that
// Windows-1252 holds goes out as that byte would, any other as a numeric
// character reference, so a text gives the same page in either encoding.
class TSafeCopier {
 public:
  TSafeCopier(const TEntityTable& table, TTextEncoding encoding)
      : hasEntity_(table.hasEntity),
        entities_(table.text),
        packed_(table.packed),
        utf8_(encoding == TTextEncoding::Utf8) {
    for (size_t byte = 0; byte < 0x20; ++byte) controls_ = controls_ || hasEntity_[byte];
    controls_ = controls_ || hasEntity_[0x7F];
    // Tabs are common in code; they are looked at only when they are replaced.
    if (!hasEntity_['\t']) passed_ = SplatWide('\t');
    size_t count = 0;
    for (size_t byte = 0x20; byte < 0x7F; ++byte) {
      if (!hasEntity_[byte]) continue;
      if (count == kWatched) {
        wide_ = false;
        return;
      }
      watched_[count++] = SplatWide(static_cast<unsigned char>(byte));
    }
    // Unused slots repeat 0x80, which is looked at anyway.
    for (; count < kWatched; ++count) watched_[count] = SplatWide(0x80);
  }

  // Appends the safe form of [p, end) to `out`. [p, end) lies in [p, lineEnd),
  // all of which may be read. Writes up to 16 bytes past what it appends.
  // A UTF-8 character is never split: the scanner ends tokens only next to
  // ASCII bytes.
  char* Copy(char* out, const char* p, const char* end, const char* lineEnd) const {
    if (wide_) {
      while (lineEnd - p >= static_cast<std::ptrdiff_t>(kWideBytes) && p < end) {
        const TWideBytes bytes = LoadWide(p);
        std::memcpy(out, &bytes, kWideBytes);
        TWideBytes marks = controls_ ? ControlOrHighBytes(bytes) : HighBytes(bytes);
        for (const TWideBytes& value : watched_) marks |= reinterpret_cast<TWideBytes>(bytes == value);
        const size_t plain = std::min(FirstMarked(marks), static_cast<size_t>(end - p));
        p += plain;
        out += plain;
        if (plain < kWideBytes && p < end) out = CopyCharacter(out, p, end);
      }
    }
    while (p < end) out = CopyCharacter(out, p, end);
    return out;
  }

 private:
  static constexpr size_t kWatched = 4;

  // The character at `p`, which moves past it.
  char* CopyCharacter(char* out, const char*& p, const char* end) const {
    const auto byte = static_cast<unsigned char>(*p);
    if (!utf8_ || byte < 0x80) {
      ++p;
      return CopyByte(out, byte);
    }
    const char32_t ch = TakeUtf8Character(p, end);
    if (const auto held = Cp1252ByteOf(ch)) return CopyByte(out, *held);
    return PutCharacterReference(out, ch);
  }

  char* CopyByte(char* out, unsigned char byte) const {
    if (!hasEntity_[byte]) {
      *out = static_cast<char>(byte);
      return out + 1;
    }
    const std::string_view entity = entities_[byte];
    if (entity.size() > packed_[byte].size()) return Put(out, entity);
    std::memcpy(out, packed_[byte].data(), packed_[byte].size());
    return out + entity.size();
  }

  const std::array<bool, 256>& hasEntity_;
  const std::array<std::string_view, 256>& entities_;
  const std::array<std::array<char, TEntityTable::kPacked>, 256>& packed_;
  // Each byte 0xFF where the byte of `bytes` is a control (but passed_), DEL,
  // or 0x80 and more: one signed comparison, since adding one takes DEL to
  // -128 and the controls to 1..32.
  TWideBytes ControlOrHighBytes(TWideBytes bytes) const {
    const TWideSignedBytes next = reinterpret_cast<TWideSignedBytes>(bytes + 1);
    return reinterpret_cast<TWideBytes>(next <= 0x20) & reinterpret_cast<TWideBytes>(bytes != passed_);
  }

  std::array<TWideBytes, kWatched> watched_{};
  bool controls_ = false;                // controls or DEL may be replaced
  TWideBytes passed_ = SplatWide(0x20);  // a control that never is, when there is one: the tab
  bool wide_ = true;
  bool utf8_;
};

// A scanner whose token's attribute follows from its kind alone: it reports the
// kind without a virtual call and says how many kinds there are.
template <class Scanner>
concept KindedScanner = requires(const Scanner& scanner) {
  scanner.Kind();
  { Scanner::KindCount } -> std::convertible_to<size_t>;
};

template <class Scanner>
constexpr size_t KindSlots() {
  if constexpr (KindedScanner<Scanner>) {
    return Scanner::KindCount;
  } else {
    return 0;
  }
}

// What tells runs apart, the rule of TakeTokenAttribute: a token continues the
// run unless its background (when backgrounds are in use; else clNone here),
// foreground or style differs.
struct TLookValue {
  TColor background;
  TColor foreground;
  TFontStyles style;
  bool operator==(const TLookValue&) const = default;
};

// A scanner's attributes and the Highlighter's of the same names, for a
// scanner that is a copy of the Highlighter; empty for the Highlighter itself.
using TAttributeMap = std::vector<std::pair<TTokenAttributes*, TTokenAttributes*>>;

// Thrown when a piece's bytes would outgrow the buffer's cap.
struct TPieceFull {};

// The bytes a worker writes for a piece: grown on demand, without the zero
// filling of a string, up to a cap that keeps the pieces in flight small.
class TPieceBuffer {
 public:
  explicit TPieceBuffer(size_t cap) : cap_(cap) {}
  char* Data() { return bytes_.get(); }
  const char* Data() const { return bytes_.get(); }
  size_t Size() const { return size_; }
  // Room for `size` more bytes past `used`; TPieceFull beyond the cap.
  void Extend(size_t size);

  size_t used = 0;

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t cap_;
};

}  // namespace fixed_runs

struct TCustomExporter::TExportRange {
  const TLineSource& lines;
  int startLine;
  int stopLine;
  long long startColumn;  // 1-based, in the start line
  long long stopColumn;   // 1-based and exclusive, in the stop line
  TTextEncoding encoding;

  std::string_view Line(int line) const {
    std::string_view text = lines.LineAt(line - 1);
    if (line == stopLine) text = text.substr(0, static_cast<size_t>(stopColumn - 1));
    if (line == startLine && startColumn > 1) text.remove_prefix(static_cast<size_t>(startColumn - 1));
    return text;
  }
};

// Writes the runs of a range of lines, token by token, into the exporter's
// buffer or into a piece's buffer of its own; keeps where the writing stands
// from one call to the next.
template <class Scanner>
class TCustomExporter::TRunWriter {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // What a run needs of an attribute, worked out on its first token.
  struct TRunLook {
    TTokenAttributes* scanned;    // as the scanner gives it
    TTokenAttributes* attribute;  // the Highlighter's own of the same name
    TColor background;
    TColor foreground;
    TFontStyles style;
    fixed_runs::TLookValue value;
    size_t look;  // the same for attributes whose tokens share a run
    fixed_runs::TPaddedText opening;
  };
  // Where the writing stands; entries are indexes in Looks().
  struct TState {
    size_t runLook = kNone;      // the look of the run open
    size_t runIndex = kNone;     // the attribute that opened it
    size_t takenIndex = kNone;   // the attribute of the last token
    std::uint32_t openings = 0;  // runs opened so far
    std::uint32_t tokens = 0;    // tokens written so far
    size_t firstOpening = 0;     // where the first opening begins, once a run was opened
    size_t firstIndex = kNone;   // the attribute that opened the first run
  };
  TRunWriter(TCustomExporter& exporter, Scanner& scanner, const TFixedMarkup& markup, TTextEncoding encoding,
             fixed_runs::TAttributeMap map = {})
      : exporter_(exporter),
        scanner_(scanner),
        map_(std::move(map)),
        safe_(*exporter.entities_, encoding),
        // What one byte of a token may grow to: a UTF-8 byte of no character
        // becomes "&#xFFFD;", and no longer character reference is written for
        // fewer bytes.
        perByte_(encoding == TTextEncoding::Utf8
                     ? std::max(exporter.entities_->longest, fixed_runs::kLongestReference - 2)
                     : exporter.entities_->longest),
        closing_(markup.runClosing),
        lineBreak_(markup.lineBreak),
        // Padded copies may write past their text.
        markupRoom_(2 * fixed_runs::kPaddedText + markup.runClosing.size() + fixed_runs::TEntityTable::kPacked) {
    byKind_.fill(kNone);
  }

  Scanner& ScannerOf() { return scanner_; }
  const std::vector<TRunLook>& Looks() const { return looks_; }
  const TState& State() const { return state_; }
  // Writes into the piece's buffer from its start, with no run open.
  void Restart(fixed_runs::TPieceBuffer& piece) {
    piece_ = &piece;
    piece_->used = 0;
    state_ = TState{};
  }
  // The look of the run open, if one is.
  const fixed_runs::TLookValue* OpenLook() const {
    return state_.runIndex == kNone ? nullptr : &looks_[state_.runIndex].value;
  }
  // The run open is the one `attribute` (the Highlighter's own) opened.
  void SetOpen(TTokenAttributes* attribute) {
    state_.runIndex = LookIndex(attribute);
    state_.runLook = looks_[state_.runIndex].look;
  }
  void SetTaken(TTokenAttributes* attribute) { state_.takenIndex = LookIndex(attribute); }

  // Writes lines first to last, calling atLine(line, state, offset) before
  // each, with the offset of the line's first byte in the buffer written.
  template <class AtLine>
  void WriteLines(const TExportRange& range, int first, int last, AtLine&& atLine) {
    char* base;
    char* limit;
    char* out;
    Area(base, out, limit);
    const auto room = [&](size_t size) {
      if (static_cast<size_t>(limit - out) >= size) return;
      const auto used = static_cast<size_t>(out - base);
      Extend(used, size);
      Area(base, out, limit);
    };
    TState s = state_;
    // Kept when the writing fails too: a piece that ran out of room still
    // tells where its first run opened.
    struct TKeep {
      TState& to;
      const TState& from;
      ~TKeep() { to = from; }
    } keep{state_, s};

    for (int i = first; i <= last; ++i) {
      atLine(i, static_cast<const TState&>(s), static_cast<size_t>(out - base));
      const std::string_view line = range.Line(i);
      const char* const lineEnd = line.data() + line.size();
      scanner_.StartLine(line, i);
      while (!scanner_.LineDone()) {
        const size_t index = CurrentIndex();
        const std::string_view token = scanner_.TokenView();
        room(markupRoom_ + longestOpening_ + std::min(token.size(), fixed_runs::kCopyPiece) * perByte_);
        const TRunLook& look = looks_[index];
        if (look.look != s.runLook) {
          if (s.runLook != kNone) {
            out = closing_.PutInto(out);
          } else {
            s.firstOpening = static_cast<size_t>(out - base);
            s.firstIndex = index;
          }
          out = look.opening.PutInto(out);
          s.runLook = look.look;
          s.runIndex = index;
          ++s.openings;
        }
        const char* begin = token.data();
        const char* const end = begin + token.size();
        // A scanner of the contract views tokens in its line; any other token is
        // copied without reading around it.
        const std::less_equal<const char*> notAfter;
        const bool inLine = notAfter(line.data(), begin) && notAfter(end, lineEnd);
        for (;;) {
          const char* const pieceEnd = fixed_runs::PieceEnd(begin, end);
          out = safe_.Copy(out, begin, pieceEnd, inLine ? lineEnd : end);
          if (pieceEnd == end) break;
          begin = pieceEnd;
          room(markupRoom_ + std::min(static_cast<size_t>(end - begin), fixed_runs::kCopyPiece) * perByte_);
        }
        s.takenIndex = index;
        ++s.tokens;
        scanner_.NextToken();
      }
      room(markupRoom_);
      out = lineBreak_.PutInto(out);
    }
    Settle(static_cast<size_t>(out - base));
  }

  // Appends bytes written elsewhere to the exporter's buffer. Copied straight
  // behind the written bytes rather than into zero bytes run ahead of them:
  // this is most of the page, and one pass over it fewer counts.
  void Append(std::string_view bytes) {
    std::string& page = *exporter_.buffer_;
    if (exporter_.used_ + bytes.size() > page.capacity()) {
      exporter_.AppendText(bytes);  // the block grows, as for any text
      return;
    }
    page.resize(exporter_.used_);  // shorter: nothing is written
    page.append(bytes);
    exporter_.used_ = page.size();
  }

  // Where the writing ends: in a piece's buffer, the offset past its last byte.
  size_t Used() const { return piece_ ? piece_->used : exporter_.used_; }

  // Closes the run open, the end of an export.
  void Close() {
    if (state_.runLook == kNone) return;
    char* base;
    char* limit;
    char* out;
    Area(base, out, limit);
    if (static_cast<size_t>(limit - out) < markupRoom_) {
      Extend(static_cast<size_t>(out - base), markupRoom_);
      Area(base, out, limit);
    }
    out = closing_.PutInto(out);
    Settle(static_cast<size_t>(out - base));
  }

  // Leaves the engine's state as the hooks would have left it.
  void Finish() {
    if (state_.runIndex != kNone) {
      const TRunLook& run = looks_[state_.runIndex];
      exporter_.firstRunPending_ = false;
      exporter_.runBackground_ = run.background;
      exporter_.runForeground_ = run.foreground;
      exporter_.runStyle_ = run.style;
    }
    if (state_.takenIndex != kNone) exporter_.takenAttribute_ = looks_[state_.takenIndex].attribute;
  }

 private:
  void Area(char*& base, char*& out, char*& limit) const {
    if (piece_) {
      base = piece_->Data();
      out = base + piece_->used;
      limit = base + piece_->Size();
    } else {
      base = exporter_.buffer_->data();
      out = base + exporter_.used_;
      limit = base + exporter_.buffer_->size();
    }
  }
  void Settle(size_t used) {
    if (piece_) {
      piece_->used = used;
    } else {
      exporter_.used_ = used;
    }
  }
  // Room for `size` bytes past the `used` bytes written.
  void Extend(size_t used, size_t size) {
    Settle(used);
    if (piece_) {
      piece_->Extend(size);
    } else {
      exporter_.ExtendOutput(size);
    }
  }

  TTokenAttributes* Own(TTokenAttributes* scanned) const {
    for (const auto& [theirs, own] : map_) {
      if (theirs == scanned) return own;
    }
    return scanned;
  }

  size_t LookIndex(TTokenAttributes* scanned) {
    for (size_t k = 0; k < looks_.size(); ++k) {
      if (looks_[k].scanned == scanned) return k;
    }
    TTokenAttributes* const attribute = Own(scanned);
    openings_.push_back(std::make_unique<std::string>(exporter_.RunOpening(attribute)));
    TRunLook entry{scanned,
                   attribute,
                   EffectiveColor(attribute ? attribute->Background() : clNone, exporter_.color_),
                   EffectiveColor(attribute ? attribute->Foreground() : clNone, exporter_.font_.Color),
                   attribute ? attribute->Style() : TFontStyles{0},
                   {},
                   looks_.size(),
                   fixed_runs::TPaddedText(*openings_.back())};
    // The rule of TakeTokenAttribute: a token continues the run unless its
    // background (when in use), foreground or style differs.
    entry.value = {exporter_.useBackground_ ? entry.background : clNone, entry.foreground, entry.style};
    for (const TRunLook& other : looks_) {
      if (other.value == entry.value) {
        entry.look = other.look;
        break;
      }
    }
    longestOpening_ = std::max(longestOpening_, entry.opening.text.size());
    looks_.push_back(std::move(entry));
    return looks_.size() - 1;
  }

  // The look of the current token. A scanner whose attribute follows from its
  // token kind has its looks found by kind; a kind outside its count, and any
  // other scanner, by the attribute.
  size_t CurrentIndex() {
    if constexpr (fixed_runs::KindedScanner<Scanner>) {
      const auto kind = static_cast<size_t>(scanner_.Kind());
      if (kind < byKind_.size()) {
        size_t& index = byKind_[kind];
        if (index == kNone) index = LookIndex(scanner_.TokenAttribute());
        return index;
      }
    }
    TTokenAttributes* attribute = scanner_.TokenAttribute();
    if (attribute != lastAttribute_ || lastIndex_ == kNone) {
      lastAttribute_ = attribute;
      lastIndex_ = LookIndex(attribute);
    }
    return lastIndex_;
  }

  TCustomExporter& exporter_;
  Scanner& scanner_;
  fixed_runs::TAttributeMap map_;
  std::vector<TRunLook> looks_;
  // Openings outlive the looks list's growth.
  std::vector<std::unique_ptr<std::string>> openings_;
  size_t longestOpening_ = 0;
  std::array<size_t, fixed_runs::KindSlots<Scanner>()> byKind_;
  TTokenAttributes* lastAttribute_ = nullptr;
  size_t lastIndex_ = kNone;
  const fixed_runs::TSafeCopier safe_;
  const size_t perByte_;
  const fixed_runs::TPaddedText closing_;
  const fixed_runs::TPaddedText lineBreak_;
  const size_t markupRoom_;
  fixed_runs::TPieceBuffer* piece_ = nullptr;
  TState state_;
};

template <class Scanner>
void TCustomExporter::WriteFixedRuns(Scanner& scanner, const TFixedMarkup& markup, const TExportRange& range) {
  TRunWriter<Scanner> writer(*this, scanner, markup, range.encoding);
  writer.WriteLines(range, range.startLine, range.stopLine,
                    [&](int line, const auto&, size_t) { ReportProgress(range, line); });
  writer.Close();
  writer.Finish();
}

template <class Scanner>
void TCustomExporter::WriteTypedRuns(const TFixedMarkup& markup, const TExportRange& range) {
  Scanner& scanner = static_cast<Scanner&>(*highlighter_);
  if (threads_ > 1 && WriteParallelRuns(scanner, markup, range)) return;
  WriteFixedRuns(scanner, markup, range);
}

template <class Scanner>
void TCustomExporter::SetTypedHighlighter(Scanner& scanner) {
  SetHighlighter(&scanner);
  fixedRuns_ = &TCustomExporter::WriteTypedRuns<Scanner>;
}

}  // namespace varnel

#include "export/parallel_runs.h"
