// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/byte_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/code_page.h"
#include "platform/text_encoding.h"

namespace varnel {
namespace {

// Each byte's Windows-1252 character in UTF-8.
struct TShownByte {
  // Holds up to three bytes; size tells how many of them CopyShown and ShownSize use.
  std::array<char, 3> utf8;
  unsigned char size;
};

const std::array<TShownByte, 256>& ShownBytes() {
  // Built once, on first use, from Cp1252ToUtf8 of each single byte; C++ runs this static's
  // initialisation once even across threads.
  static const std::array<TShownByte, 256> table = [] {
    std::array<TShownByte, 256> bytes{};
    for (unsigned b = 0; b < 256; ++b) {
      const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
      std::copy(utf8.begin(), utf8.end(), bytes[b].utf8.begin());
      bytes[b].size = static_cast<unsigned char>(utf8.size());
    }
    return bytes;
  }();
  return table;
}

// Each byte's Windows-1252 character.
const std::array<char16_t, 256>& ByteChars() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> chars{};
    for (unsigned b = 0; b < 256; ++b) chars[b] = static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(b)));
    return chars;
  }();
  return table;
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

}  // namespace

// In the Windows-1252 path each byte becomes exactly one QChar, so the string is sized to the byte
// count and filled in place.
QString BytesToQString(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  const auto& table = ByteChars();
  for (char c : bytes) *out++ = QChar(table[static_cast<unsigned char>(c)]);
  return text;
}

bool ForEachUtf8Piece(std::string_view bytes, TTextEncoding encoding,
                      const std::function<bool(std::string_view)>& write) {
  // Valid UTF-8 goes out as one untouched piece, and empty input still reaches write once here.
  // The loop below never calls write for empty input and returns true.
  if (encoding == TTextEncoding::Utf8) {
    if (CountInvalidUtf8(bytes) == 0) return write(bytes);
    // Bytes of no character take Qt's U+FFFD, as the characters have them.
    const QByteArray utf8 = BytesToQString(bytes, encoding).toUtf8();
    return write(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  }
  // Input is cut into 1 MiB slices, so each piece holds at most 3 MiB of UTF-8 and one buffer is
  // reused. A false from write stops before the next slice.
  constexpr size_t kPiece = size_t{1} << 20;
  std::string piece;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    piece.clear();
    AppendShown(piece, bytes.substr(at, kPiece), encoding);
    if (!write(piece)) return false;
  }
  return true;
}

std::string QStringToBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t unit = ch.unicode();
    // Latin-1 apart from 0x80-0x9F maps to itself; surrogates cannot be held.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      // Example: é (U+00E9) is kept as the byte 0xE9.
      bytes += static_cast<char>(unit);
    } else {
      bytes += static_cast<char>(ch.isSurrogate() ? '?' : UnicodeToCp1252(unit));
    }
  }
  return bytes;
}

// True for an empty text; false at the first surrogate or the first character without a
// Windows-1252 byte.
bool Cp1252Holds(const QString& text) {
  for (QChar ch : text) {
    if (ch.isSurrogate() || !Cp1252ByteOf(ch.unicode())) return false;
  }
  return true;
}

size_t ShownBound(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) return bytes.size();
  // Bytes beyond ASCII counted eight at a time: their top bits, added up.
  constexpr std::uint64_t kLowBits = 0x0101010101010101u;
  size_t beyond = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // (word >> 7) & kLowBits leaves each byte's top bit as 0 or 1 in its own byte. Multiplying by
    // kLowBits sums all eight into the top byte, at most 8, so nothing carries out, and >> 56
    // reads the sum. A word with three high bytes adds 3.
    beyond += static_cast<size_t>((((word >> 7) & kLowBits) * kLowBits) >> 56);
  }
  for (; i < bytes.size(); ++i) beyond += IsAscii(bytes[i]) ? 0u : 1u;
  // A high byte takes at most three UTF-8 bytes, two more than itself. For "café" in Windows-1252,
  // four bytes with one high, the bound is 6 and the exact size is 5.
  return bytes.size() + 2 * beyond;
}

// Writes exactly ShownSize bytes, never more than ShownBound, and returns the end of what it
// wrote; out must have that much room.
char* CopyShown(char* out, std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) return std::copy(bytes.begin(), bytes.end(), out);
  // Runs of ASCII, most of any text, go across whole.
  const auto& table = ShownBytes();
  for (auto at = bytes.begin(); at != bytes.end();) {
    const auto run = std::find_if_not(at, bytes.end(), IsAscii);
    out = std::copy(at, run, out);
    if (run == bytes.end()) break;
    const TShownByte& shown = table[static_cast<unsigned char>(*run)];
    out = std::copy_n(shown.utf8.begin(), shown.size, out);
    at = run + 1;
  }
  return out;
}

void AppendShown(std::string& out, std::string_view bytes, TTextEncoding encoding) {
  const size_t at = out.size();
  out.resize(at + ShownBound(bytes, encoding));
  // The string grows to the bound so CopyShown can write in place, then shrinks to where it
  // stopped.
  out.resize(static_cast<size_t>(CopyShown(out.data() + at, bytes, encoding) - out.data()));
}

std::string ShownToBytes(std::string_view shown, TTextEncoding encoding) {
  return encoding == TTextEncoding::Utf8 ? std::string(shown) : Utf8ToCp1252(shown);
}

// This is exact, where ShownBound is only a quick bound: each high byte adds its table size less
// the one byte already counted.
size_t ShownSize(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) return bytes.size();
  const auto& table = ShownBytes();
  size_t size = bytes.size();
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) size += table[static_cast<unsigned char>(c)].size - 1u;
  }
  return size;
}

unsigned ShownLength(unsigned char byte, TTextEncoding encoding) {
  return encoding == TTextEncoding::Utf8 ? 1u : ShownBytes()[byte].size;
}

}  // namespace varnel
