// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 text: which encoding a text is read in, and that one text gives one
// page whichever of the two encodings its bytes are in.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "export/fixed_runs.h"
#include "export/html_exporter.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/in_process_clipboard.h"
#include "platform/text_encoding.h"
#include "scan/html_scanner.h"
#include "text/editor_model.h"
#include "text/line_store.h"

namespace varnel {
namespace {

std::string Utf8Of(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

// The page Convert gives for the bytes read in the encoding.
std::string PageOf(const std::string& bytes, TTextEncoding encoding) {
  TLineStore lines;
  lines.AssignText(std::make_shared<const std::string>(bytes), bytes.size());
  lines.SetEncoding(encoding);
  THTMLScanner scanner;
  TExporterHTML writer;
  writer.SetAsPlainText(true);
  writer.SetTypedHighlighter(scanner);
  writer.ExportAllLines(&lines);
  return std::string(writer.Output());
}

TEST(TextEncoding, AutoTakesUtf8OnlyForUtf8BeyondAscii) {
  struct Case {
    const char* name;
    std::string text;
    TTextEncoding expected;
  };
  const Case cases[] = {
      {"empty", "", TTextEncoding::Windows1252},
      {"ASCII only", "<p>plain</p>\r\n", TTextEncoding::Windows1252},
      {"two-byte character", "caf\xC3\xA9", TTextEncoding::Utf8},
      {"character outside the BMP", "\xF0\x9F\x98\x80", TTextEncoding::Utf8},
      {"Windows-1252 e acute", "caf\xE9", TTextEncoding::Windows1252},
      {"valid, then a stray byte", "\xC3\xA9 \x93quoted\x94", TTextEncoding::Windows1252},
      {"sequence cut at the end", "ok \xE2\x80", TTextEncoding::Windows1252},
      {"overlong form", "\xC0\xAF", TTextEncoding::Windows1252},
      {"surrogate", "\xED\xA0\x80", TTextEncoding::Windows1252},
      {"past U+10FFFF", "\xF4\x90\x80\x80", TTextEncoding::Windows1252},
      {"byte-order mark and ASCII", "\xEF\xBB\xBFhello", TTextEncoding::Utf8},
      {"byte-order mark and bad bytes", "\xEF\xBB\xBF\xFF", TTextEncoding::Utf8},
      {"long ASCII run, then UTF-8", std::string(100, 'a') + "\xCE\xBB", TTextEncoding::Utf8},
      // Read through its UTF-8 form.
      {"UTF-16 byte-order mark, little-endian", std::string("\xFF\xFEh\0", 4), TTextEncoding::Utf8},
      {"UTF-16 byte-order mark, big-endian", std::string("\xFE\xFF\0h", 4), TTextEncoding::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseEncoding(c.text, TEncodingChoice::Auto), c.expected);
    EXPECT_EQ(ChooseEncoding(c.text, TEncodingChoice::Utf8), TTextEncoding::Utf8);
    EXPECT_EQ(ChooseEncoding(c.text, TEncodingChoice::Windows1252), TTextEncoding::Windows1252);
  }
}

TEST(TextEncoding, NamesAndInvalidByteCounts) {
  EXPECT_EQ(ParseEncodingChoice("auto"), TEncodingChoice::Auto);
  EXPECT_EQ(ParseEncodingChoice("UTF-8"), TEncodingChoice::Utf8);
  EXPECT_EQ(ParseEncodingChoice("windows-1252"), TEncodingChoice::Windows1252);
  // The page declares ISO-8859-1, which browsers read as Windows-1252: the
  // labels of the one are names of the other.
  for (const char* name : {"latin1", "ISO-8859-1", "cp1252", "Windows-1252"}) {
    EXPECT_EQ(ParseEncodingChoice(name), TEncodingChoice::Windows1252) << name;
  }
  EXPECT_EQ(ParseEncodingChoice("UTF-16LE"), TEncodingChoice::Utf16Le);
  EXPECT_EQ(ParseEncodingChoice("utf-16be"), TEncodingChoice::Utf16Be);
  EXPECT_EQ(ParseEncodingChoice("utf-16"), std::nullopt) << "the byte order is not guessed without a mark";
  EXPECT_EQ(ParseEncodingChoice("latin-2"), std::nullopt);
  EXPECT_EQ(ParseEncodingChoice(""), std::nullopt);

  EXPECT_EQ(CountInvalidUtf8("plain \xCE\xBB \xF0\x9F\x98\x80"), 0u);
  EXPECT_EQ(CountInvalidUtf8("\xFF\xFE"), 2u);
  EXPECT_EQ(CountInvalidUtf8("\xE2\x80 x"), 2u) << "each byte of a cut sequence counts";
  EXPECT_EQ(CountInvalidUtf8("\x80\xC3\xA9\xC3"), 2u);
}

TEST(TextEncoding, Utf16BecomesUtf8) {
  struct TCase {
    const char* name;
    std::u16string units;
    std::string utf8;
  };
  const TCase cases[] = {
      {"ASCII and a byte-order mark", u"\uFEFF<p>", "<p>"},
      {"no byte-order mark", u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"a pair", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
      {"NUL and a line break stay", std::u16string(u"a\0b\r\n", 5), std::string("a\0b\r\n", 5)},
      {"a high surrogate alone", u"x\xD83Dy", "x\xFFy"},
      {"a low surrogate alone, at the end", u"x\xDE00", "x\xFF"},
      {"two high surrogates", u"\xD83D\xD83D\xDE00", "\xFF\xF0\x9F\x98\x80"},
      {"a second byte-order mark is a character", u"\uFEFF\uFEFF", "\xEF\xBB\xBF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string little;
    std::string big;
    for (const char16_t unit : c.units) {
      little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    EXPECT_EQ(Utf16ToUtf8(little, TUtf16Order::LittleEndian), c.utf8);
    EXPECT_EQ(Utf16ToUtf8(big, TUtf16Order::BigEndian), c.utf8);
    EXPECT_EQ(Utf16ToUtf8(little + "z", TUtf16Order::LittleEndian), c.utf8 + "\xFF") << "a last odd byte";
  }
  // Auto reads UTF-16 only after its mark; a name reads it without one.
  EXPECT_EQ(Utf16OrderOf("\xFF\xFEh", TEncodingChoice::Auto), TUtf16Order::LittleEndian);
  EXPECT_EQ(Utf16OrderOf("\xFE\xFFh", TEncodingChoice::Auto), TUtf16Order::BigEndian);
  EXPECT_EQ(Utf16OrderOf("h\xFF\xFE", TEncodingChoice::Auto), std::nullopt);
  EXPECT_EQ(Utf16OrderOf("\xFF\xFEh", TEncodingChoice::Utf8), std::nullopt);
  EXPECT_EQ(Utf16OrderOf("h", TEncodingChoice::Utf16Be), TUtf16Order::BigEndian);
}

// Characters a random text is made of: mark-up, blanks, letters, the bytes of
// Windows-1252 that have entities and those that pass raw, and characters it
// cannot hold. Each of those last ones stands in the Windows-1252 text as a
// character the pool leaves out, whose entity the page must then show as the
// reference; so the check covers how tokens are split around them too.
struct TPoolCharacter {
  char32_t ch;
  unsigned char standIn = 0;  // for a character Windows-1252 cannot hold
  const char* standInEntity = nullptr;
  const char* reference = nullptr;
};
const std::vector<TPoolCharacter>& Pool() {
  static const std::vector<TPoolCharacter> pool = [] {
    std::vector<TPoolCharacter> characters;
    for (char32_t ch : std::u32string_view(U"<>&=\"'/!-#;xX0129 \tabcdpz")) characters.push_back({ch});
    for (char32_t ch : std::u32string_view(U"\u00E9\u00A0\u00FF\u00AC\u00B6\u20AC\u2122\u2013\u201C\u0001\u007F")) {
      characters.push_back({ch});
    }
    // C1 controls of a UTF-8 text show as U+FFFD; Windows-1252's bytes of
    // the same value stay what they are.
    characters.push_back({0x81, 0xA1, "&iexcl;", "&#xFFFD;"});
    characters.push_back({0x9D, 0xA2, "&cent;", "&#xFFFD;"});
    characters.push_back({0x3BB, 0xA4, "&curren;", "&#x3BB;"});
    characters.push_back({0x4E2D, 0xA6, "&brvbar;", "&#x4E2D;"});
    characters.push_back({0x1F600, 0xA8, "&uml;", "&#x1F600;"});
    characters.push_back({0xFFFD, 0xAF, "&macr;", "&#xFFFD;"});
    return characters;
  }();
  return pool;
}

TEST(UnicodePage, OneTextGivesOnePageInEitherEncoding) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 300; ++round) {
    std::string utf8;
    std::string cp1252;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) {
      if (random() % 12 == 0) {
        const char* breaks[] = {"\r\n", "\n", "\r"};
        const char* lineBreak = breaks[random() % 3];
        utf8 += lineBreak;
        cp1252 += lineBreak;
        continue;
      }
      const TPoolCharacter& c = Pool()[random() % Pool().size()];
      utf8 += Utf8Of(c.ch);
      cp1252 += static_cast<char>(c.standIn ? c.standIn : *Cp1252ByteOf(c.ch));
    }
    if (utf8.empty()) continue;
    SCOPED_TRACE("UTF-8 text: " + ::testing::PrintToString(utf8));

    std::string expected = PageOf(cp1252, TTextEncoding::Windows1252);
    for (const TPoolCharacter& c : Pool()) {
      if (!c.standIn) continue;
      const std::string_view entity = c.standInEntity;
      const std::string_view reference = c.reference;
      for (size_t at = expected.find(entity); at != std::string::npos; at = expected.find(entity, at)) {
        expected.replace(at, entity.size(), reference);
        at += reference.size();
      }
    }
    EXPECT_EQ(PageOf(utf8, TTextEncoding::Utf8), expected);
  }
}

TEST(UnicodePage, TokensNeverSplitACharacter) {
  // Non-ASCII characters in every place a token can end: tag and attribute
  // names, unquoted and quoted values, references, comments, text.
  const std::string line =
      "<p\xCE\xBB \xC3\xA9t\xC3\xA9=\xE2\x80\x93v \xF0\x9F\x98\x80=\"\xE4\xB8\xAD\" x='\xC3\xA9'>"
      "&\xC3\xA9; &#\xCE\xBB; &amp\xC3\xA9<!--\xE2\x80\x94-->\xC2\xA0\xE2\x80\x93</\xCE\xBB>";
  THTMLScanner scanner;
  scanner.ClearRange();
  scanner.StartLine(line, 1);
  std::string joined;
  while (!scanner.LineDone()) {
    const std::string_view token = scanner.TokenView();
    ASSERT_FALSE(token.empty());
    EXPECT_NE(static_cast<unsigned char>(token.front()) & 0xC0u, 0x80u) << "a token starts inside a character";
    joined += token;
    scanner.NextToken();
  }
  EXPECT_EQ(joined, line);
  EXPECT_EQ(PageOf(line, TTextEncoding::Utf8).find("&#xFFFD;"), std::string::npos);
}

TEST(UnicodePage, ByteOrderMarkAndBadBytes) {
  const std::string plain = PageOf("<b>\xCE\xBB</b>", TTextEncoding::Utf8);
  EXPECT_NE(plain.find("&#x3BB;"), std::string::npos);
  EXPECT_EQ(PageOf("\xEF\xBB\xBF<b>\xCE\xBB</b>", TTextEncoding::Utf8), plain) << "the mark is not text";
  EXPECT_THROW(PageOf("\xEF\xBB\xBF", TTextEncoding::Utf8), EAbort) << "a mark alone is an empty text";

  // Read as Windows-1252 the same bytes are three characters, as before.
  EXPECT_NE(PageOf("\xEF\xBB\xBFx", TTextEncoding::Windows1252).find("&iuml;&raquo;&iquest;x"), std::string::npos);

  // Each byte of no character stands for one U+FFFD; the characters around it stay.
  const std::string bad = PageOf("a\xFF\xE2\x80 \xC3\xA9\x80", TTextEncoding::Utf8);
  EXPECT_NE(bad.find("a&#xFFFD;&#xFFFD;&#xFFFD; &eacute;&#xFFFD;"), std::string::npos) << bad;
}

TEST(UnicodePage, MakeSafeReadsTheTextInItsEncoding) {
  TExporterHTML writer;
  EXPECT_EQ(writer.MakeSafe("\xE2\x82\xAC \xCE\xBB \xE2\x80\x93 \xF0\x9F\x98\x80 \xFF", TTextEncoding::Utf8),
            "&euro; &#x3BB; \x96 &#x1F600; &#xFFFD;");
  EXPECT_EQ(writer.MakeSafe("\xE2\x82\xAC"), "&acirc;\x82\xAC") << "Windows-1252 by default, byte for byte";
}

// Paste and copy never lose a character: text in the other encoding is
// written in the editor's, and a Windows-1252 editor becomes UTF-8 (the same
// characters) when the text needs it.
TEST(UnicodeEditor, PasteKeepsEveryCharacter) {
  struct Case {
    const char* name;
    std::string before;  // the editor's text, caret at its end
    TTextEncoding beforeEncoding;
    TClipFormat format;
    std::string pasted;
    std::string after;
    TTextEncoding afterEncoding;
  };
  const Case cases[] = {
      {"UTF-8 text into an empty editor", "", TTextEncoding::Windows1252, CF_UTF8TEXT, "\xCE\xBB \xF0\x9F\x98\x80",
       "\xCE\xBB \xF0\x9F\x98\x80", TTextEncoding::Utf8},
      {"plain text into an empty UTF-8 editor", "", TTextEncoding::Utf8, CF_TEXT, "caf\xE9", "caf\xE9",
       TTextEncoding::Windows1252},
      {"Greek after Windows-1252 text", "caf\xE9 ", TTextEncoding::Windows1252, CF_UTF8TEXT, "\xCE\xBB",
       "caf\xC3\xA9 \xCE\xBB", TTextEncoding::Utf8},
      {"UTF-8 text Windows-1252 holds", "caf\xE9 ", TTextEncoding::Windows1252, CF_UTF8TEXT, "\xE2\x82\xAC",
       "caf\xE9 \x80", TTextEncoding::Windows1252},
      {"plain text into a UTF-8 editor", "\xCE\xBB ", TTextEncoding::Utf8, CF_TEXT, "\x80\xE9",
       "\xCE\xBB \xE2\x82\xAC\xC3\xA9", TTextEncoding::Utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEditorModel editor;
    if (!c.before.empty()) editor.InsertAtCaret(c.before);
    editor.Lines().SetEncoding(c.beforeEncoding);
    TInProcessClipboard clipboard;
    ReplaceClipboard(clipboard, c.format, MakeClipBytes(c.pasted));
    editor.PasteClipboard(clipboard);
    EXPECT_EQ(editor.Lines().WholeText(), c.after);
    EXPECT_EQ(editor.Lines().Encoding(), c.afterEncoding);
  }
}

TEST(UnicodeEditor, ConvertingKeepsCaretAndSelectionOnTheirCharacters) {
  TEditorModel editor;
  editor.InsertAtCaret("\xE9t\xE9\r\nx\x80y");
  editor.SetSelection(TCaretPos{2, 1}, TCaretPos{3, 2});  // from "t" to "y"
  editor.ConvertToUtf8();
  EXPECT_EQ(editor.Lines().Encoding(), TTextEncoding::Utf8);
  EXPECT_EQ(editor.SelectedText(), "t\xC3\xA9\r\nx\xE2\x82\xAC");
  editor.SetCaretPos(TCaretPos{9, 1});  // past the line's end
  editor.ConvertToUtf8();                // already UTF-8: nothing moves
  EXPECT_EQ(editor.CaretPos(), (TCaretPos{9, 1}));
}

TEST(UnicodeEditor, CopyFromAUtf8EditorPastesBackItsCharacters) {
  TEditorModel source;
  source.PasteBlock(MakeClipBytes("a \xCE\xBB\xCE\xBC b"), TTextEncoding::Utf8);
  source.SetSelection(TCaretPos{3, 1}, TCaretPos{7, 1});
  TInProcessClipboard clipboard;
  source.CopySelection(clipboard);
  {
    TClipboardOpener open(clipboard);
    EXPECT_FALSE(clipboard.HasFormat(CF_TEXT)) << "UTF-8 bytes must not pass for Windows-1252 text";
    ASSERT_TRUE(clipboard.HasFormat(CF_UTF8TEXT));
    EXPECT_EQ(*clipboard.GetData(CF_UTF8TEXT), "\xCE\xBB\xCE\xBC");
  }
  TEditorModel target;
  target.InsertAtCaret("caf\xE9 ");
  target.PasteClipboard(clipboard);  // the private format, marked as UTF-8
  EXPECT_EQ(target.Lines().WholeText(), "caf\xC3\xA9 \xCE\xBB\xCE\xBC");
  EXPECT_EQ(target.Lines().Encoding(), TTextEncoding::Utf8);
}

}  // namespace
}  // namespace varnel
