// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/tab_expansion.h"

#include <algorithm>

#include "text/line_store.h"

namespace varnel {

// A tab advances `column` to the next multiple of `size`: with tabSize 4, a tab at column 6 gives
// 2 spaces and column 8, and one at column 8 gives a full 4. Any other character adds one column,
// whatever its byte length.
std::string ExpandTabs(std::string_view line, int tabSize, TTextEncoding encoding) {
  const auto size = static_cast<size_t>(tabSize);
  std::string out;
  out.reserve(line.size() + size * 2);
  size_t column = 0;
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    if (*p == '\t') {
      const size_t spaces = size - column % size;
      out.append(spaces, ' ');
      column += spaces;
      ++p;
      continue;
    }
    size_t length = 1;
    if (encoding == TTextEncoding::Utf8 && static_cast<unsigned char>(*p) >= 0x80) {
      // The max keeps the loop moving by at least one byte, whatever length the decoder reports,
      // so a byte that starts no well-formed sequence passes on as itself and takes one column.
      length = std::max<size_t>(DecodeUtf8(p, end).length, 1);
    }
    out.append(p, length);
    p += length;
    ++column;
  }
  return out;
}

std::string ExpandTextLine(std::string_view line, bool firstLine, int tabSize, TTextEncoding encoding) {
  std::string expanded;
  // The mark is taken off before expansion, so tab stops count from the first real character, and
  // put back in front of the result; only the first line of a UTF-8 text is checked.
  if (firstLine && encoding == TTextEncoding::Utf8 && StartsWithByteOrderMark(line)) {
    line.remove_prefix(kUtf8ByteOrderMark.size());
    expanded = kUtf8ByteOrderMark;
  }
  expanded += ExpandTabs(line, tabSize, encoding);
  return expanded;
}

void ExpandTabs(TLineStore& lines, int tabSize) {
  const TTextEncoding encoding = lines.Encoding();
  for (int i = 0; i < lines.LineCount(); ++i) {
    const std::string_view line = lines.LineAt(i);
    // A line without a tab is not rewritten, so it stays a view into its shared block; only
    // changed lines get blocks of their own through PutLine.
    if (line.find('\t') == std::string_view::npos) continue;
    lines.PutLine(i, ExpandTextLine(line, i == 0, tabSize, encoding));
  }
}

}  // namespace varnel
