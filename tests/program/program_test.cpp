// Runs the varnel program as a user would and checks what it leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_varnel.h"
#include "test_files.h"

namespace varnel {
namespace {

using testing::ReadFile;
using testing::RunResult;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

TEST(Program, ConvertsTheSampleToItsReviewedPage) {
  TempDir dir;
  const RunResult result = testing::RunVarnel(dir, {VARNEL_SAMPLE, "sample.html"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const std::string page = ReadFile(dir.File("sample.html"));
  if (const auto difference = testing::GoldenDifference(std::string(VARNEL_PROGRAM_DATA) + "/sample.html", page)) {
    ADD_FAILURE() << *difference;
  }
}

TEST(Program, ReplacesAnExistingOutput) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>bold</b>\n");
  WriteFile(dir.File("out.html"), "an old page that is longer than the new one would be? no, but it must go");
  ASSERT_EQ(testing::RunVarnel(dir, {"in.txt", "out.html"}).status, 0);
  const std::string page = ReadFile(dir.File("out.html"));
  EXPECT_EQ(page.rfind("<?xml", 0), 0u);
  EXPECT_NE(page.find("<span class=\"html1-reservedword\">b</span>"), std::string::npos);
}

TEST(Program, RunsThatWriteNoFile) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "text");
  const std::string noClipboard =
      "varnel: no clipboard is reachable to hold the page; name an OUTPUT file to give it a place\n";
  const auto before = Snapshot(dir.Path());
  struct Case {
    std::vector<std::string> arguments;
    testing::RunOptions options;
    int status;
    std::string out;
    std::string err;
  };
  testing::RunOptions full;
  full.stdoutFile = "/dev/full";
  testing::RunOptions closed;
  closed.stdoutClosed = true;
  const Case cases[] = {
      // Without a display the clipboard dies with the program: the page would be lost.
      {{"in.txt"}, {}, 1, "", noClipboard},
      {{"in.txt", "  "}, {}, 1, "", noClipboard},  // a blank output name names no file
      {{"  "}, {}, 0, "", ""},                     // blanks alone: nothing to do
      {{}, {}, 1, "",
       "varnel: the window needs a display, and none is reachable; "
       "to convert without one, run: varnel INPUT OUTPUT\n"},
      {{"--version"}, {}, 0, "Varnel 2.0\n", ""},
      // Text that cannot be written out is a failure.
      {{"--version"}, full, 1, "", "varnel: Stream write error \"standard output\". No space left on device\n"},
      {{"--help"}, full, 1, "", "varnel: Stream write error \"standard output\". No space left on device\n"},
      {{"--version"}, closed, 1, "", "varnel: Stream write error \"standard output\". Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.options.stdoutFile);
    const RunResult result = testing::RunVarnel(dir, c.arguments, c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
  const RunResult help = testing::RunVarnel(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: varnel INPUT [OUTPUT]", 0), 0u);
}

TEST(Program, AWindowModuleThatCannotBeLoadedIsNamed) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir.File("bin"));
  fs::copy_file(VARNEL_PROGRAM, dir.File("bin/varnel"));
  fs::permissions(dir.File("bin/varnel"), fs::perms::owner_all);
  const std::string module = dir.File("bin/libvarnel_gui.so");
  testing::RunOptions options;
  options.program = dir.File("bin/varnel");
  struct Case {
    const char* what;
    const char* moduleBytes;  // null: no module at all
    std::string reason;
  };
  const Case cases[] = {
      {"missing", nullptr, module + ": cannot open shared object file: No such file or directory"},
      {"broken", "not a library", module + ": file too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.moduleBytes) WriteFile(module, c.moduleBytes);
    const RunResult result = testing::RunVarnel(dir, {}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnel: cannot load the window module: " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace varnel
