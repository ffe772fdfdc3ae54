// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a byte may be, for the scanners: one table of flag bits, so that any
// union of classes ("a name character of CSS": kName | kDash) is tested with
// one load and one mask; and the letter-case folding of ASCII that the
// languages' keywords and tag names compare under.
//
// Bytes from 0x80 up are name bytes: every language here lets any character
// beyond ASCII stand in a name, and a name that takes all of them never ends
// inside a UTF-8 character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnel::byte_class {

inline constexpr std::uint8_t kNameStart = 1;  // a letter, "_", or a byte from 0x80 up
inline constexpr std::uint8_t kName = 2;       // a name start or a digit
inline constexpr std::uint8_t kDigit = 4;      // 0-9
inline constexpr std::uint8_t kSpace = 8;      // the controls but NUL, and the blank
inline constexpr std::uint8_t kHex = 16;       // 0-9, a-f, A-F
inline constexpr std::uint8_t kDash = 32;      // "-", a name character in CSS
inline constexpr std::uint8_t kDollar = 64;    // "$", a name start and character in JavaScript

// Not inline: a table of each file's own is read at a fixed address, where one
// shared by the core library would be found through its symbol table each time.
constexpr std::array<std::uint8_t, 256> kByteFlags = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 1; c <= 32; ++c) table[c] = kSpace;
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] = kDigit | kHex | kName;
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = kNameStart | kName;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] = kNameStart | kName;
  for (std::size_t c = 'a'; c <= 'f'; ++c) table[c] |= kHex;
  for (std::size_t c = 'A'; c <= 'F'; ++c) table[c] |= kHex;
  for (std::size_t c = 0x80; c <= 0xFF; ++c) table[c] = kNameStart | kName;
  table['_'] = kNameStart | kName;
  table['-'] = kDash;
  table['$'] = kDollar;
  return table;
}();

// Whether `c` is in any of the classes of `flags`.
constexpr bool Is(unsigned char c, std::uint8_t flags) { return (kByteFlags[c] & flags) != 0; }

constexpr bool IsSpace(unsigned char c) { return Is(c, kSpace); }
constexpr bool IsDigit(unsigned char c) { return Is(c, kDigit); }
constexpr bool IsHex(unsigned char c) { return Is(c, kHex); }
constexpr bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

constexpr unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Whether `text` is `lower` (given in lower case) with ASCII letters in any case.
constexpr bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

}  // namespace varnel::byte_class
