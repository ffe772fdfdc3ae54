// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON scanner's cases too large for a token file: nesting to its depth
// limit, and one long line. The rest of its cases are files in
// data/scanners/json with their reviewed tokens.

#include "scan/json_scanner.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varnel {
namespace {

using Kind = TJsonTokenKind;

// The kinds of the tokens of one line, in order, LineEnd left out.
std::vector<Kind> KindsOf(TJSONScanner& scanner, const std::string& line) {
  std::vector<Kind> kinds;
  for (scanner.StartLine(line, 1); !scanner.LineDone(); scanner.NextToken()) kinds.push_back(scanner.Kind());
  return kinds;
}

// Containers nest to kJsonDepthLimit; an opener past it opens nothing, so its
// closer is the one that closes nothing at the end. Past the kept levels the
// state still tells keys from values in the innermost container.
TEST(JsonScanner, AnOpenerPastTheDepthLimitOpensNothing) {
  TJSONScanner scanner;
  scanner.ClearRange();
  const std::string open(kJsonDepthLimit, '[');
  std::vector<Kind> kinds = KindsOf(scanner, open + "[{\"k\": \"v\"}");
  ASSERT_EQ(kinds.size(), kJsonDepthLimit + 7u);
  for (std::size_t i = 0; i < kJsonDepthLimit; ++i) ASSERT_EQ(kinds[i], Kind::Punctuation) << i;
  // The "[" past the limit, then "{" likewise, whose contents are read as the
  // innermost array's: "k" a value, then ":", "v" (a second value with no ","
  // before it) and "}" out of place.
  const std::vector<Kind> past = {Kind::Error, Kind::Error, Kind::String, Kind::Error,
                                  Kind::Space, Kind::Error, Kind::Error};
  EXPECT_EQ(std::vector<Kind>(kinds.begin() + kJsonDepthLimit, kinds.end()), past);
  EXPECT_EQ(scanner.RangeName(scanner.RangeState()), "Code After " + std::string(kJsonKeptLevels, '[') + "+" +
                                                         std::to_string(kJsonDepthLimit - kJsonKeptLevels) + "[");

  kinds = KindsOf(scanner, std::string(kJsonDepthLimit + 1, ']'));
  ASSERT_EQ(kinds.size(), kJsonDepthLimit + 1u);
  for (std::size_t i = 0; i < kJsonDepthLimit; ++i) ASSERT_EQ(kinds[i], Kind::Punctuation) << i;
  EXPECT_EQ(kinds[kJsonDepthLimit], Kind::Error);
  EXPECT_EQ(scanner.RangeName(scanner.RangeState()), "Code After");
}

// A generated text of 2 MB on one line, as minified files come: every token
// is read, none merged or lost, and the state at the end is the text's end.
TEST(JsonScanner, ALongLineGivesEveryToken) {
  const std::string member = "{\"key\\n\": [12.5e3, \"s\\u00e9t\", true, null], \"k2\": {}},";
  std::string line = "[";
  std::size_t members = 0;
  while (line.size() < 2'000'000) {
    line += member;
    ++members;
  }
  line.back() = ']';
  TJSONScanner scanner;
  scanner.ClearRange();
  std::map<Kind, std::size_t> counts;
  std::size_t covered = 0;
  for (scanner.StartLine(line, 1); !scanner.LineDone(); scanner.NextToken()) {
    ++counts[scanner.Kind()];
    covered += scanner.TokenView().size();
  }
  EXPECT_EQ(covered, line.size());
  EXPECT_EQ(counts[Kind::Error], 0u);
  // Per member: "key and "k2" (the first key in two pieces, around its
  // escape), "s and t" around the other escape, the number, two literals;
  // { : [ , , , ] , : { } } and the comma after the member (the last one's
  // is the closing bracket), and the opening bracket; blanks after each ":"
  // and "," within the member.
  EXPECT_EQ(counts[Kind::Key], 3 * members);
  EXPECT_EQ(counts[Kind::Escape], 2 * members);
  EXPECT_EQ(counts[Kind::String], 2 * members);
  EXPECT_EQ(counts[Kind::Number], members);
  EXPECT_EQ(counts[Kind::Literal], 2 * members);
  EXPECT_EQ(counts[Kind::Punctuation], 13 * members + 1);
  EXPECT_EQ(counts[Kind::Space], 6 * members);
  EXPECT_EQ(scanner.RangeName(scanner.RangeState()), "Code After");
}

}  // namespace
}  // namespace varnel
