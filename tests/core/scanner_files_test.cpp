// SPDX-License-Identifier: GPL-3.0-or-later
// One test for each file of data/scanners/LANGUAGE (scanner_fixtures.h): a
// language, or a case that went wrong, is tested by adding a file and its
// reviewed dump, not test code. For every file:
//   - its token dump is the reviewed NAME.EXT.tokens; where it is not, the
//     dump is written to NAME.EXT.tokens.new and the first differing line named;
//   - a file named all-kinds.* shows every kind of token its scanner has;
//   - each line, scanned again from the state stored for its start, gives the
//     same tokens and ends in the same state;
//   - read with CR LF line ends, and with CR ones, it gives the tokens and the
//     page it gives with LF ones;
//   - its page on several threads, cut into pieces of a few bytes, is its page
//     on one.
// With VARNEL_REWRITE_DUMPS=1 in the environment the dumps are written over
// the reviewed ones instead of compared, to be reviewed (git diff) and kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../tools/token_trace.h"
#include "export/fixed_runs.h"
#include "platform/clipboard.h"
#include "scanner_fixtures.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::FixtureInputs;
using testing::FixtureScanner;
using testing::kScannerData;

bool RewriteDumps() {
  const char* rewrite = std::getenv("VARNEL_REWRITE_DUMPS");
  return rewrite && std::string_view(rewrite) == "1";
}

fs::path DumpOf(const fs::path& input) {
  fs::path dump = input;
  dump += ".tokens";
  return dump;
}

// The kinds a scanner names, but the line's end, which a dump shows on every
// line anyway (and which a scanner that embeds others has one of for each).
std::vector<std::string> KindNames(const TCustomScanner& scanner) {
  std::vector<std::string> names;
  for (int kind = 0;; ++kind) {
    std::string name = scanner.KindName(kind);
    if (name == "Kind" + std::to_string(kind)) return names;
    if (!std::string_view(name).ends_with("LineEnd")) names.push_back(std::move(name));
  }
}

// The tokens of one line as a dump shows them, with the state it ends in.
std::string LineTokens(TCustomScanner& scanner, std::string_view line) {
  std::string out;
  scanner.StartLine(line, 1);
  for (; !scanner.LineDone(); scanner.NextToken()) {
    out += std::to_string(scanner.TokenStart() + 1) + ' ' + scanner.KindName(scanner.TokenKind()) + ' ' +
           trace::Quote(scanner.TokenView()) + '\n';
  }
  return out + "LineEnd " + scanner.RangeName(scanner.RangeState());
}

std::vector<std::string> LinesOf(const TLineStore& store) {
  std::vector<std::string> lines;
  for (int i = 0; i < store.LineCount(); ++i) lines.emplace_back(store.LineAt(i));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view lineBreak) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(lineBreak);
  return text;
}

class ScannerFile : public ::testing::TestWithParam<fs::path> {};

TEST_P(ScannerFile, IsReadAsItsReviewedDumpShows) {
  const fs::path& input = GetParam();
  const TScannerClass* kind = FixtureScanner(input);
  ASSERT_NE(kind, nullptr) << input.parent_path() << " names no language";
  const std::string text = testing::ReadFile(input);
  const std::vector<std::string> lines = trace::SplitLines(text);
  const auto scanner = MakeScanner(*kind);
  const std::string dump = trace::TraceTokens(*scanner, lines);

  if (RewriteDumps()) {
    testing::WriteFile(DumpOf(input), dump);
    std::cout << "wrote " << DumpOf(input).string() << '\n';
  } else if (const auto difference = testing::GoldenDifference(DumpOf(input), dump)) {
    ADD_FAILURE() << *difference;
  }

  if (testing::HoldsEveryKind(input)) {
    for (const std::string& name : KindNames(*scanner)) {
      // A token line, "LINE:COLUMN KIND \"TEXT\"", not a state's name that holds the word.
      EXPECT_NE(dump.find(" " + name + " \""), std::string::npos) << "no " << name << " token";
    }
  }

  // Each line again, from the state stored for its start, last line first.
  std::vector<std::intptr_t> starts;
  std::vector<std::string> tokens;
  scanner->ClearRange();
  for (const std::string& line : lines) {
    starts.push_back(scanner->RangeState());
    tokens.push_back(LineTokens(*scanner, line));
  }
  const auto again = MakeScanner(*kind);
  for (std::size_t i = lines.size(); i-- > 0;) {
    again->RestoreRange(starts[i]);
    EXPECT_EQ(LineTokens(*again, lines[i]), tokens[i])
        << "line " << i + 1 << ", restored from " << again->RangeName(starts[i]);
  }
}

TEST_P(ScannerFile, ReadsAlikeWhateverEndsItsLines) {
  const fs::path& input = GetParam();
  const TScannerClass* kind = FixtureScanner(input);
  ASSERT_NE(kind, nullptr);
  const std::vector<std::string> lines = trace::SplitLines(testing::ReadFile(input));
  const auto load = [](TLineStore& store, const std::string& text) {
    store.AssignText(MakeClipBytes(text), text.size());
  };
  TLineStore lf;
  load(lf, Joined(lines, "\n"));
  const auto scanner = MakeScanner(*kind);
  const std::string dump = trace::TraceTokens(*scanner, LinesOf(lf));
  unsigned threads = 0;
  const std::string page = testing::ExportPage(lf, *kind, true, 1, 0, threads);
  for (const std::string_view lineBreak : {"\r\n", "\r"}) {
    SCOPED_TRACE(trace::Quote(lineBreak) + " line ends");
    TLineStore other;
    load(other, Joined(lines, lineBreak));
    EXPECT_EQ(trace::TraceTokens(*scanner, LinesOf(other)), dump);
    EXPECT_EQ(testing::ExportPage(other, *kind, true, 1, 0, threads), page);
  }
}

// The file several times over, so that it spans enough pieces for threads
// however short it is: the export goes on one thread below kParallelPieces.
TEST_P(ScannerFile, GivesThePageOfOneThreadOnSeveral) {
  constexpr size_t kPieces[] = {5, 17};
  const fs::path& input = GetParam();
  const TScannerClass* kind = FixtureScanner(input);
  ASSERT_NE(kind, nullptr);
  const std::string text = Joined(trace::SplitLines(testing::ReadFile(input)), "\n");
  ASSERT_FALSE(text.empty()) << "an empty file shows nothing";
  std::string repeated = text + text;
  while (repeated.size() < 2 * fixed_runs::kParallelPieces * kPieces[1]) repeated += text;
  TLineStore lines;
  lines.AssignText(MakeClipBytes(repeated), repeated.size());
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "its own fast path" : "through the scanner base");
    unsigned used = 0;
    const std::string serial = testing::ExportPage(lines, *kind, typed, 1, 0, used);
    for (const size_t piece : kPieces) {
      const std::string parallel = testing::ExportPage(lines, *kind, typed, 3, piece, used);
      EXPECT_GT(used, 1u) << "pieces of " << piece;
      EXPECT_EQ(parallel, serial) << "pieces of " << piece;
    }
  }
}

std::string TestName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name;
  for (const char c : fs::relative(info.param, kScannerData).string()) {
    name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Data, ScannerFile, ::testing::ValuesIn(FixtureInputs()), TestName);

// Every language, and every language with those it embeds, has its files and
// a file of all its kinds; every folder is a language's, and every dump has
// its input.
TEST(ScannerFiles, EveryLanguageHasItsFolder) {
  std::set<std::string> covered;
  for (const fs::path& input : FixtureInputs()) {
    const TScannerClass* kind = FixtureScanner(input);
    EXPECT_NE(kind, nullptr) << input << ": " << input.parent_path().filename() << " is no language";
    if (kind && testing::HoldsEveryKind(input)) covered.insert(testing::NameOf(*kind));
  }
  for (const TScannerClass* kind : testing::AllScanners()) {
    EXPECT_EQ(covered.count(testing::NameOf(*kind)), 1u)
        << "no all-kinds file in " << kScannerData << " for " << testing::NameOf(*kind);
  }
  for (const auto& entry : fs::recursive_directory_iterator(kScannerData)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".tokens") continue;
    fs::path input = path;
    input.replace_extension();
    EXPECT_TRUE(fs::exists(input)) << path << " is the dump of no file";
  }
}

}  // namespace
}  // namespace varnel
