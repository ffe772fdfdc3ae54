// SPDX-License-Identifier: GPL-3.0-or-later
// Texts that are hard to show, loaded as a file is and converted in every page
// variant as the unattended run converts them: each page is well-formed (a full page valid XHTML 1.0 Strict), and
// its text, read as a browser reads it, is the text with its controls shown
// as their symbols.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "export/fixed_runs.h"
#include "export/html_exporter.h"
#include "platform/code_page.h"
#include "scan/html_scanner.h"
#include "page_variants.h"
#include "test_files.h"
#include "text/line_store.h"
#include "text/text_findings.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

bool HaveXmllint() { return std::system("command -v xmllint > /dev/null 2>&1") == 0; }

struct THostileText {
  const char* name;
  std::string bytes;
  TEncodingChoice encoding;
  // What a browser shows of the page's block, in UTF-8: each line of the text
  // followed by a line break.
  std::string shown;
};

const std::vector<THostileText>& HostileTexts() {
  static const std::vector<THostileText> texts = {
      {"controls", "a\x01<b\x0B>\x0C\x1B[0m\t\x7F\x1F" "end\n", TEncodingChoice::Auto,
       "a\u2401<b\u240B>\u240C\u241B[0m\t\u2421\u241F" "end\n\n"},
      {"form feeds between pages", "page 1\n\x0C\npage 2", TEncodingChoice::Auto, "page 1\n\u240C\npage 2\n"},
      {"C1 from UTF-8", "caf\xC3\xA9 \xC2\x85 <i \xC2\x9F=\"\xC2\x80\">\xC5\xB8</i>", TEncodingChoice::Auto,
       "caf\u00E9 \uFFFD <i \uFFFD=\"\uFFFD\">\u0178</i>\n"},
      {"UTF-8 noncharacters", "\xEF\xBF\xBE<\xEF\xBF\xBF>\xE2\x80\x9C", TEncodingChoice::Auto,
       "\uFFFD<\uFFFD>\u201C\n"},
      {"Windows-1252 0x80 to 0x9F", "\x93q\x94 \x85 \x81\x8D\x8F\x90\x9D \x80\x99\x9F", TEncodingChoice::Auto,
       "\u201Cq\u201D \u2026 \u0081\u008D\u008F\u0090\u009D \u20AC\u2122\u0178\n"},
      {"one bad byte in UTF-8, forced", "caf\xC3\xA9 \xE9t\xC3\xA9", TEncodingChoice::Utf8,
       "caf\u00E9 \uFFFDt\u00E9\n"},
      {"one bad byte in UTF-8, read as Windows-1252", "caf\xC3\xA9 \xE9t", TEncodingChoice::Auto,
       "caf\u00C3\u00A9 \u00E9t\n"},
      {"UTF-16, little-endian", std::string("\xFF\xFE<\0p\0>\0\xE9\0\n\0\x3D\xD8\x00\xDE\x0C\0", 18),
       TEncodingChoice::Auto, "<p>\u00E9\n\U0001F600\u240C\n"},
      {"UTF-16, big-endian", std::string("\xFE\xFF\0<\0p\0>\0\xE9\0\n\xD8\x3D\xDE\x00\0\x0C", 18),
       TEncodingChoice::Auto, "<p>\u00E9\n\U0001F600\u240C\n"},
      {"empty", "", TEncodingChoice::Auto, ""},
      {"a UTF-8 byte-order mark alone", "\xEF\xBB\xBF", TEncodingChoice::Auto, ""},
      {"a UTF-16 byte-order mark alone", "\xFE\xFF", TEncodingChoice::Auto, ""},
      {"a line break alone", "\n", TEncodingChoice::Auto, "\n\n"},
      {"a final line break", "1\r\n2\r\n", TEncodingChoice::Auto, "1\n2\n\n"},
      {"UTF-16 without a mark, named; a surrogate alone and an odd byte",
       std::string("a\0\x3D\xD8" "b\0\x85\0z", 9), TEncodingChoice::Utf16Le, "a\uFFFDb\uFFFD\uFFFD\n"},
  };
  return texts;
}

std::string PageOf(const TLineStore& lines, const testing::TPageVariant& variant) {
  THTMLScanner scanner;
  TExporterHTML writer;
  writer.SetAsPlainText(true);
  writer.SetTypedHighlighter(scanner);
  variant.ApplyTo(writer);
  writer.ExportText(&lines);
  return std::string(writer.Output());
}

// xmllint's verdict on the page: empty when it is well-formed (and, for a full
// page, valid), else what xmllint said.
std::string Lint(const testing::TempDir& dir, const std::string& page, bool full) {
  WriteFile(dir.File("page.html"), page);
  const std::string command = std::string("xmllint --noout --nonet ") + (full ? "--valid " : "") + "'" +
                              dir.File("page.html") + "' > '" + dir.File("lint.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string report = ReadFile(dir.File("lint.txt"));
  return status == 0 && report.empty() ? std::string() : "xmllint: " + report;
}

// The text of the code block as a browser shows it: line numbers (text, with
// inline styles) left out, parsed, and what the parser gives as U+0080 to
// U+009F read through Windows-1252, as browsers read the declared ISO-8859-1.
std::string BrowserText(const testing::TempDir& dir, std::string page) {
  page = std::regex_replace(page, std::regex("<a id=\"L[0-9]+\"[^>]*>[^<]*</a>"), "");
  WriteFile(dir.File("shown.html"), page);
  const std::string command = "xmllint --nonet --noent --loaddtd --xpath 'string(//*[local-name()=\"code\"])' '" +
                              dir.File("shown.html") + "' > '" + dir.File("shown.txt") + "' 2> /dev/null";
  if (std::system(command.c_str()) != 0) return "(xmllint failed)";
  const std::string parsed = ReadFile(dir.File("shown.txt"));
  std::string shown;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const auto next = i + 1 < parsed.size() ? static_cast<unsigned char>(parsed[i + 1]) : 0u;
    if (parsed[i] == '\xC2' && next >= 0x80 && next <= 0x9F) {
      shown += Cp1252ToUtf8(std::string(1, static_cast<char>(next)));
      ++i;
    } else {
      shown += parsed[i];
    }
  }
  if (shown.ends_with('\n')) shown.pop_back();  // xmllint ends what it prints with one
  return shown;
}

TEST(HostileText, EveryVariantIsWellFormedAndShowsTheText) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  const testing::TempDir dir;
  for (const THostileText& text : HostileTexts()) {
    SCOPED_TRACE(text.name);
    WriteFile(dir.File("text"), text.bytes);
    TLineStore lines;
    lines.LoadFile(dir.File("text"), text.encoding);
    for (const testing::TPageVariant& variant : testing::AllPageVariants()) {
      SCOPED_TRACE(::testing::Message() << "fragment " << variant.fragment << ", inline " << variant.inlineStyles
                                        << ", scheme " << static_cast<int>(variant.scheme) << ", numbers "
                                        << variant.lineNumbers);
      const std::string page = PageOf(lines, variant);
      EXPECT_EQ(Lint(dir, page, !variant.fragment), "");
      // Numbered, the empty line after a final line break is no line.
      std::string shown = text.shown;
      if (variant.lineNumbers && lines.LineCount() > 1 && lines.LineAt(lines.LineCount() - 1).empty()) {
        shown.pop_back();
        EXPECT_EQ(page.find("id=\"L" + std::to_string(lines.LineCount()) + "\""), std::string::npos);
      }
      // The block's own line break follows the text's last line.
      EXPECT_EQ(BrowserText(dir, page), shown + "\n");
    }
  }
}

// The warning's count, sixteen bytes at a time and byte by byte: every byte
// value at every place of lines around sixteen bytes long, among tabs and
// bytes from 0x80 up, which are no controls.
TEST(HostileText, ControlCharactersAreCountedWhereverTheyStand) {
  for (int byte = 0; byte < 256; ++byte) {
    for (size_t length = 1; length <= 40; length += 3) {
      for (size_t at = 0; at < length; at += 5) {
        std::string line(length, '\t');
        for (size_t i = 1; i < length; i += 2) line[i] = static_cast<char>(i % 3 == 0 ? 0x80 : 0xFF);
        line[at] = static_cast<char>(byte);
        const bool control = (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
        if (byte == '\n' || byte == '\r' || byte == 0) continue;  // a break or a cut, no character of the line
        TLineStore lines;
        lines.PutLine(0, "first");
        lines.PutLine(1, line);
        const TFinding found = ControlCharacters(lines);
        SCOPED_TRACE(::testing::Message() << "byte " << byte << ", length " << length << ", at " << at);
        EXPECT_EQ(found.count, control ? 1u : 0u);
        EXPECT_EQ(found.firstLine, control ? 2 : 0);
      }
    }
  }
}

// The look at a whole text before the findings: every byte value at every
// place of texts around sixteen bytes long, among plain bytes.
TEST(HostileText, PlainAsciiSeesEveryByteThatIsNot) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool plain = (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
    for (size_t length = 1; length <= 40; length += 3) {
      for (size_t at = 0; at < length; at += 5) {
        std::string text(length, 'a');
        for (size_t i = 1, k = 0; i < length; i += 3, ++k) text[i] = "\t\n\r~ "[k % 5];
        text[at] = static_cast<char>(byte);
        EXPECT_EQ(PlainAscii(text), plain) << "byte " << byte << ", length " << length << ", at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace varnel
