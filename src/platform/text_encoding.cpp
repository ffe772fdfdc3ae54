// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_encoding.h"

#include <algorithm>
#include <string>

#include "platform/wide_bytes.h"

namespace varnel {
namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // With both ranges given, std::equal also compares lengths, so a prefix never matches; only
  // ASCII letters are folded.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Where the first byte from 0x80 up lies, at or after `pos`; the size for none.
std::size_t SkipAscii(std::string_view text, std::size_t pos) {
  // Needs pos <= text.size(); otherwise the unsigned difference wraps around.
  while (text.size() - pos >= kWideBytes) {
    // HighBytes marks each byte from 0x80 up and FirstMarked gives the first mark's index, or 16
    // when the whole block is ASCII and is skipped.
    const std::size_t plain = FirstMarked(HighBytes(LoadWide(text.data() + pos)));
    if (plain < kWideBytes) return pos + plain;
    pos += kWideBytes;
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  return pos;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

}  // namespace

std::optional<TEncodingChoice> ParseEncodingChoice(std::string_view name) {
  struct TName {
    std::string_view name;
    TEncodingChoice choice;
  };
  static constexpr TName kNames[] = {
      {"auto", TEncodingChoice::Auto},           {"utf-8", TEncodingChoice::Utf8},
      {"utf8", TEncodingChoice::Utf8},           {"windows-1252", TEncodingChoice::Windows1252},
      {"cp1252", TEncodingChoice::Windows1252},  {"latin1", TEncodingChoice::Windows1252},
      {"iso-8859-1", TEncodingChoice::Windows1252}, {"utf-16le", TEncodingChoice::Utf16Le},
      {"utf16le", TEncodingChoice::Utf16Le},      {"utf-16be", TEncodingChoice::Utf16Be},
      {"utf16be", TEncodingChoice::Utf16Be},
  };
  // Names are matched whole and in table order, so "UTF-8" and "Cp1252" are found, while "utf" is
  // not.
  for (const TName& entry : kNames) {
    if (SameIgnoringAsciiCase(name, entry.name)) return entry.choice;
  }
  return std::nullopt;
}

std::string_view EncodingName(TTextEncoding encoding) {
  // Every value other than Utf8 is named windows-1252.
  return encoding == TTextEncoding::Utf8 ? "utf-8" : "windows-1252";
}

TTextEncoding ChooseEncoding(std::string_view text, TEncodingChoice choice) {
  switch (choice) {
    case TEncodingChoice::Utf8:
    case TEncodingChoice::Utf16Le:
    // UTF-16 choices give Utf8, since the text is read after Utf16ToUtf8 has converted it.
    case TEncodingChoice::Utf16Be: return TTextEncoding::Utf8;
    case TEncodingChoice::Windows1252: return TTextEncoding::Windows1252;
    case TEncodingChoice::Auto: break;
  }
  // Under Auto, the tests short-circuit, so the full scan of IsUtf8BeyondAscii runs only when no
  // mark is found; pure ASCII falls to Windows1252.
  return StartsWithByteOrderMark(text) || Utf16OrderOf(text, choice) || IsUtf8BeyondAscii(text)
             ? TTextEncoding::Utf8
             : TTextEncoding::Windows1252;
}

std::optional<TUtf16Order> Utf16OrderOf(std::string_view text, TEncodingChoice choice) {
  switch (choice) {
    case TEncodingChoice::Utf16Le: return TUtf16Order::LittleEndian;
    case TEncodingChoice::Utf16Be: return TUtf16Order::BigEndian;
    case TEncodingChoice::Auto: break;
    // Explicit Utf8 and Windows1252 give no order; only Auto looks at the marks.
    default: return std::nullopt;
  }
  if (text.starts_with("\xFF\xFE")) return TUtf16Order::LittleEndian;
  if (text.starts_with("\xFE\xFF")) return TUtf16Order::BigEndian;
  return std::nullopt;
}

std::string Utf16ToUtf8(std::string_view bytes, TUtf16Order order) {
  const bool little = order == TUtf16Order::LittleEndian;
  const auto unitAt = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(little ? first | second << 8 : first << 8 | second);
  };
  std::size_t at = 0;
  // A mark is skipped only when it reads 0xFEFF in the given order; in the other order it reads
  // 0xFFFE and is put out as a character.
  if (bytes.size() >= 2 && unitAt(0) == 0xFEFF) at = 2;
  std::string text;
  // ASCII takes one byte for two; no character more than three for two.
  text.reserve(bytes.size() - at);
  const auto put = [&](char32_t ch) {
    if (ch < 0x80) {
      text += static_cast<char>(ch);
    } else if (ch < 0x800) {
      text += static_cast<char>(0xC0 | ch >> 6);
      text += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
      text += static_cast<char>(0xE0 | ch >> 12);
      text += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | ch >> 18);
      text += static_cast<char>(0x80 | (ch >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (ch & 0x3F));
    }
  };
  constexpr char kNoCharacter = '\xFF';
  for (; at + 1 < bytes.size(); at += 2) {
    const char32_t unit = unitAt(at);
    if (unit < 0xD800 || unit > 0xDFFF) {
      put(unit);
    } else if (unit <= 0xDBFF && at + 3 < bytes.size() && unitAt(at + 2) >= 0xDC00 && unitAt(at + 2) <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600, which put writes as F0 9F 98 80.
      put(0x10000 + ((unit - 0xD800) << 10) + (unitAt(at + 2) - 0xDC00));
      // Together with the loop's step, this passes both units.
      at += 2;
    } else {
      // One 0xFF per unpaired unit; the unit after an unpaired high surrogate is tried on its own.
      text += kNoCharacter;
    }
  }
  // An odd size leaves one byte after the loop, which becomes one more 0xFF.
  if (at < bytes.size()) text += kNoCharacter;
  return text;
}

TUtf8Sequence DecodeUtf8(const char* p, const char* end) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  const auto available = static_cast<std::size_t>(end - p);
  // Empty input also gives length 0, the same as a malformed sequence.
  if (available == 0) return {0, 0};
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // the smallest value the length may carry
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  } else {
    // C0, C1 and F5..FF start no sequence, as do continuation bytes.
    return {0, 0};
  }
  // A sequence cut short by the end is rejected before any byte past it is read.
  if (available < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return {0, 0};
    value = (value << 6) | (bytes[i] & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 assembles to 0 < 0x800), F4 90 80 80 = 0x110000, and ED A0 80
  // = 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0, 0};
  return {length, value};
}

bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyondAscii = false;
  std::size_t pos = 0;
  for (;;) {
    pos = SkipAscii(text, pos);
    if (pos == text.size()) return beyondAscii;
    const TUtf8Sequence sequence = DecodeUtf8(text.data() + pos, text.data() + text.size());
    // One malformed sequence makes the whole text not UTF-8; empty or all-ASCII text stays false.
    if (sequence.length == 0) return false;
    beyondAscii = true;
    pos += sequence.length;
  }
}

std::size_t CountInvalidUtf8(std::string_view text) {
  std::size_t invalid = 0;
  std::size_t pos = 0;
  for (;;) {
    pos = SkipAscii(text, pos);
    if (pos == text.size()) return invalid;
    const TUtf8Sequence sequence = DecodeUtf8(text.data() + pos, text.data() + text.size());
    if (sequence.length == 0) {
      ++invalid;
      // Each bad byte counts alone: E2 82 'A' counts E2, then 82, so 2.
      ++pos;
    } else {
      pos += sequence.length;
    }
  }
}

TUtf8Census CountUtf8(std::string_view text) {
  TUtf8Census census;
  std::size_t badEnd = 0;  // where the last bad byte's stretch would go on
  std::size_t pos = 0;
  for (;;) {
    pos = SkipAscii(text, pos);
    if (pos == text.size()) return census;
    const TUtf8Sequence sequence = DecodeUtf8(text.data() + pos, text.data() + text.size());
    if (sequence.length == 0) {
      // The test on badStretches lets a bad byte at position 0, where pos equals the initial
      // badEnd, open a stretch; 80 80 'A' 80 gives 2 stretches.
      if (pos != badEnd || census.badStretches == 0) ++census.badStretches;
      badEnd = ++pos;
    } else {
      // ASCII is passed over by SkipAscii, so only characters beyond ASCII are counted.
      ++census.characters;
      pos += sequence.length;
    }
  }
}

}  // namespace varnel
