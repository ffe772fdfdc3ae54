// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The encodings a text may be in, how one is chosen for a text, and the UTF-8
// decoding the exporter and the encoding checks share.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

enum class TTextEncoding : unsigned char { Windows1252, Utf8 };

// What the user asks for: Auto picks UTF-16 for a text that starts with its
// byte-order mark, UTF-8 for a text that is UTF-8 beyond ASCII (or starts
// with its byte-order mark), Windows-1252 for everything else.
enum class TEncodingChoice : unsigned char { Auto, Utf8, Windows1252, Utf16Le, Utf16Be };

// The byte order of a UTF-16 text.
enum class TUtf16Order : unsigned char { LittleEndian, BigEndian };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// "auto", "utf-8", "windows-1252", "utf-16le" or "utf-16be", letter case
// ignored; "utf8", "utf16le", "utf16be", and "cp1252", "latin1" and
// "iso-8859-1" for Windows-1252 (as the WHATWG encoding labels have it) are
// taken too. Nothing for any other name.
std::optional<TEncodingChoice> ParseEncodingChoice(std::string_view name);
// "utf-8" or "windows-1252".
std::string_view EncodingName(TTextEncoding encoding);

inline bool StartsWithByteOrderMark(std::string_view text) { return text.starts_with(kUtf8ByteOrderMark); }

// The encoding a text is read in under the choice. A UTF-16 text is read as
// the UTF-8 text Utf16ToUtf8 makes of it, which this gives for it.
TTextEncoding ChooseEncoding(std::string_view text, TEncodingChoice choice);

// The byte order when the choice reads the text as UTF-16: asked for, or,
// under Auto, given by a byte-order mark (FF FE or FE FF).
std::optional<TUtf16Order> Utf16OrderOf(std::string_view text, TEncodingChoice choice);

// A UTF-16 text as UTF-8, without its byte-order mark. A unit that is no
// character (a surrogate without its pair, or a last odd byte) becomes the
// byte 0xFF, which is no UTF-8: it is shown and counted as UTF-8's bad bytes
// are.
std::string Utf16ToUtf8(std::string_view bytes, TUtf16Order order);

// True when the text is well-formed UTF-8 and holds at least one character
// beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of [p, end) and
// its character; 0 when none starts there (overlong forms, surrogates and
// values past U+10FFFF are not well-formed).
struct TUtf8Sequence {
  std::size_t length;
  char32_t character;
};
TUtf8Sequence DecodeUtf8(const char* p, const char* end);

// Bytes that belong to no well-formed sequence; each stands for U+FFFD.
std::size_t CountInvalidUtf8(std::string_view text);

// Well-formed characters beyond ASCII, and stretches of bytes (one or more in
// a row) that belong to no well-formed sequence.
struct TUtf8Census {
  std::size_t characters = 0;
  std::size_t badStretches = 0;
};
TUtf8Census CountUtf8(std::string_view text);

}  // namespace varnel
