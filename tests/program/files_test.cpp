// SPDX-License-Identifier: GPL-3.0-or-later
// The program against limits, signals and files that belong to somebody: what
// it reads is bounded, what it replaces keeps its owner, permissions, ACL and
// attributes, and no temporary file outlives it.

#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "run_varnel.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunResult;
using testing::RunVarnel;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

// The user "nobody", for tests that root runs on other users' files.
std::optional<testing::RunAs> Nobody() {
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return std::nullopt;
  return testing::RunAs{nobody->pw_uid, nobody->pw_gid};
}

// A file's access control list in its long form, entries separated by commas.
std::string AclText(const std::string& path) {
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return std::strerror(errno);
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string result = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}

// Converts the way a user would and returns the page, for comparing.
std::string ReferencePage(const TempDir& dir, const std::string& input) {
  const RunResult result = RunVarnel(dir, {input, ".reference.html"});
  EXPECT_EQ(result.status, 0) << result.err;
  std::string page = ReadFile(dir.File(".reference.html"));
  fs::remove(dir.File(".reference.html"));
  return page;
}

TEST(Files, InputsTooLargeAreRefusedWithOneLine) {
  TempDir dir;
  // Sparse files, in a folder of their own that the snapshot does not read.
  fs::create_directory(dir.File("sparse"));
  const auto sparse = [&](const char* name, off_t size) {
    WriteFile(dir.File(name), "");
    EXPECT_EQ(truncate(dir.File(name).c_str(), size), 0) << std::strerror(errno);
  };
  // Lines and columns are counted in int: a text of 2 GiB is refused, not cut.
  sparse("sparse/2GiB.txt", off_t{1} << 31);
  WriteFile(dir.File("sparse/largest.txt"), "");
  // As large as a file may be, where the file system allows it (tmpfs, XFS).
  if (truncate(dir.File("sparse/largest.txt").c_str(), INT64_MAX) != 0) sparse("sparse/largest.txt", off_t{1} << 40);
  struct Case {
    std::string input;
    std::string shown;
  };
  const Case cases[] = {
      {"sparse/2GiB.txt", dir.File("sparse/2GiB.txt")},
      {"sparse/largest.txt", dir.File("sparse/largest.txt")},
      // A file that gives no size and has no end in reach is read only up to the limit.
      {"/proc/self/pagemap", "/proc/self/pagemap"},
  };
  WriteFile(dir.File("old.html"), "an old page\r\n");
  const auto before = Snapshot(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const RunResult result = RunVarnel(dir, {c.input, "old.html"});
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnel: Cannot open file \"" + c.shown + "\". File too large\n");
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

TEST(Files, NamesInMessagesStayOnOneLine) {
  TempDir dir;
  const std::string hostile = "in\n\x1b[2Jx\t\xc2\x9b\x9b" "1m\xce\xbb.txt";
  const std::string shown = "in\\n\\x1B[2Jx\\t\\u009B\\x9B" "1m\xce\xbb.txt";
  fs::create_directory(dir.File("folder" + hostile));
  WriteFile(dir.File("in.txt"), "text");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{hostile, "out.html"}, "varnel: Cannot open file \"" + dir.File(shown) + "\". No such file or directory\n"},
      {{"folder" + hostile, "out.html"}, "varnel: Cannot open file \"" + dir.File("folder" + shown) + "\". Is a directory\n"},
      {{"in.txt", "no\n/out.html"},
       "varnel: Cannot create file \"" + dir.File("no\\n/out.html") + "\". No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult result = RunVarnel(dir, c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// Waits for a file to be created in a folder, through inotify.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& folder) : fd_(inotify_init1(IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
  }
  ~CreationWatch() {
    if (fd_ >= 0) close(fd_);
  }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  // Blocks until a name that starts with `prefix` is created.
  bool Await(const std::string& prefix) {
    alignas(inotify_event) char buffer[4096];
    while (fd_ >= 0) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

TEST(Files, SignalsDuringTheWriteLeaveNoTemporaryFile) {
  TempDir dir;
  // A page of 25 megabytes, quickly made (one token, every byte an
  // entity), so that the write takes a while.
  WriteFile(dir.File("in.txt"), std::string(4u << 20, '"'));
  WriteFile(dir.File("old.html"), "an old page\r\n");
  const auto before = Snapshot(dir.Path());

  // A named temporary file, as where the file system has no unnamed ones: an
  // unnamed one has no name to watch for or to leave. Every signal that ends
  // the program but SIGPIPE, which a conversion ignores.
  RunOptions named;
  named.environment = {"VARNEL_TEST_NAMED_TEMPORARY=1"};
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                           SIGPROF, SIGPOLL}) {
    SCOPED_TRACE(strsignal(signal));
    CreationWatch watch(dir.Path().string());
    const pid_t pid = testing::StartVarnel(dir, {"in.txt", "old.html"}, named);
    ASSERT_TRUE(watch.Await(".old.html.varnel-"));
    kill(pid, signal);
    const RunResult result = testing::FinishVarnel(dir, pid);
    EXPECT_EQ(result.status, 128 + signal);
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }

  // A file-size limit ends the program with SIGXFSZ part-way through the write.
  RunOptions limited;
  limited.fileSizeLimit = 1 << 20;
  const RunResult result = RunVarnel(dir, {"in.txt", "old.html"}, limited);
  EXPECT_EQ(result.status, 128 + SIGXFSZ);
  EXPECT_EQ(Snapshot(dir.Path()), before);

  // With the signal ignored, the write that passes the limit fails while the
  // page is still being made: one line, and the old page stays.
  limited.fileSizeSignalIgnored = true;
  const RunResult failed = RunVarnel(dir, {"in.txt", "old.html"}, limited);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "varnel: Stream write error \"" + dir.File("old.html") + "\". File too large\n");
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(Files, AnyNameCpAcceptsWorks) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = ReferencePage(dir, "in.txt");
  for (const size_t length : {250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'n') + ".html";
    const RunResult result = RunVarnel(dir, {"in.txt", name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ReadFile(dir.File(name)) == page);
    fs::remove(dir.File(name));
  }
}

TEST(Files, DescriptorNamesAreWrittenAsStreams) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = ReferencePage(dir, "in.txt");
  // `varnel in.txt /dev/stdout >> log` adds the page to the log.
  for (const char* output : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(output);
    WriteFile(dir.File("log"), "earlier lines\n");
    const auto before = Snapshot(dir.Path());
    RunOptions options;
    options.stdoutFile = dir.File("log");
    const RunResult result = RunVarnel(dir, {"in.txt", output}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    auto expected = before;
    expected["log"] = "file: earlier lines\n" + page;
    EXPECT_EQ(Snapshot(dir.Path()), expected);
  }
  const RunResult closed = RunVarnel(dir, {"in.txt", "/proc/self/fd/9"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "varnel: Cannot create file \"/proc/self/fd/9\". No such file or directory\n");
}

TEST(Files, PageAndFolderReachTheDiskAroundTheRename) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  WriteFile(dir.File("out.html"), "old");
  RunOptions traced;
  traced.program = "/usr/bin/strace";
  traced.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run under ptrace
  const RunResult result = RunVarnel(
      dir, {"-f", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", "trace", VARNEL_PROGRAM,
            "in.txt", "out.html"},
      traced);
  ASSERT_EQ(result.status, 0) << result.err;
  // Only the calls, in order: the page flushed, renamed, the folder flushed.
  std::ifstream trace(dir.File("trace"));
  std::string calls;
  for (std::string line; std::getline(trace, line);) {
    for (const char* call : {"fsync(", "fdatasync(", "rename("}) {
      if (line.find(call) != std::string::npos) calls += std::string(call) + ") ";
    }
  }
  EXPECT_EQ(calls, "fsync() rename() fsync() ");
}

// Root, and the user nobody, for the tests of files that belong to another user.
#define REQUIRE_ROOT_AND_NOBODY()                                                       \
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as another user";       \
  const std::optional<testing::RunAs> nobody = Nobody();                                \
  if (!nobody) GTEST_SKIP() << "there is no user \"nobody\" to run the program as";

TEST(Files, AReplacedFileKeepsWhatBelongsToIt) {
  REQUIRE_ROOT_AND_NOBODY();
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = ReferencePage(dir, "in.txt");
  const std::string out = dir.File("out.html");
  WriteFile(out, "the user's old page");
  ASSERT_EQ(chown(out.c_str(), nobody->uid, nobody->gid), 0);
  acl_t acl = acl_from_text("u::rw-,u:0:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const bool aclSet = acl_set_file(out.c_str(), ACL_TYPE_ACCESS, acl) == 0;
  acl_free(acl);
  const bool attributeSet = setxattr(out.c_str(), "user.origin", "kept", 4, 0) == 0;
  if (!aclSet || !attributeSet) GTEST_SKIP() << "this file system keeps no ACL or extended attribute";

  const RunResult result = RunVarnel(dir, {"in.txt", "out.html"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(ReadFile(out) == page);
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody->uid);
  EXPECT_EQ(info.st_gid, nobody->gid);
  EXPECT_EQ(AclText(out), "user::rw-,user:root:r--,group::---,mask::r--,other::---");
  char value[16] = {};
  EXPECT_EQ(getxattr(out.c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}

TEST(Files, ANewFileTakesTheFoldersDefaultAcl) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  fs::create_directory(dir.File("shared"));
  // Everyone in the group may write what is created here, whatever the umask.
  acl_t acl = acl_from_text("u::rwx,g::rwx,o::r-x,m::rwx");
  ASSERT_NE(acl, nullptr);
  const bool set = acl_set_file(dir.File("shared").c_str(), ACL_TYPE_DEFAULT, acl) == 0;
  acl_free(acl);
  if (!set) GTEST_SKIP() << "this file system keeps no ACL";
  const mode_t saved = umask(022);
  const RunResult result = RunVarnel(dir, {"in.txt", "shared/page.html"});
  umask(saved);
  ASSERT_EQ(result.status, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(stat(dir.File("shared/page.html").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0664u);
}

TEST(Files, AReadOnlyFileIsReplacedOnlyByWhoMayWriteIt) {
  REQUIRE_ROOT_AND_NOBODY();
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = ReferencePage(dir, "in.txt");
  fs::permissions(dir.File("in.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string out = dir.File("out.html");
  WriteFile(out, "read only");
  ASSERT_EQ(chown(out.c_str(), nobody->uid, nobody->gid), 0);
  ASSERT_EQ(chmod(out.c_str(), 0444), 0);

  // Its owner may not write it, so the program does not replace it either.
  const auto before = Snapshot(dir.Path());
  const RunResult refused = RunVarnel(dir, {"in.txt", "out.html"}, nobody);
  if (refused.status == 125 || refused.status == 126) GTEST_SKIP() << "cannot run the program as nobody";
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "varnel: Cannot create file \"" + out + "\". Permission denied\n");
  EXPECT_EQ(Snapshot(dir.Path()), before);

  // Root keeps root's rights.
  const RunResult replaced = RunVarnel(dir, {"in.txt", "out.html"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_TRUE(ReadFile(out) == page);
}

TEST(Files, LinksInOpenStickyFoldersAreFollowedAsTheKernelWould) {
  REQUIRE_ROOT_AND_NOBODY();
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>text</b>\n");
  const std::string page = ReferencePage(dir, "in.txt");
  WriteFile(dir.File("victim.html"), "root's file");
  fs::create_directory(dir.File("tmp"));
  ASSERT_EQ(chmod(dir.File("tmp").c_str(), 01777), 0);
  // A link another user planted in a sticky folder that everybody may write
  // is not followed; root's own link there is.
  ASSERT_EQ(symlink("../victim.html", dir.File("tmp/planted.html").c_str()), 0);
  ASSERT_EQ(lchown(dir.File("tmp/planted.html").c_str(), nobody->uid, nobody->gid), 0);
  ASSERT_EQ(symlink("../victim.html", dir.File("tmp/own.html").c_str()), 0);

  const auto before = Snapshot(dir.Path());
  const RunResult planted = RunVarnel(dir, {"in.txt", "tmp/planted.html"});
  EXPECT_EQ(planted.status, 1);
  EXPECT_EQ(planted.err, "varnel: Cannot create file \"" + dir.File("tmp/planted.html") + "\". Permission denied\n");
  EXPECT_EQ(Snapshot(dir.Path()), before);

  const RunResult own = RunVarnel(dir, {"in.txt", "tmp/own.html"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_TRUE(ReadFile(dir.File("victim.html")) == page);
}

}  // namespace
}  // namespace varnel
