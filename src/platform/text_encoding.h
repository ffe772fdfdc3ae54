#pragma once
// The encodings a text may be in, how one is chosen for a text, and the UTF-8
// decoding the exporter and the encoding checks share.

#include <cstddef>
#include <optional>
#include <string_view>

namespace varnel {

enum class TTextEncoding : unsigned char { Windows1252, Utf8 };

// What the user asks for: Auto picks UTF-8 for a text that is UTF-8 beyond
// ASCII (or starts with a byte-order mark), Windows-1252 for everything else.
enum class TEncodingChoice : unsigned char { Auto, Utf8, Windows1252 };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// "auto", "utf-8" or "windows-1252", letter case ignored; "utf8" and "cp1252"
// are taken too. Nothing for any other name.
std::optional<TEncodingChoice> ParseEncodingChoice(std::string_view name);
// "utf-8" or "windows-1252".
std::string_view EncodingName(TTextEncoding encoding);

inline bool StartsWithByteOrderMark(std::string_view text) { return text.starts_with(kUtf8ByteOrderMark); }

// The encoding a text is read in under the choice.
TTextEncoding ChooseEncoding(std::string_view text, TEncodingChoice choice);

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
