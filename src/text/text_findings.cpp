// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_findings.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/text_encoding.h"
#include "platform/wide_bytes.h"

namespace varnel {
namespace {

// The part of a line the page shows.
std::string_view Shown(std::string_view line) { return line.substr(0, line.find('\0')); }

void Add(TFinding& finding, std::size_t count, int line) {
  if (count == 0) return;
  if (!finding) finding.firstLine = line;
  finding.count += count;
  ++finding.lines;
}

template <class CountInLine>
TFinding Find(const TLineSource& lines, CountInLine countInLine) {
  TFinding finding;
  for (int i = 0; i < lines.LineCount(); ++i) Add(finding, countInLine(Shown(lines.LineAt(i))), i + 1);
  return finding;
}

bool IsStandIn(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

// Each byte 0xFF where the byte is a control but the tab, or DEL: adding one
// takes DEL to -128 and the controls to 1..32, as signed bytes; the bytes from
// 0x80 up, at or below 0 then too, are taken out again.
TWideBytes StandIns(TWideBytes bytes) {
  return reinterpret_cast<TWideBytes>(reinterpret_cast<TWideSignedBytes>(bytes + 1) <= 0x20) &
         reinterpret_cast<TWideBytes>(bytes != SplatWide('\t')) & ~HighBytes(bytes);
}

std::size_t CountMarked(TWideBytes marks) {
  std::uint64_t halves[2];
  std::memcpy(halves, &marks, kWideBytes);
  if ((halves[0] | halves[1]) == 0) return 0;  // the common case, without counting bits
  return static_cast<std::size_t>(std::popcount(halves[0]) + std::popcount(halves[1])) / 8;
}

// The controls but the tab, and DEL, in a line: sixteen bytes at a time, as
// most lines hold none. A line's last bytes are the last sixteen, less those
// counted already.
std::size_t CountStandIns(std::string_view line) {
  if (line.size() < kWideBytes) {
    std::size_t count = 0;
    for (const char c : line) count += IsStandIn(static_cast<unsigned char>(c)) ? 1u : 0u;
    return count;
  }
  std::size_t count = 0;
  std::size_t pos = 0;
  for (; line.size() - pos >= kWideBytes; pos += kWideBytes) count += CountMarked(StandIns(LoadWide(line.data() + pos)));
  if (pos == line.size()) return count;
  const auto counted = static_cast<unsigned char>(kWideBytes - (line.size() - pos));
  const TWideBytes place = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const TWideBytes fresh = reinterpret_cast<TWideBytes>(place >= SplatWide(counted));
  return count + CountMarked(StandIns(LoadWide(line.data() + line.size() - kWideBytes)) & fresh);
}

}  // namespace

bool PlainAscii(std::string_view text) {
  // Line breaks are no stand-ins here: the text is read whole, breaks and all.
  const auto plain = [](unsigned char c) { return c < 0x80 && (!IsStandIn(c) || c == '\n' || c == '\r'); };
  std::size_t pos = 0;
  for (; text.size() - pos >= kWideBytes; pos += kWideBytes) {
    const TWideBytes bytes = LoadWide(text.data() + pos);
    const TWideBytes breaks = reinterpret_cast<TWideBytes>(bytes == SplatWide('\n')) |
                              reinterpret_cast<TWideBytes>(bytes == SplatWide('\r'));
    if (FirstMarked((StandIns(bytes) & ~breaks) | HighBytes(bytes)) != kWideBytes) return false;
  }
  for (; pos < text.size(); ++pos) {
    if (!plain(static_cast<unsigned char>(text[pos]))) return false;
  }
  return true;
}

TFinding LinesCutAtNul(const TLineSource& lines) {
  TFinding finding;
  for (int i = 0; i < lines.LineCount(); ++i) {
    const std::string_view line = lines.LineAt(i);
    Add(finding, line.find('\0') != std::string_view::npos ? 1 : 0, i + 1);
  }
  return finding;
}

TFinding ControlCharacters(const TLineSource& lines) { return Find(lines, CountStandIns); }

TFinding ReplacedCharacters(const TLineSource& lines) {
  if (lines.Encoding() != TTextEncoding::Utf8) return {};
  return Find(lines, [](std::string_view line) {
    std::size_t count = 0;
    // C2 80..C2 9F are the C1 controls, EF BF BE and EF BF BF U+FFFE and U+FFFF.
    for (std::size_t at = line.find('\xC2'); at != std::string_view::npos; at = line.find('\xC2', at + 1)) {
      if (at + 1 < line.size() && (static_cast<unsigned char>(line[at + 1]) & 0xE0u) == 0x80u) ++count;
    }
    for (std::size_t at = line.find("\xEF\xBF"); at != std::string_view::npos; at = line.find("\xEF\xBF", at + 1)) {
      if (at + 2 < line.size() && (line[at + 2] == '\xBE' || line[at + 2] == '\xBF')) ++count;
    }
    return count;
  });
}

TFinding InvalidUtf8(const TLineSource& lines) {
  return Find(lines, [](std::string_view line) { return CountInvalidUtf8(line); });
}

TFinding AlmostUtf8(const TLineSource& lines) {
  // A text with this many bad stretches and fewer characters is no UTF-8 with
  // a few bad bytes: the rest of it need not be read.
  constexpr std::size_t kManyBad = 64;
  TFinding bad;
  std::size_t characters = 0;
  for (int i = 0; i < lines.LineCount(); ++i) {
    const TUtf8Census census = CountUtf8(Shown(lines.LineAt(i)));
    characters += census.characters;
    Add(bad, census.badStretches, i + 1);
    if (bad.count >= kManyBad && characters < bad.count) return {};
  }
  if (!bad || characters < bad.count) return {};
  return bad;
}

}  // namespace varnel
