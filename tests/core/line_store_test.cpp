// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/line_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "text/text_lines.h"
#include "test_files.h"

namespace varnel {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Lines(const TLineStore& store) {
  std::vector<std::string> lines;
  for (int i = 0; i < store.LineCount(); ++i) lines.emplace_back(store.LineAt(i));
  return lines;
}

// Each case is written to a file, loaded, checked for its lines and break style, then saved. A
// final break leaves a final empty line, as "a\r\nb\r\n" gives "a", "b", "". An empty file gives
// no lines and the CR LF style.
TEST(LineStore, LoadsEveryKindOfBreakAndSavesBack) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    TLineBreakStyle style;
    // True only where the saved bytes must equal the loaded ones. Mixed breaks such as "a\rb\r\n"
    // load with the CR LF style, and their lone CR is written back as CR LF.
    bool savesBack;
  };
  // The constructor with a length keeps the NUL inside the string; built from the bare literal,
  // the string would stop at "a".
  const std::string nul("a\0b", 3);
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}, TLineBreakStyle::BreakCrLf, true},
      {"a\nb", {"a", "b"}, TLineBreakStyle::BreakLf, true},
      {"a\rb\r", {"a", "b", ""}, TLineBreakStyle::BreakCr, true},
      {"a\rb\r\n", {"a", "b", ""}, TLineBreakStyle::BreakCrLf, false},
      {"a\n\rb", {"a", "", "b"}, TLineBreakStyle::BreakCrLf, false},
      {"\r\n", {"", ""}, TLineBreakStyle::BreakCrLf, true},
      {"", {}, TLineBreakStyle::BreakCrLf, true},
      {"no break", {"no break"}, TLineBreakStyle::BreakCrLf, true},
      {nul + "\t  \n", {nul + "\t  ", ""}, TLineBreakStyle::BreakLf, true},
      {"\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}, TLineBreakStyle::BreakCrLf, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // PrintToString shows CR, NUL and high bytes escaped, so a failing case can be read in the
    // output.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteFile(dir.File("in"), c.bytes);
    TLineStore store;
    store.LoadFile(dir.File("in"));
    EXPECT_EQ(Lines(store), c.lines);
    EXPECT_EQ(store.LineBreakStyle(), c.style);
    store.SaveFile(dir.File("out"));
    if (c.savesBack) {
      EXPECT_EQ(ReadFile(dir.File("out")), c.bytes);
    }
  }
}

// The unattended run's compact lines are the store's lines, encoding and all.
TEST(TextLines, AreTheLinesTheStoreLoads) {
  using namespace std::string_literals;
  // The texts cover each break alone and mixed, trailing breaks, a UTF-8 "é", a lone high byte
  // that is not valid UTF-8, a UTF-16 text with its byte order mark (the s suffix keeps its NULs),
  // and a UTF-8 byte order mark alone.
  const std::string texts[] = {"",           "a",           "\n",        "a\r\nb",       "a\r\r\nb\n\rc\r",
                               "\r\n\r\n", "x\n\ny\r",   "caf\xC3\xA9\n", "caf\xE9\r\n", "\xFF\xFE" "a\0\r\0\n\0b\0"s,
                               "\xEF\xBB\xBF\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    TLineStore store;
    store.LoadText(text, TEncodingChoice::Auto, "failure. ");
    const TTextLines lines(text, TEncodingChoice::Auto, "failure. ");
    ASSERT_EQ(lines.LineCount(), store.LineCount());
    // Runs from -1 to LineCount(), one index past each end, so the two must also agree on
    // out-of-range reads.
    for (int i = -1; i <= store.LineCount(); ++i) EXPECT_EQ(lines.LineAt(i), store.LineAt(i)) << i;
    EXPECT_EQ(lines.Encoding(), store.Encoding());
    EXPECT_EQ(lines.ReadFromUtf16(), store.ReadFromUtf16());
  }
}

// Lines are joined by CR LF between them, not after the last one, so a final empty line shows as a
// trailing break.
TEST(LineStore, WholeTextJoinsWithCrLf) {
  TLineStore store;
  EXPECT_EQ(store.WholeText(), "");
  store.PutLine(0, "");
  EXPECT_EQ(store.WholeText(), "");
  // Index 0 now exists, so this replaces the empty line; index 1 is then the count, so the next
  // call appends.
  store.PutLine(0, "a");
  store.PutLine(1, "");
  EXPECT_EQ(store.WholeText(), "a\r\n");
  store.PutLine(1, "b");
  EXPECT_EQ(store.WholeText(), "a\r\nb");
}

// PutLine at index LineCount() appends. InsertEmptyLines puts its lines before the index: at 0 it
// moves "one" to index 2, and at 3, the count, it appends. Reads out of range give "", and writes
// out of range throw ELineStore.
TEST(LineStore, IndexRules) {
  TLineStore store;
  store.PutLine(0, "one");
  store.InsertEmptyLines(0, 2);
  store.InsertEmptyLines(3, 1);
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"", "", "one", ""}));
  EXPECT_EQ(store.LineAt(-1), "");
  EXPECT_EQ(store.LineAt(4), "");
  // Index 5 is past the count of 4, so it is not even the append position; the exact message is
  // checked.
  EXPECT_THAT([&] { store.PutLine(5, "x"); }, ThrowsMessage<ELineStore>(StrEq("Invalid stringlist index 5")));
  EXPECT_THROW(store.InsertEmptyLines(-1, 1), ELineStore);
  store.RemoveAllLines();
  EXPECT_EQ(store.LineCount(), 0);
}

TEST(LineStore, ManyEditsKeepTheirText) {
  // Edited lines live in blocks of their own; piling them up must not lose text.
  TLineStore store;
  for (int i = 0; i < 300; ++i) store.PutLine(i, "line " + std::to_string(i));
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 300; ++i) store.PutLine(i, std::string("r").append(std::to_string(round)) + " " + std::to_string(i));
  }
  store.DeleteLines(0, 100);
  EXPECT_EQ(store.LineCount(), 200);
  EXPECT_EQ(store.LineAt(0), "r4 100");
  EXPECT_EQ(store.LineAt(199), "r4 299");
}

// A failed load throws with the file's path and the system's reason, and the lines loaded before
// it stay; a directory fails the same way.
TEST(LineStore, LoadFailuresKeepTheContent) {
  TempDir dir;
  TLineStore store;
  store.PutLine(0, "kept");
  const std::string missing = dir.File("missing.txt");
  EXPECT_THAT([&] { store.LoadFile(missing); },
              ThrowsMessage<Exception>(StrEq("Cannot open file \"" + missing + "\". No such file or directory")));
  EXPECT_THAT([&] { store.LoadFile(dir.Path().string()); },
              ThrowsMessage<Exception>(StrEq("Cannot open file \"" + dir.Path().string() + "\". Is a directory")));
  EXPECT_EQ(store.LineAt(0), "kept");
}

// A FIFO is read as a stream, as standard input is: its writer, even one that
// comes only after the reading has begun, gives the text.
TEST(LineStore, LoadsAFifoWhoseWriterComesLate) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // The delay makes LoadFile start on the FIFO before any writer has opened it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The temporary stream closes at the end of this statement, which ends the text for the
    // reader. "one\ntwo" has no final break, so it gives two lines.
    std::ofstream(fifo, std::ios::binary) << "one\ntwo";
  });
  TLineStore store;
  store.LoadFile(fifo);
  writer.join();
  ASSERT_EQ(store.LineCount(), 2);
  EXPECT_EQ(store.LineAt(1), "two");
}

TEST(LineStore, RelativeNamesShowTheAbsolutePath) {
  TLineStore store;
  // A relative name is reported joined to the current directory.
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_THAT([&] { store.LoadFile("surely-not-here.txt"); },
              ThrowsMessage<Exception>(
                  StrEq("Cannot open file \"" + cwd + "/surely-not-here.txt\". No such file or directory")));
}

TEST(LineStore, SaveReplacesSafely) {
  TempDir dir;
  TLineStore store;
  store.PutLine(0, "new");
  const std::string target = dir.File("page.html");

  // Permission bits of a replaced file stay.
  WriteFile(target, "old");
  // 0640 is set explicitly, so the check below shows the mode was carried over to the new file.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  store.SaveFile(target);
  EXPECT_EQ(ReadFile(target), "new");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A symbolic link stays a link; the file it points to is replaced.
  const std::string link = dir.File("link.html");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  store.PutLine(0, "through the link");
  store.SaveFile(link);
  EXPECT_EQ(ReadFile(target), "through the link");
  struct stat linkInfo {};
  // lstat examines the link itself rather than the file it points to.
  ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
  EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));

  // A missing folder, or a directory in the way: the message, and nothing left behind.
  const std::string nowhere = dir.File("no/such/folder/page.html");
  EXPECT_THAT([&] { store.SaveFile(nowhere); },
              ThrowsMessage<Exception>(StrEq("Cannot create file \"" + nowhere + "\". No such file or directory")));
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_THAT([&] { store.SaveFile(dir.File("folder")); },
              ThrowsMessage<Exception>(StrEq("Cannot create file \"" + dir.File("folder") + "\". Is a directory")));
  size_t entries = 0;
  // Counts every entry in the directory; a temporary file left by either failed save would raise
  // the count.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3u);  // page.html, link.html, folder: no temporary file left
}

TEST(LineStore, RefusedWriteLeavesTheOldFile) {
  // A file-size limit makes the write fail part-way, as a full disk does.
  TempDir dir;
  const std::string target = dir.File("page.html");
  WriteFile(target, "old page");
  TLineStore store;
  // 2000 lines of 100 bytes are far more than the 4096-byte limit set below, so the write fails
  // part-way.
  for (int i = 0; i < 2000; ++i) store.PutLine(i, std::string(100, 'x'));

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignoring it makes the
  // write fail with "File too large" instead.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so the call at 505 can raise it again without privilege.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    store.SaveFile(target);
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The limit and the handler are restored before any check, so later writes in the run are not
  // cut short.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Stream write error \"" + target + "\". File too large");
  EXPECT_EQ(ReadFile(target), "old page");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // the temporary file is gone
}

TEST(LineStore, AssignTextSplitsLikeLoadFile) {
  // AssignText takes the byte block and its size; the check at 523 shows that the lines point into
  // that block.
  auto block = MakeClipBytes("x\r\ny\r\n");
  TLineStore store;
  store.AssignText(block, block->size());
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"x", "y", ""}));
  EXPECT_EQ(store.LineAt(0).data(), block->data());  // shared, not copied
}

// Lines split in a store of their own move whole into another, which tells
// its editor as for any new text.
TEST(LineStore, TakesAnotherStoresLines) {
  auto block = MakeClipBytes("p\r\nq\xC3\xA9\r\n");
  TLineStore split;
  split.SetEncoding(TTextEncoding::Utf8);
  split.AssignText(block, block->size());
  std::vector<std::string> told;
  // The split store's listener shows whether it is told when its lines are taken; here it receives
  // one kind-0 change.
  split.SetChangeListener([&](const TLineChange& c) { told.push_back("split " + std::to_string(int(c.kind))); });
  TLineStore store;
  store.PutLine(0, "old");
  store.SetChangeListener([&](const TLineChange& c) {
    told.push_back("store " + std::to_string(int(c.kind)) + " " + std::to_string(c.index) + " " + std::to_string(c.count));
  });
  // In order, the target is told first (kind 0, index 0, count 0), then the split store, then the
  // target again with kind 1 covering its 3 new lines from index 0.
  store.TakeLines(split);
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"p", "q\xC3\xA9", ""}));
  EXPECT_EQ(store.LineAt(0).data(), block->data());
  EXPECT_EQ(store.Encoding(), TTextEncoding::Utf8);
  EXPECT_EQ(split.LineCount(), 0);
  EXPECT_EQ(told, (std::vector<std::string>{"store 0 0 0", "split 0", "store 1 0 3"}));
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// Gives the store the lines of a text split in a store of its own.
void TakeSplit(TLineStore& store, const std::string& text) {
  // The split store is local, but the lines it gives up must stay readable in `store` after it
  // goes.
  TLineStore split;
  split.AssignText(MakeClipBytes(text), text.size());
  store.TakeLines(split);
}

// A store that still holds a block as it was split writes it out in one piece;
// that shortcut must give exactly the joined lines: every break the style's,
// edits included.
TEST(LineStore, SavesLinesJoinedWithTheStyleBreak) {
  struct Case {
    const char* what;
    std::string loaded;  // the file loaded first; it sets the style
    // An empty string here means AssignText is skipped, so the store keeps the blocks it loaded.
    std::string assigned;  // then given to AssignText, unless empty
    std::function<void(TLineStore&)> edit;
    std::string saved;
  };
  const auto none = [](TLineStore&) {};
  // The style always comes from the loaded file. For example, "x\ry" sets CR, so the assigned
  // "p\rq\r\nr" saves as "p\rq\rr", with its CR LF turned into CR.
  const Case cases[] = {
      {"a lone CR among CR LF", "a\rb\r\n", "", none, "a\r\nb\r\n"},
      {"LF CR", "a\n\rb", "", none, "a\r\n\r\nb"},
      {"a lone LF among CR LF", "a\r\nb\nc", "", none, "a\r\nb\r\nc"},
      {"CR LF into an LF store", "x\ny", "p\r\nq\r\n", none, "p\nq\n"},
      {"a lone CR into a CR store", "x\ry", "p\rq\r\nr", none, "p\rq\rr"},
      {"a loaded file changed by a line", "a\nb\nc", "", [](TLineStore& s) { s.PutLine(1, "B"); }, "a\nB\nc"},
      {"a line deleted", "a\nb\nc", "", [](TLineStore& s) { s.DeleteLines(0, 1); }, "b\nc"},
      {"empty lines inserted", "a\nb", "", [](TLineStore& s) { s.InsertEmptyLines(1, 2); }, "a\n\n\nb"},
      {"a line appended", "a\r\nb", "", [](TLineStore& s) { s.PutLine(2, "c"); }, "a\r\nb\r\nc"},
      {"CR LF lines taken into an LF store", "x\ny", "", [](TLineStore& s) { TakeSplit(s, "p\r\nq\r\n"); }, "p\nq\n"},
      {"CR LF lines taken into a CR LF store", "x\r\ny", "", [](TLineStore& s) { TakeSplit(s, "p\r\nq"); }, "p\r\nq"},
      {"mixed lines taken", "x\r\ny", "", [](TLineStore& s) { TakeSplit(s, "p\nq\r\n"); }, "p\r\nq\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.File("in"), c.loaded);
    TLineStore store;
    store.LoadFile(dir.File("in"));
    if (!c.assigned.empty()) {
      store.AssignText(MakeClipBytes(c.assigned), c.assigned.size());
    }
    c.edit(store);
    store.SaveFile(dir.File("out"));
    EXPECT_EQ(ReadFile(dir.File("out")), c.saved);
  }
}

// Sizes around the reading slack and the large-block threshold, where the read
// loop and the block reservation change course.
TEST(LineStore, LoadsFilesOfEverySizeWhole) {
  // The sizes are one below, at and one above 4096 and 1 MiB, plus one just past 2 MiB.
  const size_t sizes[] = {1, 4095, 4096, 4097, (1u << 20) - 1, 1u << 20, (2u << 20) + 5};
  TempDir dir;
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes(size, 'x');
    // A break every 97 bytes, starting at byte 0, so the first line is empty and the breaks do not
    // line up with the power-of-two sizes.
    for (size_t i = 0; i < size; i += 97) bytes[i] = '\n';
    // The file never ends in a break. At size 1 the only byte was '\n' and becomes "z", which
    // makes one line.
    bytes.back() = 'z';
    WriteFile(dir.File("in"), bytes);
    TLineStore store;
    store.LoadFile(dir.File("in"));
    store.SaveFile(dir.File("out"));
    EXPECT_EQ(ReadFile(dir.File("out")), bytes);
    // Every break is LF, so the line count is the number of LFs plus one; the trailing "z" ensures
    // the last line is never empty.
    EXPECT_EQ(store.LineCount(), std::count(bytes.begin(), bytes.end(), '\n') + 1);
  }
}

}  // namespace
}  // namespace varnel
