// SPDX-License-Identifier: GPL-3.0-or-later
// What the CSS scanner's files (data/scanners/css) cannot show in a few
// lines: how deep nesting is read, and that any depth of broken braces leaves
// the scanner able to read the next rule as a browser would.

#include "scan/css_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../tools/token_trace.h"

namespace varnel {
namespace {

// The kinds and texts of the tokens of one line, blanks left out.
std::string Tokens(TCSSScanner& scanner, std::string_view line) {
  std::string out;
  for (scanner.StartLine(line, 1); !scanner.LineDone(); scanner.NextToken()) {
    if (scanner.Kind() == TCssTokenKind::Space) continue;
    out += scanner.KindName(scanner.TokenKind()) + trace::Quote(scanner.TokenView()) + ' ';
  }
  return out;
}

void ScanLines(TCSSScanner& scanner, std::string_view line, int times) {
  for (int i = 0; i < times; ++i) Tokens(scanner, line);
}

TEST(CssScanner, PastTheKeptLevelsTheInnermostBlockIsKnown) {
  TCSSScanner scanner;
  const std::intptr_t fresh = scanner.RangeState();
  // Past the kept levels, the innermost block is known: @media blocks hold
  // rules, a rule's block declarations; closing back, the blocks hold rules.
  ScanLines(scanner, "@media print {", kCssKeptLevels + 4);
  EXPECT_EQ(Tokens(scanner, "a { color: red }"),
            "Selector\"a\" Punctuation\"{\" Property\"color\" Punctuation\":\" Value\"red\" Punctuation\"}\" ");
  EXPECT_EQ(Tokens(scanner, "}"), "Punctuation\"}\" ");
  EXPECT_EQ(Tokens(scanner, "@font-face { src: x"), "AtRule\"@font-face\" Punctuation\"{\" Property\"src\" Punctuation\":\" Value\"x\" ");
  EXPECT_EQ(Tokens(scanner, "} b {"), "Punctuation\"}\" Selector\"b\" Punctuation\"{\" ");
  ScanLines(scanner, "}", kCssKeptLevels + 5);
  EXPECT_EQ(scanner.RangeState(), fresh);
  EXPECT_EQ(Tokens(scanner, "b { c: d }"),
            "Selector\"b\" Punctuation\"{\" Property\"c\" Punctuation\":\" Value\"d\" Punctuation\"}\" ");
}

TEST(CssScanner, BracesPastTheDepthLimitAndStrayOnesAreDropped) {
  TCSSScanner scanner;
  const std::intptr_t fresh = scanner.RangeState();
  // The "{" past the limit open nothing, so the "}" that match them are
  // stray, and stray ones are ignored: the next rule reads as a rule.
  ScanLines(scanner, "a {", kCssDepthLimit + 40);
  EXPECT_EQ(scanner.RangeName(scanner.RangeState()).substr(0, 11), "Code Start ");
  ScanLines(scanner, "}", kCssDepthLimit + 40);
  EXPECT_EQ(scanner.RangeState(), fresh);
  EXPECT_EQ(Tokens(scanner, "} } p { margin: 0 }"),
            "Punctuation\"}\" Punctuation\"}\" Selector\"p\" Punctuation\"{\" Property\"margin\" Punctuation\":\" "
            "Number\"0\" Punctuation\"}\" ");
  EXPECT_EQ(scanner.RangeState(), fresh);
}

// Comments, strings, numbers, property names and at-rules are told apart at a
// glance: no two share a look, on the light page or the dark one.
TEST(CssScanner, TheMainKindsLookApart) {
  TCSSScanner scanner;
  const std::string_view lines[] = {"/* c */", "a { b: \"s\" 1px }", "@media x {"};
  std::vector<const TTokenAttributes*> seen(TCSSScanner::KindCount);
  for (std::string_view line : lines) {
    for (scanner.StartLine(line, 1); !scanner.LineDone(); scanner.NextToken()) {
      seen[static_cast<size_t>(scanner.TokenKind())] = scanner.TokenAttribute();
    }
  }
  const TCssTokenKind kinds[] = {TCssTokenKind::Comment, TCssTokenKind::String, TCssTokenKind::Number,
                                 TCssTokenKind::Property, TCssTokenKind::AtRule};
  for (TCssTokenKind x : kinds) {
    for (TCssTokenKind y : kinds) {
      if (x == y) continue;
      const TTokenAttributes* a = seen[static_cast<size_t>(x)];
      const TTokenAttributes* b = seen[static_cast<size_t>(y)];
      ASSERT_TRUE(a && b);
      EXPECT_TRUE(a->Foreground() != b->Foreground() || a->Style() != b->Style()) << a->Name() << " " << b->Name();
      EXPECT_NE(a->DarkForeground(), b->DarkForeground()) << a->Name() << " " << b->Name();
    }
  }
}

}  // namespace
}  // namespace varnel
