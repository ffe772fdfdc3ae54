// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The languages of the catalogue and the files that show how each is read:
// data/scanners/LANGUAGE/NAME.EXT, each beside its reviewed token dump
// NAME.EXT.tokens. A file is read in its folder's language, and a NAME that
// ends in ".embedded" (page.embedded.html) with the languages that one embeds.
// A file whose name starts "all-kinds" holds every kind of token its scanner has.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/html_exporter.h"
#include "export/scanner_catalogue.h"
#include "text/line_store.h"

namespace varnel::testing {

inline const std::filesystem::path kScannerData = std::filesystem::path(VARNEL_TEST_DATA) / "scanners";

// The languages users choose, in the catalogue's order.
inline std::vector<const TScannerClass*> AllLanguages() {
  std::vector<const TScannerClass*> kinds;
  const TScannerList& languages = Languages();
  for (int i = 0; i < languages.Count(); ++i) {
    if (*languages.At(i)->Language) kinds.push_back(languages.At(i));
  }
  return kinds;
}

// Every language, and each together with the languages it embeds.
inline std::vector<const TScannerClass*> AllScanners() {
  std::vector<const TScannerClass*> kinds = AllLanguages();
  for (const TScannerClass* language : AllLanguages()) {
    if (&WithEmbeddedLanguages(*language) != language) kinds.push_back(&WithEmbeddedLanguages(*language));
  }
  return kinds;
}

inline std::string NameOf(const TScannerClass& kind) {
  return *kind.Language ? std::string(kind.Language) : std::string(kind.Name);
}

inline bool IsDump(const std::filesystem::path& path) {
  return path.extension() == ".tokens" || path.extension() == ".new";
}

// The input files of every language's folder, in name order.
inline std::vector<std::filesystem::path> FixtureInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kScannerData)) {
    if (entry.is_regular_file() && !IsDump(entry.path())) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The scanner a file is read with; none when its folder names no language.
inline const TScannerClass* FixtureScanner(const std::filesystem::path& input) {
  const TScannerClass* language = FindLanguage(input.parent_path().filename().string());
  if (!language) return nullptr;
  return input.stem().extension() == ".embedded" ? &WithEmbeddedLanguages(*language) : language;
}

inline bool HoldsEveryKind(const std::filesystem::path& input) {
  return std::string_view(input.filename().native()).starts_with("all-kinds");
}

// The page of `lines` in `language`, through its own fast path (`typed`) or
// the scanner base, on `threads` threads with pieces of `piece` bytes.
inline std::string ExportPage(const TLineStore& lines, const TScannerClass& language, bool typed, unsigned threads,
                              size_t piece, unsigned& threadsUsed) {
  const auto scanner = MakeScanner(language);
  TExporterHTML exporter;
  exporter.SetAsPlainText(true);
  if (typed) {
    UseScanner(exporter, *scanner);
  } else {
    exporter.SetHighlighter(scanner.get());
  }
  exporter.SetThreads(threads);
  exporter.SetPieceSize(piece);
  exporter.ExportAllLines(&lines);
  threadsUsed = exporter.ThreadsUsed();
  return std::string(exporter.Output());
}

}  // namespace varnel::testing
