// SPDX-License-Identifier: GPL-3.0-or-later
// What every scanner must do, one table over the catalogue, beside the files
// that show each language (scanner_files_test.cpp):
//   - the catalogue finds it by name and by file name;
//   - its colours read on light and dark pages;
//   - rescanning any line from the state stored for it gives the same tokens,
//     which cover the line exactly, on random texts and the corpus;
//   - the page on several threads is the page on one, every scanner over
//     every language's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tools/token_trace.h"
#include "export/html_exporter.h"
#include "export/scanner_catalogue.h"
#include "platform/errors.h"
#include "scanner_fixtures.h"
#include "test_files.h"
#include "text/line_store.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using testing::AllLanguages;
using testing::AllScanners;
using testing::NameOf;

TEST(Scanners, TheCatalogueFindsLanguagesByNameAndFileName) {
  // The first languages in the catalogue's order; the others follow them.
  EXPECT_EQ(Languages().LanguageNames().rfind("html, css, javascript, ", 0), 0u) << Languages().LanguageNames();
  for (const TScannerClass* kind : AllLanguages()) {
    SCOPED_TRACE(kind->Language);
    EXPECT_EQ(FindLanguage(kind->Language), kind);
    const auto scanner = MakeScanner(*kind);
    EXPECT_EQ(&scanner->ClassType(), kind);
  }
  struct Case {
    std::string_view fileName;
    std::string_view language;
  };
  const Case cases[] = {
      {"style.css", "css"},     {"/a/b/Style.CSS", "css"}, {"page.html", "html"}, {"page.HTM", "html"},
      {"notes.txt", "html"},    {"Makefile", "html"},      {"-", "html"},         {"", "html"},
      {"css.d/readme", "html"}, {".css", "html"},          {"a.css.txt", "html"}, {"a.txt.css", "css"},
      {"app.js", "javascript"}, {"m.MJS", "javascript"},   {"c.cjs", "javascript"}, {"a.json", "json"},
      // Whole names: a dot-file with no extension of its own.
      {".eslintrc", "json"},    {"a/.BABELRC", "json"},    {".eslintrc.js", "javascript"}, {"x.eslintrc", "html"},
      {"app.js.map", "json"},   {"s.jsonc", "json"},       {"eslintrc", "html"},
      {"icon.svg", "xml"},      {"feed.RSS", "xml"},       {"t.xslt", "xml"},     {"Info.plist", "xml"},
      {"page.xhtml", "html"},   {"a.xml.txt", "html"},     {"App.csproj", "xml"}, {"xml", "html"},
      {"ci.yml", "yaml"},       {"a/B.YAML", "yaml"},      {".clang-format", "yaml"}, {"x.clang-format", "html"},
      {"yaml", "html"},         {"pnpm-lock.yaml", "yaml"},
      {"run.sh", "shell"},      {"b.BASH", "shell"},       {"z.zsh", "shell"},    {"k.ksh", "shell"},
      {".bashrc", "shell"},     {"home/.profile", "shell"}, {".bash_profile", "shell"}, {"bashrc", "html"},
      {"apt.postinst", "shell"}, {"x.PRERM", "shell"},
      {"a.sh.txt", "html"},
      {"theme.scss", "scss"},   {"_vars.SCSS", "scss"},    {"a.sass", "html"},    {"theme.less", "less"},
      {"App.vue", "vue"},       {"src/Card.VUE", "vue"},   {"a.vue.txt", "html"},
      {"Page.svelte", "svelte"}, {"+layout.svelte", "svelte"}, {"svelte", "html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string_view(LanguageForFile(c.fileName).Language), c.language) << c.fileName;
    EXPECT_EQ(std::string_view(ChooseLanguage("auto", c.fileName).Language), c.language) << c.fileName;
  }
  EXPECT_EQ(FindLanguage("CSS"), FindLanguage("css"));
  EXPECT_EQ(&ChooseLanguage("css", "page.html"), FindLanguage("css"));
  EXPECT_EQ(&ChooseLanguage("html", "style.css"), FindLanguage("html"));
  for (const std::string_view unknown : {"js"sv, ""sv, "html "sv, "c++"sv}) {
    EXPECT_EQ(FindLanguage(unknown), nullptr) << unknown;
  }
  try {
    ChooseLanguage("cobol", "x.css");
    ADD_FAILURE() << "an unknown language was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "unknown language \"cobol\": use auto, " + Languages().LanguageNames());
  }
  const std::string list = LanguageList();
  EXPECT_EQ(list.rfind("html        .html .htm .xhtml, and every other file\n"
                       "css         .css\n"
                       "javascript  .js .mjs .cjs\n",
                       0),
            0u)
      << list;
  EXPECT_NE(list.find("\nxml         .xml .svg .xsl .xslt .xsd .wsdl .rss .atom .plist "), std::string::npos) << list;
}

// ---- Colours ----

// WCAG's contrast of two colours.
double Contrast(TColor a, TColor b) {
  const auto luminance = [](TColor colour) {
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(colour));
    double channels[3];
    for (int i = 0; i < 3; ++i) {
      const double value = ((rgb >> (8 * i)) & 0xFFu) / 255.0;
      channels[i] = value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every kind's colour reaches 4.5:1 on the light page (HTML's light colours,
// which its pages keep byte for byte, aside, wherever they show) and on the dark one; attributes
// that look alike on the light page look alike on the dark one, whose runs an
// auto page takes from the light look.
TEST(Scanners, ColoursReadOnLightAndDarkPages) {
  // HTML's, also where another language holds HTML (a Markdown HTML block).
  const auto html = MakeScanner(*FindLanguage("html"));
  const auto isHtmls = [&](const TTokenAttributes& a) {
    for (int i = 0; i < html->AttributeCount(); ++i) {
      const TTokenAttributes& h = *html->AttributeAt(i);
      if (h.Name() == a.Name() && h.Foreground() == a.Foreground() && h.Style() == a.Style()) return true;
    }
    return false;
  };
  for (const TScannerClass* language : AllLanguages()) {
    const auto scanner = MakeScanner(*language);
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      SCOPED_TRACE(std::string(language->Language) + " " + a.Name());
      const TColor light = a.Foreground() == clNone ? clBlack : a.Foreground();
      if (!isHtmls(a)) {
        EXPECT_GE(Contrast(light, clWhite), 4.5);
      }
      const TColor dark = TExporterHTML::DarkForeground(a);
      EXPECT_GE(Contrast(dark == clNone ? TExporterHTML::DarkPageText() : dark, TExporterHTML::DarkPageBackground()),
                4.5);
      for (int j = 0; j < scanner->AttributeCount(); ++j) {
        const TTokenAttributes& b = *scanner->AttributeAt(j);
        if (a.Foreground() != b.Foreground() || a.Style() != b.Style()) continue;
        EXPECT_EQ(TExporterHTML::DarkForeground(a), TExporterHTML::DarkForeground(b)) << b.Name();
      }
    }
  }
}

// A page of several languages (HTML with the CSS and JavaScript it embeds)
// has all their attributes: those that look alike on its light page, one run
// there, look alike on its dark one too, across the languages.
TEST(Scanners, EmbeddedLanguagesLookAlikeOnBothPagesOrNeither) {
  for (const TScannerClass* language : AllScanners()) {
    if (*language->Language) continue;
    const auto scanner = MakeScanner(*language);
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      SCOPED_TRACE(NameOf(*language) + " " + a.Name());
      for (int j = 0; j < scanner->AttributeCount(); ++j) {
        const TTokenAttributes& b = *scanner->AttributeAt(j);
        if (a.Foreground() != b.Foreground() || a.Style() != b.Style()) continue;
        EXPECT_EQ(TExporterHTML::DarkForeground(a), TExporterHTML::DarkForeground(b)) << b.Name();
      }
    }
  }
}

// ---- Invariants ----

// Scans one line and checks that its tokens cover it up to its end or first
// NUL without gap or overlap, in place; that a kind always has the same
// attribute, one of the scanner's (the export finds a token's look by its
// kind); and that LineEnd stays put. Returns the first fault found, or "",
// and appends the tokens as (kind, start, length) triples.
std::string CheckLine(TCustomScanner& scanner, std::string_view line, std::map<int, TTokenAttributes*>& byKind,
                      std::vector<std::size_t>& tokens) {
  const std::size_t end = std::min(line.size(), line.find('\0'));
  std::size_t expected = 0;
  bool lastEmpty = false;
  scanner.StartLine(line, 1);
  for (std::size_t count = 0; !scanner.LineDone(); scanner.NextToken(), ++count) {
    const std::string_view view = scanner.TokenView();
    const int kind = scanner.TokenKind();
    if (count > 2 * end + 2) return "no progress";
    if (static_cast<std::size_t>(scanner.TokenStart()) != expected) return "gap or overlap before a token";
    if (view.data() != line.data() + expected) return "token not viewed in place";
    if (expected + view.size() > end) return "token runs past the end of the line";
    // An empty token is no progress; two in a row would be none at all.
    if (view.empty() && lastEmpty) return "two empty tokens in a row";
    lastEmpty = view.empty();
    TTokenAttributes* attribute = scanner.TokenAttribute();
    if (!attribute) return "a token without an attribute";
    const auto [known, added] = byKind.emplace(kind, attribute);
    if (known->second != attribute) return "one kind, two attributes";
    if (added) {
      bool listed = false;
      for (int i = 0; i < scanner.AttributeCount(); ++i) listed |= scanner.AttributeAt(i) == attribute;
      if (!listed) return "an attribute the scanner does not list";
    }
    tokens.insert(tokens.end(), {static_cast<std::size_t>(kind), expected, view.size()});
    expected += view.size();
  }
  if (expected != end) return "tokens end before the line does";
  if (scanner.TokenAttribute() != nullptr || !scanner.TokenView().empty()) return "LineEnd not empty";
  const std::intptr_t range = scanner.RangeState();
  scanner.NextToken();
  if (!scanner.LineDone() || static_cast<std::size_t>(scanner.TokenStart()) != end || scanner.RangeState() != range) {
    return "NextToken after LineEnd moved";
  }
  return "";
}

// Scans `lines` in one pass from `start`, then again line by line in reverse
// order with a second scanner restored to the state the line before ended in:
// both must agree token for token.
void CheckText(const TScannerClass& language, const std::vector<std::string>& lines, std::intptr_t start) {
  const auto once = MakeScanner(language);
  once->RestoreRange(start);
  std::map<int, TTokenAttributes*> byKind;
  std::vector<std::vector<std::size_t>> tokens(lines.size());
  std::vector<std::intptr_t> before(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    before[i] = once->RangeState();
    const std::string fault = CheckLine(*once, lines[i], byKind, tokens[i]);
    ASSERT_EQ(fault, "") << "line " << i + 1 << ": " << trace::Quote(lines[i]);
  }
  const auto again = MakeScanner(language);
  std::map<int, TTokenAttributes*> againByKind;
  for (std::size_t i = lines.size(); i-- > 0;) {
    again->RestoreRange(before[i]);
    std::vector<std::size_t> second;
    ASSERT_EQ(CheckLine(*again, lines[i], againByKind, second), "");
    ASSERT_EQ(second, tokens[i]) << "line " << i + 1 << " restored from " << again->RangeName(before[i]) << ": "
                                 << trace::Quote(lines[i]);
  }
}

// Pieces of every language's texts, so that each scanner meets the others'
// constructs too.
constexpr std::string_view kPieces[] = {
    "<", ">", "=", "\"", "'", "&", "#", ";", "-", "--", "!", "/", "?", " ", "\t", "\r", "\n", "\x01", "\0"sv,
    "\xE9", "\xC3\xA9", "a", "B", "1", "09", ".5", "1e3", "%", "px", "\\", "\\\"", "\\", "{", "}", "{", "}", "(",
    ")", "[", "]", ":", "::", ",", "*", "+", "~", "|=", "^=", "@", "@media", "@font-face", "@keyframes", "@import",
    "/*", "*/", "<!--", "-->", "&amp;", "&#12;", "href", "='v'", "url(", "url(\"", "rgb(", "!important", "color",
    "--x", "from", ".c", "#id", "#0af", ":hover", "::after", "[type", "&:hover", "`", "${", "`${", "//", "/**",
    "/re/g", "/[/]", "0x1f", "10n", "return ", "typeof", "a.b", "?.", "'a\\", "#!", "</style", "</script",
    "<style>", "<script>", "<script type=module>", "<SCRIPT type='text/template'>",
    "$(", "${", "$((", "))", "$'", "<<EOF", "EOF", "<<-'A'", "\tA", "case ", " in ", "esac", ";;", "((",
};

TEST(Scanners, RandomTextsKeepTheInvariants) {
  std::mt19937_64 random(20261212);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> pieceCount(0, 24);
  for (const TScannerClass* language : AllScanners()) {
    SCOPED_TRACE(NameOf(*language));
    for (int text = 0; text < 300; ++text) {
      std::vector<std::string> lines(12);
      for (std::string& line : lines) {
        for (int n = pieceCount(random); n > 0; --n) line += kPieces[piece(random)];
      }
      // Any word restores to some state: a third of the texts start from one.
      const std::intptr_t start =
          text % 3 == 0 ? static_cast<std::intptr_t>(random()) : MakeScanner(*language)->RangeState();
      SCOPED_TRACE("text " + std::to_string(text) + " from range " + std::to_string(start));
      CheckText(*language, lines, start);
      if (HasFatalFailure()) return;
    }
  }
}

// Templates nested deeper, and with more braces open, than a range state word
// holds by itself: every line still rescans exactly from its stored state.
TEST(Scanners, DeepTemplateNestingRescansExactly) {
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) lines.push_back("x = `a ${ f(`b ${ {");
  lines.push_back(std::string(300, '{') + "`c ${ /re/g } d`");
  lines.push_back(std::string(300, '}') + " / 2");
  for (int i = 0; i < 10; ++i) lines.push_back("} ` } tail ` } `");
  lines.push_back(std::string(2000, '`').replace(1, 2, "${").append("${${"));
  const TScannerClass& javascript = *FindLanguage("javascript");
  CheckText(javascript, lines, MakeScanner(javascript)->RangeState());
}

// Shell substitutions nested deeper than a state word holds, here-documents
// inside them (whose delimiters the state keeps), and one whose body waits
// for a quote that runs over lines: every line rescans exactly.
TEST(Scanners, DeepShellNestingRescansExactly) {
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.push_back("a=\"$(b ${c:-\"$(( (1 + `d \"$(e");
  for (const char* line : {"cat <<E <<'F'", "body $x $(f) \\", "E", "quoted $x", "F"}) lines.push_back(line);
  for (int i = 0; i < 6; ++i) lines.push_back(")\"`)))\"})\"");
  for (const char* line : {"cat <<-G 'quote", "runs on' \\", "  more", "\tbody $y", "\tG", "done"}) {
    lines.push_back(line);
  }
  lines.push_back(std::string(3000, '(') + "$(" + std::string(3000, ')'));
  const TScannerClass& shell = *FindLanguage("shell");
  CheckText(shell, lines, MakeScanner(shell)->RangeState());
}

TEST(Scanners, CorpusFilesKeepTheInvariants) {
  const std::vector<fs::path> files = testing::CorpusFiles(VARNEL_TEST_DATA);
  if (files.empty()) {
    GTEST_SKIP() << "no corpus in " << testing::CorpusDirectory(VARNEL_TEST_DATA).string()
                 << " (set VARNEL_CORPUS_DIR): the corpus invariants were not checked";
  }
  for (const TScannerClass* language : AllScanners()) {
    for (const auto& file : files) {
      SCOPED_TRACE(NameOf(*language) + " " + file.string());
      CheckText(*language, trace::SplitLines(testing::ReadFile(file)), MakeScanner(*language)->RangeState());
      if (HasFatalFailure()) return;
    }
  }
}

// ---- Threads ----

// Every fixture in every language, many times over, cut into pieces of a few
// bytes: seams fall inside comments, strings and blocks. A scanner the export
// cannot copy would stay on one thread and fail here.
TEST(Scanners, ThePageOnSeveralThreadsIsThePageOnOne) {
  std::string text;
  for (const fs::path& input : testing::FixtureInputs()) text += testing::ReadFile(input);
  std::string repeated;
  for (int i = 0; i < 12; ++i) repeated += text;
  TLineStore lines;
  lines.AssignText(MakeClipBytes(repeated), repeated.size());
  for (const TScannerClass* language : AllScanners()) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(NameOf(*language) + (typed ? ", its own fast path" : ", through the scanner base"));
      unsigned used = 0;
      const std::string serial = testing::ExportPage(lines, *language, typed, 1, 0, used);
      for (const size_t piece : {5u, 17u, 64u, 300u}) {
        const std::string parallel = testing::ExportPage(lines, *language, typed, 3, piece, used);
        EXPECT_GT(used, 1u) << "pieces of " << piece;
        EXPECT_EQ(parallel, serial) << "pieces of " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace varnel
