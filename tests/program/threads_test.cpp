// SPDX-License-Identifier: GPL-3.0-or-later
// The program's threads and temporary files under failure: a thread the
// system will not give, and signals at any moment of a many-file run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_varnel.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::RunOptions;
using testing::RunResult;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

const char* const kNoThread = "varnel: Cannot start a thread. Resource temporarily unavailable\n";

// The environment of a run that writes through a named temporary file, as on
// a file system without unnamed ones, or through an unnamed one.
std::vector<std::string> Temporaries(bool named) {
  return {std::string("VARNEL_TEST_NAMED_TEMPORARY=") + (named ? "1" : "0")};
}

// Mark-up whose page is over 1 MiB, which is written on a thread of its own.
std::string LargeMarkup() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "<p class=\"x\">line &amp; " + std::to_string(i) + "</p>\n";
  return text;
}

// Small inputs with pages that differ, for many-file runs.
std::vector<std::string> WriteInputs(const TempDir& dir, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (int line = 0; line < 200 + 40 * i; ++line) text += "<a href=\"#" + std::to_string(line) + "\">" + std::to_string(i) + "</a>\n";
    names.push_back("in" + std::to_string(i) + ".txt");
    WriteFile(dir.File(names.back()), text);
  }
  return names;
}

TEST(Threads, AThreadThatCannotStartIsOneLineAndLeavesNothing) {
  TempDir dir;
  WriteFile(dir.File("big.txt"), LargeMarkup());
  WriteFile(dir.File("old.html"), "an old page\r\n");
  const std::vector<std::string> inputs = WriteInputs(dir, 4);
  fs::create_directory(dir.File("o"));
  std::vector<std::string> many = {"-d", "o"};
  many.insert(many.end(), inputs.begin(), inputs.end());
  const RunResult reference = testing::RunVarnel(dir, many);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto pages = Snapshot(dir.File("o"));
  fs::remove_all(dir.File("o"));
  fs::create_directory(dir.File("o"));
  const auto before = Snapshot(dir.Path());

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* workers;
    const char* starts;
  };
  const Case cases[] = {
      {"the page writer, a new page", {"big.txt", "new.html"}, "0", "0"},
      {"the page writer, an old page", {"big.txt", "old.html"}, "0", "0"},
      {"-d, the first worker", many, "2", "0"},
      {"-d, the third worker", many, "4", "2"},
  };
  for (const bool named : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ""));
      RunOptions options;
      options.environment = Temporaries(named);
      options.environment.push_back(std::string("VARNEL_TEST_WORKERS=") + c.workers);
      options.environment.push_back(std::string("VARNEL_TEST_THREADS_START=") + c.starts);
      const RunResult result = testing::RunVarnel(dir, c.arguments, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, kNoThread);
      // The workers that did start finish their page: only whole ones stay.
      for (const auto& [name, page] : Snapshot(dir.File("o"))) EXPECT_EQ(page, pages.at(name)) << name;
      fs::remove_all(dir.File("o"));
      fs::create_directory(dir.File("o"));
      EXPECT_EQ(Snapshot(dir.Path()), before);
    }
  }
}

// A many-file run with more workers than cores, ended by a signal at a random
// moment: no temporary file stays, every page there is whole, and nothing
// else is touched.
TEST(Threads, ASignalAtAnyMomentLeavesOnlyWholePages) {
  TempDir dir;
  const std::vector<std::string> inputs = WriteInputs(dir, 24);
  std::vector<std::string> many = {"-d", "o"};
  many.insert(many.end(), inputs.begin(), inputs.end());
  RunOptions options;
  options.environment = {"VARNEL_TEST_WORKERS=8"};
  const auto start = std::chrono::steady_clock::now();
  const RunResult reference = testing::RunVarnel(dir, many, options);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto pages = Snapshot(dir.File("o"));
  ASSERT_EQ(pages.size(), inputs.size());
  fs::remove_all(dir.File("o"));
  const auto before = Snapshot(dir.Path());

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, took.count());
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL};
  for (const bool named : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      const int signal = signals[static_cast<size_t>(round) % std::size(signals)];
      // SIGKILL gives no chance to remove a named file: only an unnamed one is safe from it.
      if (named && signal == SIGKILL) continue;
      SCOPED_TRACE(std::string(strsignal(signal)) + (named ? ", named temporary" : "") + ", round " +
                   std::to_string(round));
      RunOptions run = options;
      run.environment.push_back(Temporaries(named)[0]);
      const pid_t pid = testing::StartVarnel(dir, many, run);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(pid, signal);
      const RunResult result = testing::FinishVarnel(dir, pid);
      EXPECT_TRUE(result.status == 0 || result.status == 128 + signal) << result.status << result.err;
      if (fs::exists(dir.File("o"))) {
        for (const auto& [name, page] : Snapshot(dir.File("o"))) {
          ASSERT_EQ(pages.count(name), 1u) << "left behind: " << name;
          EXPECT_EQ(page, pages.at(name)) << name;
        }
        fs::remove_all(dir.File("o"));
      }
      EXPECT_EQ(Snapshot(dir.Path()), before);
    }
  }
}

// Many workers on many files, more than the machine has cores, again and
// again (ThreadSanitizer runs this too): every page is the one a single
// worker writes, and nothing else is left.
TEST(Threads, StressManyWorkersOnManyFiles) {
  TempDir dir;
  const std::vector<std::string> inputs = WriteInputs(dir, 24);
  std::vector<std::string> many = {"-d", "o"};
  many.insert(many.end(), inputs.begin(), inputs.end());
  RunOptions one;
  one.environment = {"VARNEL_TEST_WORKERS=1"};
  ASSERT_EQ(testing::RunVarnel(dir, many, one).status, 0);
  const auto pages = Snapshot(dir.File("o"));
  ASSERT_EQ(pages.size(), inputs.size());
  for (const bool named : {false, true}) {
    SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " temporaries");
    fs::remove_all(dir.File("o"));
    RunOptions options;
    options.environment = Temporaries(named);
    options.environment.push_back("VARNEL_TEST_WORKERS=12");
    const RunResult result = testing::RunVarnel(dir, many, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Snapshot(dir.File("o")), pages);
  }
}

}  // namespace
}  // namespace varnel
