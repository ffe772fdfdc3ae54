// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/colors.h"
#include "platform/errors.h"
#include "platform/in_process_clipboard.h"
#include "platform/large_block.h"

namespace varnel {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Each of the 256 bytes must map to a character no other byte maps to, and that character must map
// back to the same byte; the set catches any two bytes that share a character.
TEST(CodePage, EveryByteSurvivesTheTripThroughCharacters) {
  std::set<char32_t> seen;
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const char32_t ch = Cp1252ToUnicode(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(ch).second) << "two bytes map to U+" << std::hex << static_cast<std::uint32_t>(ch);
    EXPECT_EQ(UnicodeToCp1252(ch), b);
    all += static_cast<char>(b);
  }
  // The string holds all 256 bytes, NUL included, so the UTF-8 encoder and decoder must agree with
  // the per-byte table over every value.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUnicode(0x80)), 0x20ACu);
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUnicode(0x99)), 0x2122u);
  // A byte with no character of its own in Windows-1252 still maps to the code point of equal
  // value, which keeps the 256 results distinct.
  EXPECT_EQ(static_cast<std::uint32_t>(Cp1252ToUnicode(0x81)), 0x0081u);
  // Characters Windows-1252 cannot hold, and broken UTF-8, become "?".
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC \xE4\xB8\xAD \xC3"), "\x80 ? ?");
}

TEST(Colors, SystemColoursConvertAndOthersStay) {
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  // RGB puts red in the low byte and blue in the high one, so RGB(0x80, 0x00, 0xFF) is 0xFF0080,
  // and a colour that is already RGB comes back unchanged.
  EXPECT_EQ(ColorToRGB(RGB(0x80, 0x00, 0xFF)), 0xFF0080);
}

// Names compare without regard to case, and registered ids start at 0xC000, above the predefined
// formats; CF_TEXT, being predefined, has no name.
TEST(Clipboard, RegisteredFormatsGetOneIdPerName) {
  const TClipFormat html = RegisterClipboardFormat("HTML Format");
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("HTML Format"), html);
  EXPECT_EQ(RegisterClipboardFormat("html format"), html);
  const TClipFormat other = RegisterClipboardFormat("Another Format");
  EXPECT_NE(other, html);
  EXPECT_EQ(ClipboardFormatName(html), "HTML Format");
  EXPECT_EQ(ClipboardFormatName(CF_TEXT), "");
}

TEST(Clipboard, InProcessClipboardHoldsFormatsUntilEmptied) {
  TInProcessClipboard clipboard;
  ReplaceClipboard(clipboard, CF_TEXT, MakeClipBytes("one"));
  EXPECT_TRUE(clipboard.HasFormat(CF_TEXT));
  EXPECT_EQ(*clipboard.GetData(CF_TEXT), "one");
  // Replacing with another format empties the clipboard first, so CF_TEXT is gone and GetData
  // returns null instead of failing.
  ReplaceClipboard(clipboard, 0xC000, MakeClipBytes("two"));
  EXPECT_FALSE(clipboard.HasFormat(CF_TEXT));
  EXPECT_EQ(clipboard.GetData(CF_TEXT), nullptr);
  clipboard.SetUnreachable(true);
  EXPECT_THAT([&] { ReplaceClipboard(clipboard, CF_TEXT, MakeClipBytes("three")); },
              ThrowsMessage<Exception>(StrEq("Cannot open clipboard")));
}

TEST(LargeBlock, AdviceKeepsWhatTheBlockHolds) {
  // Advice may rebuild the pages already written; their bytes must stay,
  // wherever the block starts: the system need not place it on a 2 MiB boundary.
  for (const size_t size : {size_t{4096}, size_t{3} << 20, (size_t{5} << 20) + 123}) {
    for (const size_t offset : {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE(::testing::Message() << size << " bytes at offset " << offset);
      std::string storage;
      // The request counts the string's terminating NUL and then takes it back off, because
      // reserve makes room for the terminator by itself.
      storage.reserve(LargeBlockRequest(size + offset + 1) - 1);
      storage.resize(size + offset);
      char* const block = storage.data() + offset;
      // The pattern changes both within a page and from one page to the next: byte 0 is 0, and
      // byte 4096 is (28672 + 1) mod 256 = 1. A page rebuilt as zeros, or shifted by a page, would
      // therefore differ.
      for (size_t i = 0; i < size; ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
      AdviseLargeBlock(block, size);
      bool same = true;
      for (size_t i = 0; i < size && same; ++i) same = block[i] == static_cast<char>(i * 7 + i / 4096);
      EXPECT_TRUE(same);
      // Growing the string after the advice must still behave like plain storage, both inside the
      // reserved capacity and beyond it.
      storage.append(100, 'z');
      EXPECT_EQ(storage.substr(size + offset), std::string(100, 'z'));
    }
  }
}

}  // namespace
}  // namespace varnel
