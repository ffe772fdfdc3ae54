// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/tab_expansion.h"

#include <gtest/gtest.h>

#include "text/line_store.h"
#include "test_files.h"

namespace varnel {
namespace {

// Each tab becomes spaces up to the next column that is a multiple of size. In "ab\t\tx" with size
// 3, the first tab adds one space to reach column 3 and the second adds three to reach 6, so four
// spaces in all.
TEST(TabExpansion, SpacesUpToTheNextStop) {
  struct Case {
    const char* line;
    int size;
    TTextEncoding encoding;
    const char* expanded;
  };
  const Case cases[] = {
      {"\t", 4, TTextEncoding::Windows1252, "    "},
      {"a\tb", 4, TTextEncoding::Windows1252, "a   b"},
      {"abcd\tx", 4, TTextEncoding::Windows1252, "abcd    x"},
      {"ab\t\tx", 3, TTextEncoding::Windows1252, "ab    x"},
      {"a\tb", 1, TTextEncoding::Windows1252, "a b"},
      {"no tabs", 8, TTextEncoding::Windows1252, "no tabs"},
      // A UTF-8 character is one column, however many bytes it takes...
      {"\xC3\xA9\xE2\x82\xAC\tx", 4, TTextEncoding::Utf8, "\xC3\xA9\xE2\x82\xAC  x"},
      {"\xF0\x9F\x98\x80\tx", 4, TTextEncoding::Utf8, "\xF0\x9F\x98\x80   x"},
      // ...a byte of no character too, and in Windows-1252 every byte.
      {"\xFF\xC3\tx", 4, TTextEncoding::Utf8, "\xFF\xC3  x"},
      {"\xC3\xA9\tx", 4, TTextEncoding::Windows1252, "\xC3\xA9  x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ExpandTabs(c.line, c.size, c.encoding), c.expanded);
  }
}

TEST(TabExpansion, LinesOfAStore) {
  testing::TempDir dir;
  // The file opens with a UTF-8 byte-order mark, and its last line has no closing newline.
  testing::WriteFile(dir.File("in.txt"), "\xEF\xBB\xBF\t\xCE\xBB\tx\nplain\n\t\xCE\xBB");
  TLineStore lines;
  lines.LoadFile(dir.File("in.txt"));
  // Read as Windows-1252, each byte of the two-byte lambda would count as a column and every
  // expected line below would shift, so the test stops here.
  ASSERT_EQ(lines.Encoding(), TTextEncoding::Utf8);
  ExpandTabs(lines, 4);
  EXPECT_EQ(lines.LineAt(0), "\xEF\xBB\xBF    \xCE\xBB   x") << "the byte-order mark takes no column";
  EXPECT_EQ(lines.LineAt(1), "plain");
  EXPECT_EQ(lines.LineAt(2), "    \xCE\xBB");
  EXPECT_EQ(lines.Encoding(), TTextEncoding::Utf8);
}

}  // namespace
}  // namespace varnel
