#include "platform/text_encoding.h"

#include <algorithm>

#include "platform/wide_bytes.h"

namespace varnel {
namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Where the first byte from 0x80 up lies, at or after `pos`; the size for none.
std::size_t SkipAscii(std::string_view text, std::size_t pos) {
  while (text.size() - pos >= kWideBytes) {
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
      {"cp1252", TEncodingChoice::Windows1252},
  };
  for (const TName& entry : kNames) {
    if (SameIgnoringAsciiCase(name, entry.name)) return entry.choice;
  }
  return std::nullopt;
}

std::string_view EncodingName(TTextEncoding encoding) {
  return encoding == TTextEncoding::Utf8 ? "utf-8" : "windows-1252";
}

TTextEncoding ChooseEncoding(std::string_view text, TEncodingChoice choice) {
  switch (choice) {
    case TEncodingChoice::Utf8: return TTextEncoding::Utf8;
    case TEncodingChoice::Windows1252: return TTextEncoding::Windows1252;
    case TEncodingChoice::Auto: break;
  }
  return StartsWithByteOrderMark(text) || IsUtf8BeyondAscii(text) ? TTextEncoding::Utf8
                                                                 : TTextEncoding::Windows1252;
}

TUtf8Sequence DecodeUtf8(const char* p, const char* end) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  const auto available = static_cast<std::size_t>(end - p);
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
    return {0, 0};
  }
  if (available < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return {0, 0};
    value = (value << 6) | (bytes[i] & 0x3Fu);
  }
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
      if (pos != badEnd || census.badStretches == 0) ++census.badStretches;
      badEnd = ++pos;
    } else {
      ++census.characters;
      pos += sequence.length;
    }
  }
}

}  // namespace varnel
