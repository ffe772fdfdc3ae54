// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a text holds that its page cannot show as it is, found line by line, so
// that a run can say so: the count, and the first line (1-based) it is on.
// Each looks only at the part of a line that reaches the page, before a NUL.

#include <cstddef>
#include <string_view>

#include "text/line_source.h"

namespace varnel {

struct TFinding {
  std::size_t count = 0;  // what was found
  std::size_t lines = 0;  // the lines it is on
  int firstLine = 0;      // 0 when nothing was found
  explicit operator bool() const { return count > 0; }
};

// True when `text` holds nothing any of these look for: printable ASCII, tabs
// and line breaks only. One look at a whole text spares the passes line by line.
bool PlainAscii(std::string_view text);

// Lines on which a NUL byte ends the text the page shows (count = lines).
TFinding LinesCutAtNul(const TLineSource& lines);

// Characters the page shows as their symbols (U+2400 on): the controls other
// than tab, and DEL.
TFinding ControlCharacters(const TLineSource& lines);

// Characters of a UTF-8 text the page shows as U+FFFD: the C1 controls U+0080
// to U+009F, and U+FFFE and U+FFFF. Nothing for a Windows-1252 text, where
// those bytes are characters of their own.
TFinding ReplacedCharacters(const TLineSource& lines);

// Bytes of a UTF-8 text that stand for no character (each shown as U+FFFD).
TFinding InvalidUtf8(const TLineSource& lines);

// For a text read as Windows-1252: where it stops being UTF-8, when it looks
// like UTF-8 with a few bad bytes, having at least as many characters of two
// to four bytes as stretches of bad ones (and more, where 64 stretches come
// first). count is the stretches; nothing for a text that does not look like
// UTF-8.
TFinding AlmostUtf8(const TLineSource& lines);

}  // namespace varnel
