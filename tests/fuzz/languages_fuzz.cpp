// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes through every scanner the catalogue registers (each
// language, and HTML with the languages it embeds) and aborts when a line's
// tokens break the scanner contract. The first byte picks the scanner, the
// next eight are a range state word to start from; the rest is split into
// lines at LF, so CR and NUL stay inside lines.
//
// Checked per line: the tokens follow one another without gap or overlap and
// cover the line up to its end or first NUL; each is viewed in place; each
// kind keeps one attribute, one the scanner lists; no two empty tokens follow
// each other (progress); LineEnd stays put. Then every line is scanned again
// by a second scanner restored to the state the line before ended in, in
// reverse order, and must give the same tokens: the rescanning the editor and
// the export on several threads rely on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "export/scanner_catalogue.h"

namespace {

using namespace varnel;

[[noreturn]] void Fail(const char* what, std::size_t line) {
  std::fprintf(stderr, "scanner contract broken on line %zu: %s\n", line + 1, what);
  std::abort();
}

// Scans one line, checking it, and appends (kind, length) per token.
void ScanChecked(TCustomScanner& scanner, std::string_view line, std::size_t lineIndex,
                 std::map<int, TTokenAttributes*>& byKind, std::vector<std::size_t>& tokens) {
  const std::size_t end = std::min(line.size(), line.find('\0'));
  std::size_t expected = 0;
  bool lastEmpty = false;
  scanner.StartLine(line, static_cast<int>(lineIndex + 1));
  for (std::size_t count = 0; !scanner.LineDone(); scanner.NextToken(), ++count) {
    const std::string_view view = scanner.TokenView();
    const int kind = scanner.TokenKind();
    if (count > 2 * end + 2) Fail("no progress", lineIndex);
    if (scanner.TokenStart() < 0 || static_cast<std::size_t>(scanner.TokenStart()) != expected) {
      Fail("gap or overlap", lineIndex);
    }
    if (view.data() != line.data() + expected) Fail("token not viewed in place", lineIndex);
    if (view.size() > end - expected) Fail("token past the end of the line", lineIndex);
    TTokenAttributes* attribute = scanner.TokenAttribute();
    if (!attribute) Fail("a token without an attribute", lineIndex);
    const auto [known, added] = byKind.emplace(kind, attribute);
    if (known->second != attribute) Fail("one kind, two attributes", lineIndex);
    if (added) {
      bool listed = false;
      for (int i = 0; i < scanner.AttributeCount(); ++i) listed |= scanner.AttributeAt(i) == attribute;
      if (!listed) Fail("an attribute the scanner does not list", lineIndex);
    }
    if (view.empty() && lastEmpty) Fail("two empty tokens in a row", lineIndex);
    lastEmpty = view.empty();
    expected += view.size();
    tokens.push_back(static_cast<std::size_t>(kind));
    tokens.push_back(view.size());
  }
  if (expected != end) Fail("tokens end before the line does", lineIndex);
  if (!scanner.TokenView().empty() || scanner.TokenAttribute() != nullptr) Fail("LineEnd not empty", lineIndex);
  const std::intptr_t range = scanner.RangeState();
  scanner.NextToken();
  if (!scanner.LineDone() || static_cast<std::size_t>(scanner.TokenStart()) != end || scanner.RangeState() != range) {
    Fail("NextToken after LineEnd moved", lineIndex);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TScannerList& kinds = Languages();
  if (size < 9) return 0;
  const TScannerClass& kind = *kinds.At(data[0] % kinds.Count());
  std::intptr_t start = 0;
  std::memcpy(&start, data + 1, sizeof start);
  const std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);

  std::vector<std::string_view> lines;
  for (std::size_t from = 0;;) {
    const std::size_t lf = text.find('\n', from);
    lines.push_back(text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
    if (lf == std::string_view::npos) break;
    from = lf + 1;
  }

  // From a cleared state when the word is 0, else from whatever it restores to.
  const auto once = MakeScanner(kind);
  if (start != 0) once->RestoreRange(start);
  std::map<int, TTokenAttributes*> byKind;
  std::vector<std::intptr_t> before(lines.size());
  std::vector<std::vector<std::size_t>> tokens(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    before[i] = once->RangeState();
    ScanChecked(*once, lines[i], i, byKind, tokens[i]);
  }
  const auto again = MakeScanner(kind);
  std::map<int, TTokenAttributes*> againByKind;
  for (std::size_t i = lines.size(); i-- > 0;) {
    again->RestoreRange(before[i]);
    std::vector<std::size_t> second;
    ScanChecked(*again, lines[i], i, againByKind, second);
    if (second != tokens[i]) Fail("restored scan differs from the one-pass scan", i);
  }
  return 0;
}
