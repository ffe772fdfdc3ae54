// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the varnel program as a user would and checks what it leaves behind.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include <filesystem>
#include <string>
#include <vector>

#include "app/varnel_version.h"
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
      {{"--version"}, {}, 0, "Varnel " VARNEL_VERSION "\n", ""},
      // Text that cannot be written out is a failure.
      {{"--version"}, full, 1, "", "varnel: Stream write error \"standard output\". No space left on device\n"},
      {{"--help"}, full, 1, "", "varnel: Stream write error \"standard output\". No space left on device\n"},
      {{"--version"}, closed, 1, "", "varnel: Stream write error \"standard output\". Bad file descriptor\n"},
      // A closed descriptor stays closed for the program, though it holds /dev/null.
      {{"in.txt", "/dev/stdout"}, closed, 1, "", "varnel: Cannot create file \"/dev/stdout\". Bad file descriptor\n"},
      {{"in.txt", "-"}, closed, 1, "", "varnel: Stream write error \"standard output\". Bad file descriptor\n"},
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
  // The program and its core in their places, the window module left out.
  fs::create_directory(dir.File("bin"));
  fs::copy_file(VARNEL_PROGRAM, dir.File("bin/varnel"));
  fs::permissions(dir.File("bin/varnel"), fs::perms::owner_all);
  const fs::path libraries = (fs::path(dir.File("bin")) / VARNEL_LIBDIR_FROM_BINDIR).lexically_normal();
  fs::create_directories(libraries);
  fs::copy_file(VARNEL_CORE_LIBRARY, libraries / VARNEL_CORE_SONAME);
  const std::string module = (libraries / "libvarnel_gui.so").string();
  testing::RunOptions options;
  options.program = dir.File("bin/varnel");
  struct Case {
    const char* what;
    const char* moduleBytes;  // null: no module at all
    std::string err;
  };
  const Case cases[] = {
      // Not installed: the package that brings it is named.
      {"missing", nullptr,
       "varnel: the window needs the varnel-gui package, which is not installed; "
       "to convert without it, run: varnel INPUT OUTPUT\n"},
      {"broken", "not a library", "varnel: cannot load the window module: " + module + ": file too short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.moduleBytes) WriteFile(module, c.moduleBytes);
    const RunResult result = testing::RunVarnel(dir, {}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// An X server of our own for one test, started with an authorisation cookie
// that only `AuthFile()` holds.
class TestXServer {
 public:
  explicit TestXServer(const TempDir& dir) : auth_(dir.File("xauthority")) {
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xauth")) return;
    std::random_device random;
    char cookie[33];
    std::snprintf(cookie, sizeof cookie, "%08x%08x%08x%08x", random(), random(), random(), random());
    // The cookie is added for every display number; Xvfb picks a free one.
    const std::string add = "xauth -q -f '" + auth_ + "' add :0 . " + cookie + " && xauth -q -f '" + auth_ +
                            "' list >/dev/null";
    if (std::system(add.c_str()) != 0) return;
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      const std::string fd = std::to_string(ready[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", auth_.c_str(), "-nolisten", "tcp",
            "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The display number, then a line break, once the server accepts clients.
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty() && c == '\n') display_ = ":" + number;
    // The cookie again, under the display's own number.
    const std::string again = "xauth -q -f '" + auth_ + "' add " + display_ + " . " + cookie;
    if (display_.empty() || std::system(again.c_str()) != 0) display_.clear();
  }
  ~TestXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  TestXServer(const TestXServer&) = delete;
  TestXServer& operator=(const TestXServer&) = delete;

  const std::string& Display() const { return display_; }
  const std::string& AuthFile() const { return auth_; }

 private:
  std::string auth_;
  std::string display_;
  pid_t pid_ = -1;
};

TEST(Program, WithAnXServer) {
  TempDir dir;
  TestXServer server(dir);
  if (server.Display().empty()) GTEST_SKIP() << "cannot start Xvfb with an authorisation cookie";
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = testing::RunVarnel(dir, {"in.txt", "reference.html"}).status == 0
                               ? ReadFile(dir.File("reference.html"))
                               : std::string("(no reference page)");
  struct Case {
    const char* what;
    std::string authority;
    int clipboardOnlyStatus;  // of `varnel in.txt`, the page on the clipboard alone
  };
  const Case cases[] = {
      // A server that refuses us counts as no display: the run needs none.
      {"refused", dir.File("no-such-authority"), 1},
      // A display we may use: a successful run is silent, even with the
      // session's runtime folder unset.
      {"accepted", server.AuthFile(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::RunOptions options;
    options.environment = {"DISPLAY=" + server.Display(), "XAUTHORITY=" + c.authority, "XDG_RUNTIME_DIR=",
                           // Qt's own allocations at exit are not ours to check.
                           "ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0"};
    const RunResult result = testing::RunVarnel(dir, {"in.txt", "out.html"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ReadFile(dir.File("out.html")) == page);
    const RunResult clipboardOnly = testing::RunVarnel(dir, {"in.txt"}, options);
    EXPECT_EQ(clipboardOnly.status, c.clipboardOnlyStatus);
    EXPECT_EQ(clipboardOnly.err.empty(), c.clipboardOnlyStatus == 0) << clipboardOnly.err;
  }
}

// A Wayland compositor gives its clipboard only to a window with the
// keyboard: with a Wayland display and no X one, a run has no desktop
// clipboard, as with no display at all. Any socket that takes connections
// stands in for the compositor; none is spoken to.
TEST(Program, WithOnlyAWaylandDisplay) {
  TempDir dir;
  const std::string socketPath = dir.File("wayland-test");
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  ASSERT_EQ(testing::RunVarnel(dir, {"in.txt", "reference.html"}).status, 0);

  testing::RunOptions options;
  options.environment = {"WAYLAND_DISPLAY=" + socketPath, "XDG_RUNTIME_DIR=" + dir.Path().string()};
  const RunResult result = testing::RunVarnel(dir, {"in.txt", "out.html"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(ReadFile(dir.File("out.html")) == ReadFile(dir.File("reference.html")));
  const RunResult clipboardOnly = testing::RunVarnel(dir, {"in.txt"}, options);
  EXPECT_EQ(clipboardOnly.status, 1);
  EXPECT_EQ(clipboardOnly.err,
            "varnel: no clipboard is reachable to hold the page; name an OUTPUT file to give it a place\n");
  close(listener);
}

}  // namespace
}  // namespace varnel
