// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A source whose conversion takes a while: lines of mark-up, about `bytes`
// long, with Windows-1252 letters and comments over two lines.

#include <cstddef>
#include <string>

namespace varnel::testing {

inline std::string LargeSource(std::size_t bytes) {
  std::string source;
  source.reserve(bytes + 100);
  for (int i = 0; source.size() < bytes; ++i) {
    source += "<tr><td class=\"n\">" + std::to_string(i) + "</td><td>caf\xE9 &amp; cr\xE8me</td></tr>\r\n";
    if (i % 50 == 0) source += "<!-- a comment\r\n   over two lines -->\r\n";
  }
  return source;
}

}  // namespace varnel::testing
