// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/code_page.h"

#include "platform/text_encoding.h"

namespace varnel {
namespace {

// 0x80..0x9F; every other byte is its own Latin-1 code point.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The installed lead-byte set; it starts all false, so no byte counts as a lead byte until
// SetLeadBytes installs one.
TLeadByteSet g_leadBytes{};
// Whether any entry of g_leadBytes is true, kept by SetLeadBytes so that HasLeadBytes needs no
// scan of 256 entries.
bool g_hasLeadBytes = false;

// Writes one to three bytes, so it covers characters below 0x10000, which includes every value
// Cp1252ToUnicode returns; 0xE9 becomes 0xC0|(0xE9>>6) = C3, then 0x80|(0xE9&0x3F) = A9.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  // The table is indexed from 0x80, so byte 0x85 reads kHighControls[5].
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<unsigned char> Cp1252ByteOf(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  // Characters outside ASCII and 0xA0..0xFF are looked up by a linear search of the table; a hit
  // at index i gives byte 0x80 + i.
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighControls[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// A character with no byte becomes '?', the same byte that a real '?' gives, so the result alone
// cannot tell them apart.
unsigned char UnicodeToCp1252(char32_t ch) { return Cp1252ByteOf(ch).value_or('?'); }

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Each input byte gives at least one output byte, so the input size is a lower bound.
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte sets the length; a continuation byte (0x80..0xBF) gives 0 and is handled as
    // stray.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // One '?' and a step of one byte, so the next byte is tried as a lead of its own.
    if (length == 0 || i + length > utf8.size()) {  // stray or cut sequence
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: length 2 gives 0xFF>>3 = 0x1F, 3 gives 0x0F, 4 gives
    // 0x07; C3 A9 assembles to (0x03<<6)|0x29 = 0xE9.
    char32_t ch = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    bool valid = true;
    for (size_t k = 1; k < length; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      ch = (ch << 6) | (cont & 0x3Fu);
    }
    // A bad continuation gives one '?' and moves on by one byte only, so E2 followed by "ab"
    // yields '?', 'a', 'b'.
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    out += static_cast<char>(UnicodeToCp1252(ch));
    i += length;
  }
  return out;
}

// Decodes with DecodeUtf8's strict rules and stops at the first malformed sequence or character
// without a byte; empty text holds.
bool Cp1252Holds(std::string_view utf8) {
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    const TUtf8Sequence sequence = DecodeUtf8(p, end);
    if (sequence.length == 0 || !Cp1252ByteOf(sequence.character)) return false;
    p += sequence.length;
  }
  return true;
}

const TLeadByteSet& LeadBytes() { return g_leadBytes; }
bool HasLeadBytes() { return g_hasLeadBytes; }

void SetLeadBytes(const TLeadByteSet& set) {
  g_leadBytes = set;
  g_hasLeadBytes = false;
  // ORs every entry, so the flag is true when at least one byte is marked.
  for (bool lead : set) g_hasLeadBytes = g_hasLeadBytes || lead;
}

// Installs an all-false set, which also leaves HasLeadBytes false.
void ClearLeadBytes() { SetLeadBytes(TLeadByteSet{}); }

}  // namespace varnel
