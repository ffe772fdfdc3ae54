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
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// The character of a UTF-8 text at `p`, which moves past it. A byte that
// starts no well-formed sequence stands for U+FFFD on its own.
inline char32_t TakeUtf8Character(const char*& p, const char* end) {
  const TUtf8Sequence sequence = DecodeUtf8(p, end);
  if (sequence.length == 0) {
    ++p;
    return kReplacementCharacter;
  }
  p += sequence.length;
  return sequence.character;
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
// four ASCII values, and every byte from 0x80 up, whose table entry is then
// looked at on its own. Other tables, and the last bytes of a line, go byte by
// byte. In a UTF-8 text a byte from 0x80 up starts a character: one that
// Windows-1252 holds goes out as that byte would, any other as a numeric
// character reference, so a text gives the same page in either encoding.
class TSafeCopier {
 public:
  TSafeCopier(const TEntityTable& table, TTextEncoding encoding)
      : hasEntity_(table.hasEntity),
        entities_(table.text),
        packed_(table.packed),
        utf8_(encoding == TTextEncoding::Utf8) {
    size_t count = 0;
    for (size_t byte = 0; byte < 0x80; ++byte) {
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
        TWideBytes marks = HighBytes(bytes);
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
  std::array<TWideBytes, kWatched> watched_{};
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

template <class Scanner>
void TCustomExporter::WriteFixedRuns(Scanner& scanner, const TFixedMarkup& markup, const TExportRange& range) {
  // What a run needs of an attribute, worked out on its first token.
  struct TRunLook {
    TTokenAttributes* attribute;
    TColor background;
    TColor foreground;
    TFontStyles style;
    size_t look;  // the same for attributes whose tokens share a run
    fixed_runs::TPaddedText opening;
  };
  // Openings outlive the looks list's growth.
  std::vector<std::unique_ptr<std::string>> openings;
  std::vector<TRunLook> looks;
  size_t longestOpening = 0;
  const auto lookIndex = [&](TTokenAttributes* attribute) {
    for (size_t k = 0; k < looks.size(); ++k) {
      if (looks[k].attribute == attribute) return k;
    }
    openings.push_back(std::make_unique<std::string>(RunOpening(attribute)));
    TRunLook entry{attribute,
                   EffectiveColor(attribute ? attribute->Background() : clNone, color_),
                   EffectiveColor(attribute ? attribute->Foreground() : clNone, font_.Color),
                   attribute ? attribute->Style() : TFontStyles{0},
                   looks.size(),
                   fixed_runs::TPaddedText(*openings.back())};
    // The rule of TakeTokenAttribute: a token continues the run unless its
    // background (when in use), foreground or style differs.
    for (const TRunLook& other : looks) {
      if ((!useBackground_ || other.background == entry.background) && other.foreground == entry.foreground &&
          other.style == entry.style) {
        entry.look = other.look;
        break;
      }
    }
    longestOpening = std::max(longestOpening, entry.opening.text.size());
    looks.push_back(std::move(entry));
    return looks.size() - 1;
  };

  constexpr size_t kNone = static_cast<size_t>(-1);
  // A scanner whose attribute follows from its token kind has its looks found
  // by kind; a kind outside its count, and any other scanner, by the attribute.
  std::array<size_t, fixed_runs::KindSlots<Scanner>()> byKind;
  byKind.fill(kNone);
  TTokenAttributes* lastAttribute = nullptr;
  size_t lastIndex = kNone;
  const auto currentIndex = [&] {
    if constexpr (fixed_runs::KindedScanner<Scanner>) {
      const auto kind = static_cast<size_t>(scanner.Kind());
      if (kind < byKind.size()) {
        size_t& index = byKind[kind];
        if (index == kNone) index = lookIndex(scanner.TokenAttribute());
        return index;
      }
    }
    TTokenAttributes* attribute = scanner.TokenAttribute();
    if (attribute != lastAttribute || lastIndex == kNone) {
      lastAttribute = attribute;
      lastIndex = lookIndex(attribute);
    }
    return lastIndex;
  };

  const fixed_runs::TSafeCopier safe(*entities_, range.encoding);
  // What one byte of a token may grow to: a UTF-8 byte of no character becomes
  // "&#xFFFD;", and no longer character reference is written for fewer bytes.
  const size_t perByte =
      range.encoding == TTextEncoding::Utf8 ? std::max(entities_->longest, fixed_runs::kLongestReference - 2)
                                            : entities_->longest;
  const fixed_runs::TPaddedText closing(markup.runClosing);
  const fixed_runs::TPaddedText lineBreak(markup.lineBreak);

  char* out = buffer_->data() + used_;
  char* limit = buffer_->data() + buffer_->size();
  const auto room = [&](size_t size) {
    if (static_cast<size_t>(limit - out) >= size) return;
    used_ = static_cast<size_t>(out - buffer_->data());
    ExtendOutput(size);
    out = buffer_->data() + used_;
    limit = buffer_->data() + buffer_->size();
  };
  // Padded copies may write past their text.
  const size_t markupRoom = 2 * fixed_runs::kPaddedText + markup.runClosing.size() + fixed_runs::TEntityTable::kPacked;

  size_t runLook = kNone;
  size_t runIndex = kNone;  // the attribute that opened the run
  size_t takenIndex = kNone;
  for (int i = range.startLine; i <= range.stopLine; ++i) {
    ReportProgress(range, i);
    const std::string_view line = range.Line(i);
    const char* const lineEnd = line.data() + line.size();
    scanner.StartLine(line, i);
    while (!scanner.LineDone()) {
      const size_t index = currentIndex();
      const std::string_view token = scanner.TokenView();
      room(markupRoom + longestOpening + std::min(token.size(), fixed_runs::kCopyPiece) * perByte);
      const TRunLook& look = looks[index];
      if (look.look != runLook) {
        if (runLook != kNone) out = closing.PutInto(out);
        out = look.opening.PutInto(out);
        runLook = look.look;
        runIndex = index;
      }
      const char* begin = token.data();
      const char* const end = begin + token.size();
      // A scanner of the contract views tokens in its line; any other token is
      // copied without reading around it.
      const std::less_equal<const char*> notAfter;
      const bool inLine = notAfter(line.data(), begin) && notAfter(end, lineEnd);
      for (;;) {
        const char* const pieceEnd = fixed_runs::PieceEnd(begin, end);
        out = safe.Copy(out, begin, pieceEnd, inLine ? lineEnd : end);
        if (pieceEnd == end) break;
        begin = pieceEnd;
        room(markupRoom + std::min(static_cast<size_t>(end - begin), fixed_runs::kCopyPiece) * perByte);
      }
      takenIndex = index;
      scanner.NextToken();
    }
    room(markupRoom);
    out = lineBreak.PutInto(out);
  }
  if (runLook != kNone) {
    room(markupRoom);
    out = closing.PutInto(out);
  }
  used_ = static_cast<size_t>(out - buffer_->data());

  // The engine's state as the hooks would have left it.
  if (runIndex != kNone) {
    firstRunPending_ = false;
    runBackground_ = looks[runIndex].background;
    runForeground_ = looks[runIndex].foreground;
    runStyle_ = looks[runIndex].style;
  }
  if (takenIndex != kNone) takenAttribute_ = looks[takenIndex].attribute;
}

template <class Scanner>
void TCustomExporter::WriteTypedRuns(const TFixedMarkup& markup, const TExportRange& range) {
  WriteFixedRuns(static_cast<Scanner&>(*highlighter_), markup, range);
}

template <class Scanner>
void TCustomExporter::SetTypedHighlighter(Scanner& scanner) {
  SetHighlighter(&scanner);
  fixedRuns_ = &TCustomExporter::WriteTypedRuns<Scanner>;
}

}  // namespace varnel
