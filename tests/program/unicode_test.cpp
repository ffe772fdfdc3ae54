// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 files end to end: the page shows the text's characters, whichever
// encoding the file used, and stays a valid page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/text_encoding.h"
#include "run_varnel.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

bool HaveXmllint() { return std::system("command -v xmllint > /dev/null 2>&1") == 0; }

// The text of the page's code element as a browser reads it: an XML parser
// gives the declared ISO-8859-1, and browsers read that label as
// Windows-1252, so 0x80 to 0x9F are taken through that code page.
std::string BrowserText(const TempDir& dir, const std::string& page) {
  const std::string parsed = dir.File("parsed.txt");
  const std::string command = "xmllint --nonet --noent --loaddtd --xpath 'string(//*[local-name()=\"code\"])' '" +
                              page + "' > '" + parsed + "' 2> /dev/null";
  if (std::system(command.c_str()) != 0) return "(xmllint failed)";
  std::string utf8 = ReadFile(parsed);
  if (utf8.ends_with('\n')) utf8.pop_back();  // xmllint ends what it prints with one
  std::string text;
  for (const char* p = utf8.data(); p < utf8.data() + utf8.size();) {
    const TUtf8Sequence sequence = DecodeUtf8(p, utf8.data() + utf8.size());
    if (sequence.length == 0) return "(the parser gave bad UTF-8)";
    if (sequence.length == 2 && sequence.character >= 0x80 && sequence.character <= 0x9F) {
      text += Cp1252ToUtf8(std::string(1, static_cast<char>(sequence.character)));
    } else {
      text.append(p, sequence.length);
    }
    p += sequence.length;
  }
  return text;
}

// The text as the page should show it: no byte-order mark, every line ended
// by a line feed (an XML parser reads CR LF as one), then the break that ends
// the code block.
std::string ShownText(std::string text) {
  if (StartsWithByteOrderMark(text)) text.erase(0, kUtf8ByteOrderMark.size());
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      shown += '\n';
    } else {
      shown += text[i];
    }
  }
  return shown + "\n\n";
}

void ExpectPageShowsText(const TempDir& dir, const std::string& input, const std::string& text,
                         std::vector<std::string> options = {}) {
  options.insert(options.end(), {input, "out.html"});
  const RunResult result = testing::RunVarnel(dir, options);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string page = dir.File("out.html");
  const std::string check = "xmllint --noout --valid --nonet '" + page + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "the page is not valid XHTML 1.0 Strict";
  EXPECT_EQ(BrowserText(dir, page), ShownText(text));
}

TEST(UnicodeProgram, Utf8PagesShowTheirText) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  const fs::path fixtures = fs::path(VARNEL_PROGRAM_DATA) / "utf8";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    SCOPED_TRACE(entry.path().filename().string());
    TempDir dir;
    ExpectPageShowsText(dir, entry.path().string(), ReadFile(entry.path().string()));
    ++seen;
  }
  EXPECT_GE(seen, 3);
}

TEST(UnicodeProgram, TheUtf8CorpusFileShowsItsText) {
  const fs::path file = fs::path(VARNEL_CORPUS_DIR) / "medium-w3c-html-aria-index.html";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus at " << VARNEL_CORPUS_DIR << ": the real UTF-8 file is not checked";
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  TempDir dir;
  const std::string text = ReadFile(file.string());
  ASSERT_NE(text.find("\xE2\x80\x93"), std::string::npos) << "the file has lost its en dashes";
  ExpectPageShowsText(dir, file.string(), text);
}

// A style sheet, chosen by its name, gives a page of its own colours.
TEST(UnicodeProgram, TheStyleSheetCorpusFileShowsItsText) {
  const fs::path file = fs::path(VARNEL_CORPUS_DIR) / "style-bootstrap-4.6.1.css";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus at " << VARNEL_CORPUS_DIR << ": the style sheet is not checked";
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  TempDir dir;
  ExpectPageShowsText(dir, file.string(), ReadFile(file.string()));
  const std::string page = ReadFile(dir.File("out.html"));
  for (const char* kind : {"css-at-rule", "css-property", "css-function", "css-pseudo-class", "css-comment"}) {
    EXPECT_NE(page.find(std::string("<span class=\"") + kind + "\">"), std::string::npos) << kind;
  }
}

// A script by its name, and a page with --embedded, give valid pages of the
// script's and the inline blocks' own colours that show their text.
TEST(UnicodeProgram, TheScriptAndEmbeddedCorpusFilesShowTheirText) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  struct Case {
    const char* file;
    std::vector<std::string> options;
    std::vector<const char*> kinds;
  };
  const Case cases[] = {
      {"script-jquery-3.6.1.js", {}, {"js-keyword", "js-regex", "js-string", "js-doc-comment", "js-property"}},
      {"medium-w3c-html-aria-index.html", {"--embedded"}, {"html1-text", "js-keyword", "js-string"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = fs::path(VARNEL_CORPUS_DIR) / c.file;
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus at " << VARNEL_CORPUS_DIR << ": " << c.file << " is not checked";
    TempDir dir;
    ExpectPageShowsText(dir, file.string(), ReadFile(file.string()), c.options);
    const std::string page = ReadFile(dir.File("out.html"));
    for (const char* kind : c.kinds) {
      EXPECT_NE(page.find(std::string("<span class=\"") + kind + "\">"), std::string::npos) << kind;
    }
  }
}

TEST(UnicodeProgram, OneTextOnePageAndTheEncodingOption) {
  TempDir dir;
  // The same text in both encodings, every character one Windows-1252 holds.
  WriteFile(dir.File("utf8.txt"), "<p title=\"caf\xC3\xA9\">\xE2\x80\x9C\xE2\x82\xAC 5\xE2\x80\x9D \xE2\x80\x93 \xC3\xBF</p>\n");
  WriteFile(dir.File("cp1252.txt"), "<p title=\"caf\xE9\">\x93\x80 5\x94 \x96 \xFF</p>\n");
  ASSERT_EQ(testing::RunVarnel(dir, {"utf8.txt", "a.html"}).status, 0);
  ASSERT_EQ(testing::RunVarnel(dir, {"cp1252.txt", "b.html"}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("a.html")), ReadFile(dir.File("b.html")));

  // Forced, the UTF-8 bytes read as Windows-1252 give today's page of them.
  ASSERT_EQ(testing::RunVarnel(dir, {"--encoding=windows-1252", "utf8.txt", "c.html"}).status, 0);
  EXPECT_NE(ReadFile(dir.File("c.html")).find("caf&Atilde;&copy;"), std::string::npos);
  ASSERT_EQ(testing::RunVarnel(dir, {"-e", "utf-8", "utf8.txt", "d.html"}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("d.html")), ReadFile(dir.File("a.html")));

  // Bytes that are not UTF-8, read as UTF-8: U+FFFD in the page, one warning.
  WriteFile(dir.File("bad.txt"), "ok\n\xFF\xFE x\nfine\n\x93quoted\x94\n");
  const RunResult bad = testing::RunVarnel(dir, {"-e", "utf-8", "bad.txt", "e.html"});
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.err, "varnel: warning: 4 bytes that are not UTF-8 are shown as U+FFFD on 2 lines\n");
  EXPECT_NE(ReadFile(dir.File("e.html")).find("&#xFFFD;&#xFFFD; x"), std::string::npos);

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--encoding=latin-2", "utf8.txt", "f.html"},
        std::vector<std::string>{"utf8.txt", "f.html", "-e"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const RunResult unknown = testing::RunVarnel(dir, arguments);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("encoding"), std::string::npos);
    EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1) << "one line";
    EXPECT_FALSE(fs::exists(dir.File("f.html")));
  }
}

// A real text with form feeds between its pages, once an invalid page.
TEST(UnicodeProgram, TheLgplGivesAValidPage) {
  const std::string licence = "/usr/share/common-licenses/LGPL-2.1";
  if (!fs::exists(licence)) GTEST_SKIP() << licence << " is not installed";
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not on PATH";
  TempDir dir;
  const RunResult result = testing::RunVarnel(dir, {licence, "lgpl.html"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("control characters are shown as symbols"), std::string::npos) << result.err;
  const std::string check = "xmllint --noout --valid --nonet '" + dir.File("lgpl.html") + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "the page is not valid XHTML 1.0 Strict";
  EXPECT_NE(ReadFile(dir.File("lgpl.html")).find("&#x240C;"), std::string::npos);
}

// What the page shows otherwise than the text has it is said once per kind,
// with how often and (where it helps) the first line; the run still succeeds.
TEST(UnicodeProgram, WarningsSayWhatThePageShowsOtherwise) {
  struct TCase {
    std::string text;
    std::vector<std::string> options;
    const char* warnings;
  };
  const TCase cases[] = {
      {"plain\n", {}, ""},
      {"one\ntwo\x0C\n\x1B[1mthree\x7F\n", {},
       "varnel: warning: 3 control characters are shown as symbols, the first on line 2\n"},
      // C1 controls and the units U+FFFE and U+FFFF are no symbols: U+FFFD stands for them.
      {"caf\xC3\xA9 \xC2\x85\n\xEF\xBF\xBF\x01\n", {},
       "varnel: warning: 1 control character is shown as a symbol, the first on line 2\n"
       "varnel: warning: 2 characters that are C1 controls, U+FFFE or U+FFFF are shown as U+FFFD, the first on line 1\n"},
      {std::string("a\0b\n", 4), {}, "varnel: warning: text after a NUL byte is left out on 1 line\n"},
      // Almost UTF-8: read as Windows-1252, as the rule says, but not silently.
      {"caf\xC3\xA9\n\xE2\x80\x9Cquoted\xE2\x80\x9D\nna\xEFve\n", {},
       "varnel: warning: read as Windows-1252, since line 3 is not UTF-8; to read the text as UTF-8, use -e utf-8\n"},
      {"caf\xC3\xA9\nna\xEFve\n", {"-e", "windows-1252"}, ""},
      {"caf\xC3\xA9\nna\xEFve\n", {"-e", "utf-8"},
       "varnel: warning: 1 byte that is not UTF-8 is shown as U+FFFD on 1 line\n"},
      // UTF-16: read as characters; a surrogate without its pair is U+FFFD.
      {std::string("\xFF\xFEo\0k\0\n\0\xE9\0", 10), {}, ""},
      {std::string("\xFF\xFEo\0k\0\n\0\x3D\xD8", 10), {},
       "varnel: warning: 1 unit that is not UTF-16 is shown as U+FFFD, the first on line 2\n"},
      {std::string("\0o\0k", 4), {"-e", "UTF-16BE"}, ""},
      // A little-endian byte-order mark read as big-endian is the unit U+FFFE.
      {std::string("\xFF\xFE" "A\0", 4), {"-e", "utf-16be"},
       "varnel: warning: 1 unit that is a C1 control, U+FFFE or U+FFFF is shown as U+FFFD, the first on line 1\n"},
      {"na\xEFve\n", {"-e", "latin1"}, ""},
      // Windows-1252 through and through: nothing to say.
      {"na\xEFve caf\xE9 \x93quoted\x94\n", {}, ""},
  };
  TempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    WriteFile(dir.File("in.txt"), c.text);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"in.txt", "out.html"});
    const RunResult result = testing::RunVarnel(dir, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.warnings);
  }
}

}  // namespace
}  // namespace varnel
