// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files for tests: temporary folders removed when the test ends, whole-file
// reads and writes, and the comparison with a reviewed (golden) file.

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("varnel-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares `actual` with the reviewed file byte for byte. Nothing when they
// agree (a stale "<file>.new" is removed); otherwise `actual` is written to
// "<file>.new" for review and the answer names the first differing line.
inline std::optional<std::string> GoldenDifference(const std::filesystem::path& golden, std::string_view actual) {
  std::filesystem::path fresh = golden;
  fresh += ".new";
  const bool exists = std::filesystem::exists(golden);
  const std::string expected = exists ? ReadFile(golden) : std::string();
  if (exists && expected == actual) {
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    return std::nullopt;
  }
  WriteFile(fresh, actual);
  if (!exists) return golden.string() + " is missing; wrote " + fresh.string();
  std::istringstream want(expected);
  std::istringstream got{std::string(actual)};
  std::string wantLine;
  std::string gotLine;
  int line = 1;
  for (;; ++line) {
    const bool moreWanted = static_cast<bool>(std::getline(want, wantLine));
    const bool moreGot = static_cast<bool>(std::getline(got, gotLine));
    if (!moreWanted) wantLine = "<end>";
    if (!moreGot) gotLine = "<end>";
    if (!moreWanted || !moreGot || wantLine != gotLine) break;
  }
  return golden.string() + ":" + std::to_string(line) + ": first difference\n  expected: " + wantLine +
         "\n  actual:   " + gotLine + "\nwrote " + fresh.string();
}

// The corpus: VARNEL_CORPUS_DIR, else the shared folder beside the repository,
// found from the tests' data folder.
inline std::filesystem::path CorpusDirectory(const std::filesystem::path& testData) {
  if (const char* dir = std::getenv("VARNEL_CORPUS_DIR")) return dir;
  return testData / "../../../../shared/corpus";
}

// The corpus's files in name order, without its notes; none where it is missing.
inline std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& testData) {
  const std::filesystem::path dir = CorpusDirectory(testData);
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".md") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace varnel::testing
