// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/html_exporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "export/fixed_runs.h"
#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/in_process_clipboard.h"
#include "scan/html_scanner.h"
#include "page_variants.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

class TLines final : public TLineSource {
 public:
  explicit TLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  int LineCount() const override { return static_cast<int>(lines_.size()); }
  std::string_view LineAt(int index) const override {
    return index >= 0 && index < LineCount() ? std::string_view(lines_[static_cast<size_t>(index)]) : "";
  }

 private:
  std::vector<std::string> lines_;
};

// Gives each line as one token with the attribute it is handed, which it need
// not list; it lists one attribute of its own, "Text".
class TOneTokenScanner final : public TCustomScanner {
 public:
  explicit TOneTokenScanner(const char* className) : kind_{className, &TCustomScanner::StaticClass(), nullptr} {
    auto text = std::make_unique<TTokenAttributes>("Text");
    text_ = text.get();
    RegisterAttribute(std::move(text));
    BindAttributeChanges();
  }

  const TScannerClass& ClassType() const override { return kind_; }
  TTokenAttributes* RoleAttribute(int) const override { return nullptr; }
  bool LineDone() const override { return done_; }
  std::string_view TokenView() const override { return line_; }
  TTokenAttributes* TokenAttribute() const override { return given_ ? given_ : text_; }
  int TokenKind() const override { return 0; }
  int TokenStart() const override { return 0; }
  void NextToken() override { done_ = true; }
  void StartLine(std::string_view line, int) override {
    line_ = line;
    done_ = line.empty();
  }

  void GiveAttribute(TTokenAttributes* attribute) { given_ = attribute; }

 private:
  TScannerClass kind_;
  std::string_view line_;
  bool done_ = true;
  TTokenAttributes* text_ = nullptr;
  TTokenAttributes* given_ = nullptr;
};

std::unique_ptr<THTMLScanner> MakeScanner() {
  static const bool registered = (RegisterHtmlScannerModule(), true);
  static_cast<void>(registered);
  return std::make_unique<THTMLScanner>();
}

std::string Export(TExporterHTML& writer, std::vector<std::string> lines) {
  const TLines source(std::move(lines));
  writer.ExportAllLines(&source);
  return std::string(writer.Output());
}

// A writer as Convert sets it up: plain text, full document, the HTML scanner.
struct TPlainWriter {
  std::unique_ptr<THTMLScanner> scanner = MakeScanner();
  TExporterHTML writer;
  TPlainWriter() {
    writer.SetAsPlainText(true);
    writer.SetTypedHighlighter(*scanner);
  }
};

const fs::path kPages = fs::path(VARNEL_TEST_DATA) / "pages";

// Compares with tests/core/data/pages/<name>; a mismatch is written to <name>.new.
void ExpectGolden(const std::string& name, std::string_view actual) {
  if (const auto difference = testing::GoldenDifference(kPages / name, actual)) ADD_FAILURE() << *difference;
}

// Every full page starts with the document head in pages/head.html (up to
// "<body>"), which is checked once per case; each case's file holds what
// follows it. A case whose point is in the head names the one line it changes.
TEST(ExporterHtml, GoldenPages) {
  struct Case {
    const char* page;
    std::vector<std::string> lines;
    std::function<void(TPlainWriter&)> setUp;
    std::string_view headLine = {};  // the line of pages/head.html this case changes
    std::string_view changedTo = {};
  };
  const Case cases[] = {
      {"one_line.html", {"Plain text, nothing more"}, [](TPlainWriter&) {}},
      {"empty_lines.html", {"", "", ""}, [](TPlainWriter&) {}},
      {"hello_spans.html", {"Hello & <b>x</b>"}, [](TPlainWriter&) {}},
      // Empty tokens whose look differs from the open run leave empty spans.
      {"empty_spans.html", {"<b>&amp;", "<?x>"}, [](TPlainWriter&) {}},
      {"underline_strikeout.html", {"struck"},
       [](TPlainWriter& w) { w.scanner->TextAttri()->SetStyle(fsUnderline | fsStrikeOut); }, ".html1-text { }",
       ".html1-text { text-decoration: underline; text-decoration: line-through; }"},
      // The white-space background is clNone, so the document colour is clNone
      // too: it prints as #FFFFFF yet differs from a literal white, which splits
      // the line into three spans.
      {"use_background_clnone.html", {"white\ton none"},
       [](TPlainWriter& w) {
         w.scanner->TextAttri()->SetBackground(clWhite);
         w.writer.SetUseBackground(true);
       },
       ".html1-text { }", ".html1-text { background-color: #FFFFFF; }"},
      // Reserved characters as references, "%" as it is, a control character
      // as a blank; the run goes on across the line end.
      {"odd_title.html", {"first line", "second line"},
       [](TPlainWriter& w) { w.writer.SetTitle("Fish & Chips <100% %s %d>\t\x01" "caf\xC3\xA9"); },
       "<title>Untitled</title>", "<title>Fish &amp; Chips &lt;100% %s %d&gt;  caf&eacute;</title>"},
  };
  const std::string head = ReadFile(kPages / "head.html");
  ASSERT_TRUE(head.ends_with("<body>\r\n")) << "pages/head.html is missing or cut short";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    TPlainWriter w;
    c.setUp(w);
    std::string expectedHead = head;
    if (!c.headLine.empty()) {
      const size_t at = expectedHead.find(std::string(c.headLine) + "\r\n");
      ASSERT_NE(at, std::string::npos) << c.headLine;
      expectedHead.replace(at, c.headLine.size(), c.changedTo);
    }
    const std::string page = Export(w.writer, c.lines);
    EXPECT_EQ(page.substr(0, expectedHead.size()), expectedHead);
    ExpectGolden(c.page, std::string_view(page).substr(std::min(page.size(), expectedHead.size())));
  }

  // A fragment has no head: its file is the whole output.
  TPlainWriter fragment;
  fragment.writer.SetCreateHTMLFragment(true);
  ExpectGolden("one_line_fragment.html", Export(fragment.writer, {"Plain text, nothing more"}));
}

TEST(ExporterHtml, ByteTable) {
  const TExporterHTML writer;
  std::string listing;
  for (int byte = 0; byte < 256; ++byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string original(1, static_cast<char>(byte));
    const std::string safe = writer.MakeSafe(original);
    listing += kHex[byte >> 4];
    listing += kHex[byte & 0xF];
    if (safe != original) listing += " " + safe;
    listing += "\n";
  }
  ExpectGolden("byte_table.txt", listing);
}

TEST(ExporterHtml, ClipboardFormatOffsets) {
  std::vector<std::string> longBody;
  for (int i = 0; i < 300; ++i) longBody.push_back("line <" + std::to_string(i) + "> & more");
  const std::vector<std::string> bodies[] = {
      {"x"},
      {"Fish & <chips>", "\xE9t\xE9 \x80"},
      {"", "", ""},  // line breaks only
      longBody,
  };
  const std::regex description(
      "Version:0\\.9\r\nStartHTML:(\\d{10})\r\nEndHTML:(\\d{10})\r\n"
      "StartFragment:(\\d{10})\r\nEndFragment:(\\d{10})\r\n");
  for (const auto& lines : bodies) {
    SCOPED_TRACE(lines.front());
    TPlainWriter w;
    const std::string plainPage = Export(w.writer, lines);
    w.writer.SetAsPlainText(false);
    const std::string out = Export(w.writer, lines);
    w.writer.SetCreateHTMLFragment(true);  // no effect outside plain text
    EXPECT_EQ(Export(w.writer, lines), out);

    std::smatch numbers;
    const std::string head = out.substr(0, 105);
    ASSERT_TRUE(std::regex_match(head, numbers, description)) << head;
    const size_t startHTML = std::stoul(numbers[1]);
    const size_t endHTML = std::stoul(numbers[2]);
    const size_t startFragment = std::stoul(numbers[3]);
    const size_t endFragment = std::stoul(numbers[4]);
    EXPECT_EQ(startHTML, 105u);
    EXPECT_EQ(endHTML, out.size());
    EXPECT_EQ(out.substr(startFragment, 20), "<!--StartFragment-->");
    ASSERT_GE(endFragment, 18u);
    EXPECT_EQ(out.substr(endFragment - 18, 18), "<!--EndFragment-->");
    EXPECT_EQ(out.substr(endFragment), "</body>\r\n</html>");
    // The document head is the plain page's.
    EXPECT_EQ(out.substr(startHTML, startFragment - startHTML), plainPage.substr(0, plainPage.find("<pre>")));
  }
}

TEST(ExporterHtml, PutsHtmlFormatOnClipboard) {
  TPlainWriter w;
  w.writer.SetAsPlainText(false);
  Export(w.writer, {"a < b"});
  EXPECT_EQ(ClipboardFormatName(w.writer.ClipFormat()), "HTML Format");
  TInProcessClipboard clipboard;
  w.writer.PutOnClipboard(clipboard);
  const TClipBytes data = clipboard.GetData(w.writer.ClipFormat());
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, std::string(w.writer.Output()) + '\0');
}

TEST(ExporterHtml, NamesAndColours) {
  const std::pair<const char*, const char*> prefixes[] = {
      {"THTMLScanner", "HTML"}, {"tFooSCANNER", "Foo"}, {"TScanner", ""}, {"Scanner", ""},
      {"TT", "T"},              {"T", ""},              {"", ""},         {"XScannerX", "XScannerX"},
  };
  for (const auto& [className, prefix] : prefixes) {
    SCOPED_TRACE(className);
    EXPECT_EQ(TExporterHTML::ScannerPrefix(className), prefix);
  }
  const std::pair<const char*, const char*> classes[] = {
      {"HTML1.Reserved Word", "html1-reservedword"},
      {"A_b.C-9 \xE9!Z", "a-b-c-9z"},
  };
  for (const auto& [generated, className] : classes) {
    SCOPED_TRACE(generated);
    EXPECT_EQ(TExporterHTML::StyleClassName(generated), className);
  }
  const std::pair<TColor, const char*> colours[] = {
      {RGB(0x12, 0xAB, 0xEF), "#12ABEF"}, {clNone, "#FFFFFF"}, {clWindow, "#FFFFFF"}, {clWindowText, "#000000"},
  };
  for (const auto& [colour, text] : colours) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(TExporterHTML::HexColor(colour), text);
  }
}

TEST(ExporterHtml, StyleRuleOrder) {
  TExporterHTML writer;
  TTokenAttributes attribute("Everything");
  attribute.SetBackground(RGB(1, 2, 3));
  attribute.SetForeground(RGB(4, 5, 6));
  attribute.SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
  EXPECT_EQ(writer.StyleRule(attribute, "X1.Everything"),
            ".x1-everything { color: #040506; font-weight: bold; font-style: italic; "
            "text-decoration: underline; text-decoration: line-through; }");
  writer.SetUseBackground(true);
  EXPECT_EQ(writer.StyleRule(attribute, "X1.Everything"),
            ".x1-everything { background-color: #010203; color: #040506; font-weight: bold; font-style: italic; "
            "text-decoration: underline; text-decoration: line-through; }");
}

TEST(ExporterHtml, ColorFollowsSetterOrder) {
  auto scanner = MakeScanner();
  TTokenAttributes* space = scanner->SpaceAttri();
  space->SetBackground(RGB(1, 2, 3));
  TExporterHTML writer;
  writer.SetAsPlainText(true);

  writer.SetHighlighter(scanner.get());
  EXPECT_EQ(writer.Color(), clWindow) << "UseBackground is off";
  writer.SetUseBackground(true);
  EXPECT_EQ(writer.Color(), RGB(1, 2, 3));

  // Copied when the setter ran, not read at export time.
  space->SetBackground(RGB(4, 5, 6));
  EXPECT_NE(Export(writer, {"x"}).find("background-color: #010203; }"), std::string::npos);

  writer.SetColor(clWhite);
  writer.SetUseBackground(true);  // the same flag applies the rule again
  EXPECT_EQ(writer.Color(), RGB(4, 5, 6));
  writer.SetUseBackground(false);
  EXPECT_EQ(writer.Color(), RGB(4, 5, 6)) << "switching off restores nothing";

  auto other = MakeScanner();  // white space without a background
  writer.SetUseBackground(true);
  writer.SetHighlighter(other.get());
  EXPECT_EQ(writer.Color(), clNone);
}

TEST(ExporterHtml, HighlighterChangeEmptiesBuffer) {
  TPlainWriter w;
  const std::string page = Export(w.writer, {"kept"});
  w.writer.SetHighlighter(w.scanner.get());
  EXPECT_EQ(w.writer.Output(), page);

  TOneTokenScanner other("TOtherScanner");
  w.writer.SetHighlighter(&other);
  EXPECT_EQ(w.writer.OutputSize(), 0u);
  const std::string otherPage = Export(w.writer, {"kept"});
  EXPECT_NE(otherPage.find("; }\r\n.other1-text { }\r\n-->\r\n"), std::string::npos);
  EXPECT_NE(otherPage.find("<span class=\"other1-text\">kept\r\n</span>"), std::string::npos);
}

TEST(ExporterHtml, TitleSetter) {
  TExporterHTML writer;
  EXPECT_EQ(writer.Title(), "Untitled");
  writer.SetTitle("50% & <more>");
  EXPECT_EQ(writer.Title(), "50% & <more>");
  writer.SetTitle("");
  EXPECT_EQ(writer.Title(), "Untitled");
}

TEST(ExporterHtml, UnlistedAttributeGivesEmptyClass) {
  TOneTokenScanner scanner("TSomeScanner");
  TExporterHTML writer;
  writer.SetAsPlainText(true);
  writer.SetHighlighter(&scanner);
  EXPECT_EQ(writer.ClassOfAttribute(), "") << "no current attribute yet";
  Export(writer, {"a"});
  EXPECT_EQ(writer.ClassOfAttribute(), "some1-text");

  TTokenAttributes unlisted("Text");
  scanner.GiveAttribute(&unlisted);
  const std::string page = Export(writer, {"a", "b"});
  EXPECT_EQ(writer.CurrentAttribute(), &unlisted);
  EXPECT_EQ(writer.ClassOfAttribute(), "");
  EXPECT_NE(page.find("<span class=\"\">a\r\nb\r\n</span></span>"), std::string::npos);
}

// Runs xmllint on a page; true when it validates.
bool ValidatesAsXhtml(const fs::path& dir, const std::string& name, std::string_view page, std::string* report) {
  const fs::path file = dir / (name + ".html");
  const fs::path errors = dir / (name + ".err");
  WriteFile(file, page);
  const std::string command =
      "xmllint --noout --valid --nonet '" + file.string() + "' > /dev/null 2> '" + errors.string() + "'";
  const bool valid = std::system(command.c_str()) == 0;
  *report = ReadFile(errors);
  return valid;
}

// The text of the code element as an XML parser reads it, in UTF-8.
std::string ParsedCodeText(const fs::path& dir, std::string_view page) {
  const fs::path file = dir / "parsed.html";
  const fs::path text = dir / "parsed.txt";
  WriteFile(file, page);
  const std::string command = "xmllint --nonet --noent --loaddtd --xpath 'string(//*[local-name()=\"code\"])' '" +
                              file.string() + "' > '" + text.string() + "' 2> /dev/null";
  return std::system(command.c_str()) == 0 ? ReadFile(text) : std::string("(xmllint failed)");
}

// Parsed text as a browser shows it: the page declares ISO-8859-1, which
// browsers read as Windows-1252, so what the parser gives as U+0080 to U+009F
// (raw bytes of the page) shows as that code page's characters.
std::string AsBrowserShows(std::string_view parsed) {
  std::string shown;
  for (size_t i = 0; i < parsed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(parsed[i]);
    const auto next = i + 1 < parsed.size() ? static_cast<unsigned char>(parsed[i + 1]) : 0u;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      shown += Cp1252ToUtf8(std::string(1, static_cast<char>(next)));
      ++i;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

TEST(ExporterHtml, PagesAreValidXhtml) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
  const testing::TempDir dir;

  std::string everyByte = "\t";
  for (int byte = 0x20; byte < 0x100; ++byte) everyByte += static_cast<char>(byte);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(TPlainWriter&)> setUp;
  };
  const Case cases[] = {
      {"defaults", {"<b>Fish</b> & \"chips\"", "", "caf\xE9 \x80 \x99"}, [](TPlainWriter&) {}},
      {"backgrounds", {"a\tb = c"},
       [](TPlainWriter& w) {
         w.scanner->SpaceAttri()->SetBackground(RGB(0xEE, 0xEE, 0xEE));
         w.scanner->SymbolAttri()->SetBackground(RGB(0, 0, 0x80));
         w.scanner->TextAttri()->SetStyle(fsItalic | fsUnderline | fsStrikeOut);
         w.writer.SetUseBackground(true);
       }},
      {"title", {"x", "y"}, [](TPlainWriter& w) { w.writer.SetTitle("100% & <b> %s \xE9 'quoted' \"too\"\x01"); }},
      {"every_byte", {everyByte}, [](TPlainWriter&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPlainWriter w;
    c.setUp(w);
    std::string report;
    EXPECT_TRUE(ValidatesAsXhtml(dir.Path(), c.name, Export(w.writer, c.lines), &report)) << report;
  }

  // The check can fail: a raw "&" in the title is not well-formed, and code
  // directly inside body breaks the Strict content model.
  TPlainWriter w;
  std::string report;
  w.writer.SetTitle("Fish & Chips");
  std::string raw = Export(w.writer, {"x"});
  raw.replace(raw.find("&amp;"), 5, "&");
  EXPECT_FALSE(ValidatesAsXhtml(dir.Path(), "raw_ampersand", raw, &report));
  w.writer.SetTitle("Untitled");
  std::string page = Export(w.writer, {"x"});
  page.erase(page.find("<pre>\r\n"), 7);
  page.erase(page.find("</pre>"), 6);
  EXPECT_FALSE(ValidatesAsXhtml(dir.Path(), "code_in_body", page, &report));
  EXPECT_NE(report.find("validity error"), std::string::npos) << report;
}

// A page variant as this file's plain writer exports it.
struct TVariant : testing::TPageVariant {
  std::string Export(const std::vector<std::string>& lines) const {
    TPlainWriter w;
    ApplyTo(w.writer);
    return varnel::Export(w.writer, lines);
  }
};

std::vector<TVariant> AllVariants() {
  std::vector<TVariant> variants;
  for (const testing::TPageVariant& variant : testing::AllPageVariants()) variants.push_back({variant});
  return variants;
}

// The fixture with every token kind, and a line of bytes that take entities.
std::vector<std::string> EveryKindLines() {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(fs::path(VARNEL_TEST_DATA) / "scanners" / "html" / "all-kinds.html"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  lines.push_back("caf\xE9 \x80 \x99 \xA0\xAC\xB6 \x93quoted\x94 <i title=\"\xFF\">\t&amp;</i>");
  return lines;
}

bool WellFormed(const fs::path& dir, std::string_view fragment, std::string* report) {
  const fs::path file = dir / "fragment.xml";
  const fs::path errors = dir / "fragment.err";
  WriteFile(file, fragment);
  const std::string command = "xmllint --noout --nonet '" + file.string() + "' 2> '" + errors.string() + "'";
  const bool wellFormed = std::system(command.c_str()) == 0;
  *report = ReadFile(errors);
  return wellFormed;
}

TEST(ExporterHtml, EveryVariantIsValid) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
  const testing::TempDir dir;
  const std::vector<std::string> lines = EveryKindLines();
  for (const TVariant& variant : AllVariants()) {
    SCOPED_TRACE(variant.Name());
    const std::string out = variant.Export(lines);
    std::string report;
    if (variant.fragment) {
      EXPECT_TRUE(WellFormed(dir.Path(), out, &report)) << report;
      EXPECT_EQ(out.rfind("<pre", 0), 0u);
      EXPECT_TRUE(out.ends_with("</code></pre>\r\n"));
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          << "a fragment is ASCII whatever it is pasted into";
    } else {
      EXPECT_TRUE(ValidatesAsXhtml(dir.Path(), variant.Name(), out, &report)) << report;
    }
    EXPECT_EQ(out.find("<style") != std::string::npos, !variant.fragment && !variant.inlineStyles);
    EXPECT_EQ(out.find("<span class=") != std::string::npos, !variant.inlineStyles);
    if (variant.inlineStyles) {
      EXPECT_NE(out.find("'Courier New', monospace;"), std::string::npos);
    }
  }
  // A raw byte above 0x7F would make a fragment ill-formed: the check can fail.
  std::string report;
  EXPECT_FALSE(WellFormed(dir.Path(), "<pre>caf\xE9</pre>", &report));
  // The fragment setting alone keeps the page's entities; numeric references
  // come with AsciiOnly, and go again without it.
  TPlainWriter w;
  w.writer.SetCreateHTMLFragment(true);
  EXPECT_NE(Export(w.writer, {"caf\xE9"}).find("caf&eacute;"), std::string::npos);
  w.writer.SetAsciiOnly(true);
  EXPECT_NE(Export(w.writer, {"caf\xE9 \x80"}).find("caf&#xE9; &#x20AC;"), std::string::npos);
  w.writer.SetAsciiOnly(false);
  EXPECT_NE(Export(w.writer, {"caf\xE9 \x80"}).find("caf&eacute; &euro;"), std::string::npos);
}

// A span's look: the colour it declares (or none, to inherit) and its weight.
struct TLook {
  std::string colour;
  bool bold = false;
  bool operator==(const TLook&) const = default;
};
void PrintTo(const TLook& look, std::ostream* out) {
  *out << (look.colour.empty() ? "inherited" : look.colour) << (look.bold ? " bold" : "");
}

// The first place where two shown texts part, for a readable failure.
std::string FirstDifference(const std::vector<std::pair<std::string, TLook>>& a,
                            const std::vector<std::pair<std::string, TLook>>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    const auto show = [&](const auto& list) {
      return i < list.size() ? "\"" + list[i].first + "\" " + ::testing::PrintToString(list[i].second) : "(end)";
    };
    return "piece " + std::to_string(i) + ": " + show(a) + " against " + show(b);
  }
  return "";
}
TLook LookOf(std::string_view declarations) {
  TLook look;
  static const std::regex colour("(^|[ ;])color: (#[0-9A-F]{6})");
  std::match_results<std::string_view::const_iterator> match;
  if (std::regex_search(declarations.begin(), declarations.end(), match, colour)) look.colour = match[2];
  look.bold = declarations.find("font-weight: bold") != std::string_view::npos;
  return look;
}

// The text pieces of the code block with the look each is shown in, adjacent
// pieces of one look merged. Looks come from the span's class (looked up in the
// page's style sheet) or its style attribute; a span without either inherits.
std::vector<std::pair<std::string, TLook>> ShownText(const std::string& page, const std::string& styleSheet) {
  std::map<std::string, TLook> classes;
  static const std::regex rule("\\.([a-z0-9-]+) \\{ ([^}]*)\\}");
  for (std::sregex_iterator it(styleSheet.begin(), styleSheet.end(), rule), end; it != end; ++it) {
    classes.emplace((*it)[1], LookOf((*it)[2].str()));
  }
  std::vector<std::pair<std::string, TLook>> shown;
  std::vector<TLook> open = {TLook{}};
  static const std::regex piece("<span class=\"([^\"]*)\">|<span style=\"([^\"]*)\">|<span>|</span>|<[^>]*>|[^<]+");
  const auto code = page.begin() + static_cast<std::ptrdiff_t>(page.find("<code>"));
  const auto codeEnd = page.begin() + static_cast<std::ptrdiff_t>(page.find("</code>"));
  for (std::sregex_iterator it(code, codeEnd, piece), end; it != end; ++it) {
    const std::string token = (*it)[0];
    if (token == "</span>") {
      open.pop_back();
    } else if (token.starts_with("<span")) {
      TLook look = (*it)[1].matched ? classes[(*it)[1]] : (*it)[2].matched ? LookOf((*it)[2].str()) : TLook{};
      if (look.colour.empty()) look.colour = open.back().colour;
      look.bold = look.bold || open.back().bold;
      open.push_back(look);
    } else if (token[0] != '<') {
      if (!shown.empty() && shown.back().second == open.back()) {
        shown.back().first += token;
      } else {
        shown.emplace_back(token, open.back());
      }
    }
  }
  return shown;
}

// Fragments and inline styles change how a page says what it shows, never what
// it shows: the same text, each token in the colour and weight its class gives
// it on the page with a style sheet, in the light and in the dark scheme.
TEST(ExporterHtml, VariantsShowTheSameTextInTheSameLook) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
  const testing::TempDir dir;
  const std::vector<std::string> lines = EveryKindLines();
  const std::string text = AsBrowserShows(ParsedCodeText(dir.Path(), TVariant{}.Export(lines)));
  ASSERT_NE(text.find("caf\u00E9 \u20AC \u2122"), std::string::npos) << text;
  ASSERT_NE(text.find("\u201Cquoted\u201D"), std::string::npos) << text;

  std::vector<std::string> ascii = lines;
  ascii.pop_back();
  for (const TPageScheme scheme : {TPageScheme::Light, TPageScheme::Dark}) {
    const std::string reference = TVariant{false, false, scheme, false}.Export(ascii);
    const auto expected = ShownText(reference, reference.substr(0, reference.find("</style>")));
    ASSERT_GT(expected.size(), 10u);
    for (const TVariant& variant : AllVariants()) {
      if (variant.lineNumbers) continue;
      SCOPED_TRACE(variant.Name());
      EXPECT_EQ(AsBrowserShows(ParsedCodeText(dir.Path(), variant.Export(lines))), text);
      if (variant.scheme != scheme || !variant.inlineStyles) continue;
      EXPECT_EQ(FirstDifference(ShownText(variant.Export(ascii), ""), expected), "");
    }
  }
}

// WCAG's relative luminance of "#RRGGBB", and the contrast of two colours.
double Luminance(const std::string& hex) {
  double channels[3];
  for (int i = 0; i < 3; ++i) {
    const double value = std::stoi(hex.substr(1 + 2 * static_cast<size_t>(i), 2), nullptr, 16) / 255.0;
    channels[i] = value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}
double Contrast(const std::string& a, const std::string& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour the dark page gives text, tokens and line numbers alike, reaches
// 4.5:1 against its background; the dark part of an auto page is that page's.
TEST(ExporterHtml, DarkSchemeContrast) {
  const std::vector<std::string> lines = EveryKindLines();
  const std::string dark = TVariant{false, false, TPageScheme::Dark, true}.Export(lines);
  const std::string sheet = dark.substr(0, dark.find("</style>"));
  std::smatch body;
  const std::regex bodyRule("body \\{ color: (#[0-9A-F]{6}); background-color: (#[0-9A-F]{6}); \\}");
  ASSERT_TRUE(std::regex_search(sheet, body, bodyRule));
  const std::string background = body[2];
  EXPECT_EQ(background, TExporterHTML::HexColor(TExporterHTML::DarkPageBackground()));
  int colours = 0;
  static const std::regex colour("[ {;]color: (#[0-9A-F]{6})");
  for (std::sregex_iterator it(sheet.begin(), sheet.end(), colour), end; it != end; ++it, ++colours) {
    SCOPED_TRACE((*it)[1].str());
    EXPECT_GE(Contrast((*it)[1], background), 4.5);
  }
  EXPECT_EQ(colours, 6) << "text, four coloured attributes, line numbers";

  const std::string autoPage = TVariant{false, false, TPageScheme::Auto, true}.Export(lines);
  const size_t media = autoPage.find("@media (prefers-color-scheme: dark) {\r\n");
  ASSERT_NE(media, std::string::npos);
  for (std::sregex_iterator it(autoPage.begin() + static_cast<std::ptrdiff_t>(media), autoPage.end(), colour), end;
       it != end; ++it) {
    EXPECT_NE(sheet.find((*it)[0].str()), std::string::npos) << (*it)[0].str();
  }

  // An auto page takes its runs from the light look, so attributes that look
  // alike there must look alike on the dark page too.
  auto scanner = MakeScanner();
  for (int i = 0; i < scanner->AttributeCount(); ++i) {
    for (int j = 0; j < scanner->AttributeCount(); ++j) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      const TTokenAttributes& b = *scanner->AttributeAt(j);
      if (a.Foreground() != b.Foreground() || a.Style() != b.Style()) continue;
      EXPECT_EQ(TExporterHTML::DarkForeground(a), TExporterHTML::DarkForeground(b)) << a.Name() << " " << b.Name();
    }
  }
}

// Every line starts with its anchor; with a style sheet the number is generated
// content, so the page's text is exactly the code; with inline styles it is text
// padded to the widest number.
TEST(ExporterHtml, LineNumbers) {
  std::vector<std::string> lines = {"<b>run", "on</b>", "", "x"};
  for (int i = 0; i < 8; ++i) lines.push_back("y");
  const std::string plain = TVariant{}.Export(lines);
  const std::string numbered = TVariant{false, false, TPageScheme::Light, true}.Export(lines);
  std::string stripped = numbered;
  for (int n = 1; n <= 12; ++n) {
    const std::string number = std::to_string(n);
    const std::string anchor = "<a id=\"L" + number + "\" href=\"#L" + number + "\" class=\"line-number\"></a>";
    const size_t at = stripped.find(anchor);
    ASSERT_NE(at, std::string::npos) << anchor;
    stripped.erase(at, anchor.size());
  }
  const std::string extra = "code { counter-reset: line 0; }\r\n"
                            ".line-number { display: inline-block; width: 2ch; margin-right: 1ch; text-align: right; "
                            "color: #767676; font-weight: normal; font-style: normal; text-decoration: none; "
                            "-webkit-user-select: none; user-select: none; }\r\n"
                            ".line-number::before { counter-increment: line; content: counter(line); }\r\n";
  const size_t rules = stripped.find(extra);
  ASSERT_NE(rules, std::string::npos) << numbered.substr(0, 1200);
  stripped.erase(rules, extra.size());
  EXPECT_EQ(stripped, plain);
  EXPECT_NE(numbered.find("<code><span style=\"font: 10pt Courier New;\"><a id=\"L1\""), std::string::npos);
  EXPECT_NE(numbered.find("run\r\n<a id=\"L2\" href=\"#L2\" class=\"line-number\"></a>on"), std::string::npos);

  const std::string inlined = TVariant{true, true, TPageScheme::Light, true}.Export(lines);
  EXPECT_NE(inlined.find("user-select: none;\"> 1 </a>"), std::string::npos);
  EXPECT_NE(inlined.find("user-select: none;\">12 </a>y"), std::string::npos);
}

// A parser reading the page gets back each byte as the character the declared
// ISO-8859-1 gives it, except the euro and trade mark signs of Windows-1252.
TEST(ExporterHtml, EntitiesParseBackToTheirBytes) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
  const testing::TempDir dir;
  std::string line = "\t";
  std::string expected = "\t";
  for (int byte = 0x20; byte < 0x100; ++byte) {
    line += static_cast<char>(byte);
    if (byte == 0x7F) {
      expected += "\u2421";  // DEL as its symbol: XML allows it in no form
    } else if (byte == 0x80) {
      expected += "\u20AC";
    } else if (byte == 0x99) {
      expected += "\u2122";
    } else if (byte < 0x80) {
      expected += static_cast<char>(byte);
    } else {
      expected += static_cast<char>(0xC0 | byte >> 6);
      expected += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  TPlainWriter w;
  const std::string parsed = ParsedCodeText(dir.Path(), Export(w.writer, {line}));
  EXPECT_EQ(parsed.substr(0, expected.size() + 1), expected + "\n");
}

// The writer hands the engine its mark-up as fixed texts; with a lead-byte set
// installed the engine calls the writer's hooks instead. A set whose bytes the
// text never holds changes nothing else, so both ways must give the same page;
// so must the fixed way compiled for the scanner base rather than its type.
TEST(ExporterHtml, FixedMarkupWritesWhatTheHooksWrite) {
  std::vector<std::string> lines = {
      "<!DOCTYPE html><html lang=en><head><title>T &amp; &#x41; &#65 &copy</title>",
      "<p class=\"a 'b'\" id='c \"d\"' data-x=e>Text &lt;b&gt; &frac12; \x80\x81\x99\xA0\xE9</p>",
      "<!-- a comment -- > that --> ends <a", "href=\"multi", "line\" > &nbsp;<?x><b>&amp;",
      "\t\ttabs\x01" "and\x1F" "controls <", "", "&", "\"quoted\" outside > tags",
  };
  // Every replaced byte at every place in lines of every length around the
  // sixteen bytes the copy takes at once, so that both its ways meet each byte.
  for (const char special : {'"', '>', '\x80', '\x81', '\xE9', '\xFE'}) {
    for (size_t before = 0; before < 34; before += 3) {
      for (const size_t after : {0u, 1u, 15u, 16u, 17u}) {
        lines.push_back(std::string(before, 'a') + special + std::string(after, 'b'));
      }
    }
  }
  // Text tokens longer than the pieces a long token is copied in, replaced
  // bytes everywhere, one of them at every offset of a piece's end.
  for (const size_t length : {65535u, 65536u, 65537u, 200003u}) {
    std::string token;
    while (token.size() < length) token += "ab\"\xE9\x80" "c";
    token.resize(length);
    lines.push_back(token);
  }
  std::uint64_t seed = 2024;
  const auto next = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<unsigned>(seed >> 33);
  };
  const std::vector<std::string> pieces = {"<", ">", "=", "\"", "'", "&", "&amp;", "&#38;", "<!--", "-->",
                                           "p", "table", " ", "\t", "word", "\xE9", "\x80", "=v"};
  for (int line = 0; line < 400; ++line) {
    std::string text;
    for (unsigned n = next() % 30; n > 0; --n) text += pieces[next() % pieces.size()];
    lines.push_back(text);
  }

  TPlainWriter fixed;
  const std::string fixedPage = Export(fixed.writer, lines);
  TPlainWriter untyped;
  untyped.writer.SetHighlighter(nullptr);
  untyped.writer.SetHighlighter(untyped.scanner.get());
  EXPECT_EQ(Export(untyped.writer, lines), fixedPage);
  TLeadByteSet unused{};
  unused[0xFF] = true;
  SetLeadBytes(unused);
  TPlainWriter hooks;
  const std::string hookPage = Export(hooks.writer, lines);
  ClearLeadBytes();
  EXPECT_EQ(fixedPage, hookPage);
  ASSERT_NE(fixed.writer.CurrentAttribute(), nullptr);
  ASSERT_NE(hooks.writer.CurrentAttribute(), nullptr);
  EXPECT_EQ(fixed.writer.CurrentAttribute()->Name(), hooks.writer.CurrentAttribute()->Name());
}

// A page many times longer than its text outgrows the room reserved for it
// while it is written; nothing may be lost or doubled when it moves.
TEST(ExporterHtml, PageFarLongerThanItsText) {
  std::string text;
  std::string body;
  for (int i = 0; i < 20000; ++i) {
    text += "<a";
    body += "<span class=\"html1-symbol\">&lt;</span><span class=\"html1-reservedword\">a</span>";
  }
  TPlainWriter w;
  w.writer.SetCreateHTMLFragment(true);
  const std::string page = Export(w.writer, {text});
  const std::string opening = "<pre>\r\n<code><span style=\"font: 10pt Courier New;\">";
  body.erase(body.size() - std::string_view("</span>").size());  // the last run closes after the line break
  EXPECT_EQ(page, opening + body + "\r\n</span></span>\r\n</code></pre>\r\n");
}

}  // namespace
}  // namespace varnel
