// SPDX-License-Identifier: GPL-3.0-or-later
// The command line end to end: streams, options, many files at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/varnel_version.h"
#include "export/scanner_catalogue.h"
#include "run_varnel.h"
#include "test_files.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunResult;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

// Runs a bash script in `dir` with no display; $VARNEL is the program. For
// pipes and redirections, which RunVarnel does not make.
RunResult RunScript(const TempDir& dir, const std::string& script) {
  WriteFile(dir.File(".script"), script);
  const std::string command = "cd '" + dir.Path().string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY VARNEL='" VARNEL_PROGRAM
                              "' bash .script > .script-out 2> .script-err";
  const int status = std::system(command.c_str());
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(dir.File(".script-out"));
  result.err = ReadFile(dir.File(".script-err"));
  for (const char* name : {".script", ".script-out", ".script-err"}) fs::remove(dir.File(name));
  return result;
}

// A text with mark-up, a tab and characters of both encodings' kinds.
constexpr const char* kText = "<p class=\"x\">Fish &amp; chips</p>\n\tcaf\xC3\xA9 \xCE\xBB\n<!-- note -->\n";

TEST(CommandLine, StandardInputAndOutput) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kText);
  ASSERT_EQ(testing::RunVarnel(dir, {"in.txt", "page.html"}).status, 0);
  const std::string page = ReadFile(dir.File("page.html"));
  fs::remove(dir.File("page.html"));
  ASSERT_NE(page.find("&#x3BB;"), std::string::npos) << "read as UTF-8";

  const auto before = Snapshot(dir.Path());
  const RunResult toStdout = testing::RunVarnel(dir, {"in.txt", "-"});
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.err, "");
  EXPECT_TRUE(toStdout.out == page) << "the same page, byte for byte";
  EXPECT_EQ(Snapshot(dir.Path()), before) << "no file written, no temporary one left";

  // Standard input follows the same encoding rule as a file.
  const RunResult pipe = RunScript(dir, "cat in.txt | \"$VARNEL\" - - | cat");
  EXPECT_EQ(pipe.status, 0);
  EXPECT_EQ(pipe.err, "");
  EXPECT_TRUE(pipe.out == page);
  const RunResult latin = RunScript(dir, "\"$VARNEL\" -e windows-1252 - - < in.txt");
  EXPECT_NE(latin.out.find("caf&Atilde;&copy;"), std::string::npos);

}

// Every input that is no regular file is read as standard input is: a process
// substitution, a FIFO whose writer comes late, /dev/stdin from a pipe, and a
// non-blocking pipe that has nothing yet.
TEST(CommandLine, InputStreamsAreReadAsStandardInputIs) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kText);
  const RunResult file = testing::RunVarnel(dir, {"in.txt", "-"});
  ASSERT_EQ(file.status, 0);
  for (const char* script : {"\"$VARNEL\" <(cat in.txt) -",
                             "cat in.txt | \"$VARNEL\" /dev/stdin -",
                             "\"$VARNEL\" /dev/stdin - < in.txt",
                             "mkfifo fifo && { sleep 0.3; cat in.txt > fifo; } & sleep 0.1; \"$VARNEL\" fifo -; wait",
                             "cat in.txt | \"$VARNEL\" -d out /dev/stdin && cat out/stdin.html"}) {
    SCOPED_TRACE(script);
    const RunResult result = RunScript(dir, script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == file.out);
    fs::remove(dir.File("fifo"));
  }

  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);  // the child keeps only its standard input
  ASSERT_EQ(fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK), 0);
  testing::RunOptions options;
  options.stdinFd = pipeEnds[0];
  const pid_t pid = testing::StartVarnel(dir, {"-", "-"}, options);
  close(pipeEnds[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the program finds nothing to read yet
  const std::string text = kText;
  EXPECT_EQ(write(pipeEnds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(pipeEnds[1]);
  const RunResult nonBlocking = testing::FinishVarnel(dir, pid);
  EXPECT_EQ(nonBlocking.status, 0);
  EXPECT_EQ(nonBlocking.err, "");
  EXPECT_TRUE(nonBlocking.out == file.out);

  // A regular file as standard input is sized, not read, to be refused.
  const RunResult large = RunScript(dir, "truncate -s 3G large.txt && \"$VARNEL\" - out.html < large.txt");
  EXPECT_EQ(large.status, 1);
  EXPECT_EQ(large.err, "varnel: Cannot read standard input. File too large\n");
  EXPECT_FALSE(fs::exists(dir.File("out.html")));
}

// An empty text is a text: its page, in every form the input may take.
TEST(CommandLine, EmptyInputGivesThePageOfAnEmptyText) {
  TempDir dir;
  WriteFile(dir.File("empty.txt"), "");
  const RunResult file = testing::RunVarnel(dir, {"empty.txt", "-"});
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.err, "");
  EXPECT_NE(file.out.find("<code><span style=\"font: 10pt Courier New;\"></span>\r\n</code></pre>"), std::string::npos)
      << file.out;
  for (const char* script : {"\"$VARNEL\" - - < /dev/null", "printf '' | \"$VARNEL\" - -", "\"$VARNEL\" /dev/null -",
                             "\"$VARNEL\" - - < empty.txt", "printf '\\357\\273\\277' | \"$VARNEL\" - -"}) {
    SCOPED_TRACE(script);
    const RunResult result = RunScript(dir, script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == file.out);
  }
  const RunResult many = testing::RunVarnel(dir, {"-d", "out", "empty.txt"});
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.err, "");
  EXPECT_TRUE(ReadFile(dir.File("out/empty.html")) == file.out);
}

TEST(CommandLine, WriteErrorOnStandardOutput) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "<tr><td>row " + std::to_string(i) + "</td></tr>\n";
  WriteFile(dir.File("big.txt"), big);
  const RunResult full = RunScript(dir, "\"$VARNEL\" big.txt - > /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "varnel: Stream write error \"standard output\". No space left on device\n");
  // The reader is gone before the page is written: it wants none of it.
  const RunResult closed = RunScript(dir, "exec 3>&1; \"$VARNEL\" big.txt - | exit 0; echo \"${PIPESTATUS[0]}\"");
  EXPECT_EQ(closed.out, "0\n");
  EXPECT_EQ(closed.err, "");
}

// An output that is no regular file is written in place, as a stream, the
// same bytes as the page in a file; a reader that has had enough ends the run
// quietly.
TEST(CommandLine, OutputStreamsAreWrittenInPlace) {
  TempDir dir;
  std::string big;
  // A page far larger than a pipe holds, so that the run is still writing
  // when `head` goes.
  for (int i = 0; i < 4000; ++i) big += "<tr><td class=\"n\">row " + std::to_string(i) + "</td></tr>\n";
  WriteFile(dir.File("in.txt"), big);
  ASSERT_EQ(testing::RunVarnel(dir, {"in.txt", "page.html"}).status, 0);
  const std::string page = ReadFile(dir.File("page.html"));
  ASSERT_GT(page.size(), size_t{512} << 10);
  const auto before = Snapshot(dir.Path());
  struct Case {
    const char* script;
    size_t bytes;  // of the page that reach standard output
  };
  const Case cases[] = {
      {"mkfifo fifo && { cat fifo & } && \"$VARNEL\" in.txt fifo && wait && test -p fifo && rm fifo", page.size()},
      {"\"$VARNEL\" <(cat in.txt) - | cat", page.size()},
      {"\"$VARNEL\" in.txt /dev/stdout | cat", page.size()},
      {"\"$VARNEL\" in.txt /dev/null && test -c /dev/null", 0},
      {"\"$VARNEL\" in.txt - | head -c 10; exit \"${PIPESTATUS[0]}\"", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult result = RunScript(dir, c.script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == page.substr(0, c.bytes)) << result.out.size() << " bytes";
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

// A stream output has the page's first bytes while the input is still being
// written: here a FIFO that has half its text.
TEST(CommandLine, AStreamOutputStartsBeforeTheInputEnds) {
  TempDir dir;
  const std::string text = kText;
  WriteFile(dir.File("in.txt"), text);
  const std::string page = testing::RunVarnel(dir, {"in.txt", "-"}).out;
  ASSERT_EQ(mkfifo(dir.File("in.fifo").c_str(), 0600), 0);
  const pid_t pid = testing::StartVarnel(dir, {"in.fifo", "-"});
  const int fifo = open(dir.File("in.fifo").c_str(), O_WRONLY | O_CLOEXEC);  // waits for the program to open it
  ASSERT_GE(fifo, 0);
  const size_t half = text.size() / 2;
  EXPECT_EQ(write(fifo, text.data(), half), static_cast<ssize_t>(half));
  std::string early;
  // Waits as long as a loaded machine may take to start the program; it need
  // not wait at all.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (early.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    early = ReadFile(dir.File(".stdout"));
  }
  EXPECT_FALSE(early.empty()) << "nothing of the page before the input's end";
  EXPECT_TRUE(page.compare(0, early.size(), early) == 0) << early;
  EXPECT_EQ(write(fifo, text.data() + half, text.size() - half), static_cast<ssize_t>(text.size() - half));
  close(fifo);
  const RunResult result = testing::FinishVarnel(dir, pid);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == page);
}

TEST(CommandLine, MistakesAreOneLineAndChangeNothing) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "text");
  const auto before = Snapshot(dir.Path());
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // The languages as the catalogue lists them.
  const std::string languages = "use auto, " + varnel::Languages().LanguageNames() + "\n";
  const Case cases[] = {
      {{"in.txt", "--bogus"},
       "varnel: unknown option \"--bogus\" (see varnel --help; a file name that starts with \"-\" goes after --)\n"},
      {{"-x", "out.html"}, ""},
      {{"in.txt", "out.html", "--title"}, "varnel: option --title needs a value\n"},
      {{"in.txt", "out.html", "--tab-size", "0"},
       "varnel: invalid tab size \"0\": use a whole number from 1 to 100\n"},
      {{"in.txt", "out.html", "--tab-size=4x"}, ""},
      {{"in.txt", "out.html", "--theme", "blue"}, "varnel: unknown theme \"blue\": use light, dark or auto\n"},
      {{"in.txt", "--bo\ngus"},
       "varnel: unknown option \"--bo\\ngus\" (see varnel --help; a file name that starts with \"-\" goes after --)\n"},
      {{"in.txt", "out.html", "--theme", "da\x1Brk"}, "varnel: unknown theme \"da\\x1Brk\": use light, dark or auto\n"},
      {{"-e", "latin9", "in.txt", "out.html"},
       "varnel: unknown encoding \"latin9\": use auto, utf-8, windows-1252, utf-16le or utf-16be\n"},
      {{"--encoding=", "in.txt", "out.html"}, ""},
      {{"in.txt", "out.html", "--fragment=yes"}, "varnel: option --fragment takes no value\n"},
      {{"in.txt", "out.html", "more.html"}, ""},
      {{"-d", "out", "-"}, ""},
      {{"-d", "out"}, ""},
      {{"--theme", "dark"}, "varnel: no INPUT to convert (see varnel --help)\n"},
      {{"-l", "cobol", "in.txt", "out.html"}, "varnel: unknown language \"cobol\": " + languages},
      {{"--language=CSS\x1B", "in.txt", "-"}, "varnel: unknown language \"CSS\\x1B\": " + languages},
      {{"-d", "out", "--language", "", "in.txt"}, "varnel: unknown language \"\": " + languages},
      {{"in.txt", "out.html", "--language"}, "varnel: option --language needs a value\n"},
      // An empty argument is no file name, not the blanks that ask for nothing.
      {{""}, "varnel: an empty argument names no file\n"},
      {{"", ""}, "varnel: an empty argument names no file\n"},
      {{"in.txt", ""}, "varnel: an empty argument names no file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = testing::RunVarnel(dir, c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(result.err.rfind("varnel: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  TempDir dir;
  WriteFile(dir.File("-x"), "<b>dash</b>");
  WriteFile(dir.File("in.txt"), "text");
  const RunResult version = testing::RunVarnel(dir, {"in.txt", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Varnel " VARNEL_VERSION "\n") << "an option wherever it stands";
  EXPECT_FALSE(fs::exists(dir.File("--version")));

  const RunResult named = testing::RunVarnel(dir, {"--", "-x", "--version"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(ReadFile(dir.File("--version")).find(">dash</span>"), std::string::npos);
}

TEST(CommandLine, ManyFilesIntoAFolder) {
  TempDir dir;
  fs::create_directories(dir.File("sub"));
  const std::vector<std::string> files = {"a.txt", "sub/b.md", "c", "archive.tar.gz", ".hidden"};
  for (size_t i = 0; i < files.size(); ++i) WriteFile(dir.File(files[i]), "<i>file " + std::to_string(i) + "</i>");
  const std::vector<std::string> outputs = {"a.html", "b.html", "c.html", "archive.tar.html", ".hidden.html"};

  std::vector<std::string> arguments = {"-d", "out", "--line-numbers"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const RunResult many = testing::RunVarnel(dir, arguments);
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.err, "");
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_EQ(testing::RunVarnel(dir, {"--line-numbers", files[i], "single.html"}).status, 0);
    EXPECT_EQ(ReadFile(dir.File("out/" + outputs[i])), ReadFile(dir.File("single.html")));
  }
  EXPECT_EQ(Snapshot(dir.Path() / "out").size(), files.size());

  // A failure is its file's line and stops no other file.
  WriteFile(dir.File("empty.txt"), "");
  const RunResult failing =
      testing::RunVarnel(dir, {"--output-dir=more", "missing.txt", "a.txt", "sub/", "", "empty.txt", "c"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.err, "varnel: Cannot open file \"" + dir.File("missing.txt") +
                             "\". No such file or directory\n"
                             "varnel: \"sub/\" names no file to convert\n"
                             "varnel: \"\" names no file to convert\n");
  EXPECT_EQ(Snapshot(dir.Path() / "more").size(), 3u);
  // The folder is made for a page to write, not for a run that writes none.
  const RunResult none = testing::RunVarnel(dir, {"-d", "new/sub", "missing.txt", "sub/"});
  EXPECT_EQ(none.status, 1);
  EXPECT_FALSE(fs::exists(dir.File("new")));

  // Clashing outputs are found before anything is written.
  const auto before = Snapshot(dir.Path());
  const RunResult clash = testing::RunVarnel(dir, {"-d", "new", "a.txt", "sub/b.md", "sub/../a.txt"});
  EXPECT_EQ(clash.status, 1);
  EXPECT_EQ(clash.err,
            "varnel: \"a.txt\" and \"sub/../a.txt\" would both be written to \"new/a.html\"; nothing was written\n");
  // A page that would replace another input always clashes with that input's own page.
  const RunResult ontoInput = testing::RunVarnel(dir, {"-d", "out", "a.txt", "out/a.html"});
  EXPECT_EQ(ontoInput.status, 1);
  EXPECT_EQ(ontoInput.err,
            "varnel: \"a.txt\" and \"out/a.html\" would both be written to \"out/a.html\"; nothing was written\n");
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

// With -d every page is a regular file: a name in DIR that is a FIFO or a
// device fails its file at once, where writing in place would wait for a
// reader or lose the page, and the other files are converted.
TEST(CommandLine, ManyFilesWriteOnlyRegularFiles) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), "<b>in</b>");
  WriteFile(dir.File("other.txt"), "<b>other</b>");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // makes the name in.html in the folder
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); }},
      {"a link to a device", [](const std::string& name) { fs::create_symlink("/dev/null", name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.File("out"));
    fs::create_directory(dir.File("out"));
    c.make(dir.File("out/in.html"));
    const auto before = Snapshot(dir.Path() / "out");
    // A run that waits for the FIFO's reader is killed rather than waited for.
    const RunResult result =
        testing::FinishVarnel(dir, testing::StartVarnel(dir, {"-d", "out", "in.txt", "other.txt"}),
                              std::chrono::seconds(60));
    EXPECT_FALSE(result.hung);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnel: Cannot create file \"" + dir.File("out/in.html") + "\". Not a regular file\n");
    auto expected = before;
    expected["other.html"] = "file: " + testing::RunVarnel(dir, {"other.txt", "-"}).out;
    EXPECT_EQ(Snapshot(dir.Path() / "out"), expected);
  }
}

TEST(CommandLine, PageOptions) {
  TempDir dir;
  WriteFile(dir.File("in.txt"), kText);
  const RunResult titled = testing::RunVarnel(dir, {"--title", "Fish & <Chips> \xCE\xBB", "in.txt", "-"});
  EXPECT_NE(titled.out.find("<title>Fish &amp; &lt;Chips&gt; &#x3BB;</title>"), std::string::npos);

  const RunResult tabs = testing::RunVarnel(dir, {"--tab-size=4", "in.txt", "-"});
  EXPECT_NE(tabs.out.find(">    caf&eacute; &#x3BB;\r\n"), std::string::npos) << tabs.out;
  const RunResult wide = testing::RunVarnel(dir, {"--tab-size", "8", "in.txt", "-"});
  EXPECT_NE(wide.out.find(">        caf&eacute;"), std::string::npos);

  const RunResult numbered = testing::RunVarnel(dir, {"--line-numbers", "in.txt", "-"});
  for (const char* anchor : {"<a id=\"L1\" href=\"#L1\"", "<a id=\"L3\" href=\"#L3\""}) {
    EXPECT_NE(numbered.out.find(anchor), std::string::npos) << anchor;
  }
  // The text ends with a line break, after which there is no line to number.
  EXPECT_EQ(numbered.out.find("id=\"L4\""), std::string::npos);
  EXPECT_NE(numbered.out.find("&lt;!-- note --&gt;\r\n</span></span>\r\n</code>"), std::string::npos) << numbered.out;
  const RunResult dark = testing::RunVarnel(dir, {"--theme=dark", "in.txt", "-"});
  EXPECT_NE(dark.out.find("body { color: #D4D4D4; background-color: #1E1E1E; }"), std::string::npos);
  EXPECT_TRUE(testing::RunVarnel(dir, {"--theme=DARK", "in.txt", "-"}).out == dark.out) << "values match in any case";
  const RunResult automatic = testing::RunVarnel(dir, {"--theme=auto", "in.txt", "-"});
  EXPECT_NE(automatic.out.find("@media (prefers-color-scheme: dark) {"), std::string::npos);
}

// Every option with every other: full pages are valid XHTML 1.0 Strict,
// fragments well-formed.
TEST(CommandLine, EveryCombinationIsValid) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
  TempDir dir;
  WriteFile(dir.File("in.txt"), std::string(kText) + "\xE9t\xE9 \x80\n");  // not UTF-8: read as Windows-1252
  WriteFile(dir.File("utf8.txt"), kText);
  int checked = 0;
  for (const bool fragment : {false, true}) {
    for (const bool inlineStyles : {false, true}) {
      for (const char* theme : {"light", "dark", "auto"}) {
        for (const bool numbers : {false, true}) {
          for (const bool titleAndTabs : {false, true}) {
            std::vector<std::string> arguments = {"--theme", theme};
            if (fragment) arguments.push_back("--fragment");
            if (inlineStyles) arguments.push_back("--inline-styles");
            if (numbers) arguments.push_back("--line-numbers");
            if (titleAndTabs) arguments.insert(arguments.end(), {"--title", "A & <B> \"c\"", "--tab-size", "3"});
            arguments.push_back(titleAndTabs ? "utf8.txt" : "in.txt");
            arguments.push_back("page.html");
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const RunResult result = testing::RunVarnel(dir, arguments);
            ASSERT_EQ(result.status, 0) << result.err;
            const std::string check = fragment ? "xmllint --noout --nonet page.html"
                                               : "xmllint --noout --valid --nonet page.html";
            const RunResult lint = RunScript(dir, check);
            EXPECT_EQ(lint.status, 0) << lint.err;
            EXPECT_EQ(lint.err, "");
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 48);
}

// The language of a page: by the file's extension, or as -l names it, on a
// file, on standard input and with -d; the default page of any other name is
// the HTML one.
TEST(CommandLine, LanguageOnEveryForm) {
  TempDir dir;
  const std::string sheet = "@media print {\n  a[href]::after { content: \" (\" attr(href) \")\"; }\n}\n";
  WriteFile(dir.File("style.css"), sheet);
  WriteFile(dir.File("style.txt"), sheet);
  const auto isCss = [](const std::string& page) {
    return page.find("<span class=\"css-at-rule\">@media</span>") != std::string::npos &&
           page.find("class=\"html1-") == std::string::npos;
  };
  const auto isHtml = [](const std::string& page) {
    return page.find("class=\"html1-text\"") != std::string::npos && page.find("class=\"css-") == std::string::npos;
  };
  const RunResult byName = testing::RunVarnel(dir, {"style.css", "-"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  EXPECT_TRUE(isCss(byName.out)) << byName.out;
  const RunResult other = testing::RunVarnel(dir, {"style.txt", "-"});
  EXPECT_TRUE(isHtml(other.out)) << other.out;
  EXPECT_EQ(testing::RunVarnel(dir, {"--language=auto", "style.txt", "-"}).out, other.out);
  EXPECT_EQ(testing::RunVarnel(dir, {"-l", "html", "style.txt", "-"}).out, other.out);
  EXPECT_EQ(testing::RunVarnel(dir, {"style.txt", "-", "-lcss"}).out, byName.out);
  EXPECT_EQ(testing::RunVarnel(dir, {"--language", "CSS", "style.txt", "-"}).out, byName.out);
  EXPECT_TRUE(isHtml(testing::RunVarnel(dir, {"-l", "html", "style.css", "-"}).out));

  const RunResult piped = RunScript(dir, "\"$VARNEL\" - - < style.css");
  EXPECT_EQ(piped.out, other.out) << "standard input is html";
  EXPECT_EQ(RunScript(dir, "\"$VARNEL\" --language=css - - < style.txt").out, byName.out);

  fs::create_directory(dir.File("b"));
  fs::copy_file(dir.File("style.txt"), dir.File("b/notes.txt"));
  const RunResult many = testing::RunVarnel(dir, {"-d", "out", "style.css", "b/notes.txt"});
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_TRUE(isCss(ReadFile(dir.File("out/style.html"))));
  EXPECT_TRUE(isHtml(ReadFile(dir.File("out/notes.html"))));
  ASSERT_EQ(testing::RunVarnel(dir, {"-d", "forced", "-l", "css", "style.css", "b/notes.txt"}).status, 0);
  EXPECT_TRUE(isCss(ReadFile(dir.File("forced/notes.html"))));

  const RunResult list = testing::RunVarnel(dir, {"--list-languages"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, varnel::LanguageList());
  EXPECT_EQ(list.out.rfind("html        .html .htm .xhtml, and every other file\n", 0), 0u);
}

// A name that says nothing of the language leaves it to the text: an XML
// declaration read from standard input, or from a file with no extension, to
// a stream, a file or with -d, is XML, while a .txt file of the same text is
// HTML, and -l wins over the text.
TEST(CommandLine, TextChoosesTheLanguageWhereTheNameSaysNothing) {
  TempDir dir;
  const std::string text = "<?xml version=\"1.0\"?>\n<feed xmlns:a=\"urn:a\"><a:b c='d'>&amp;</a:b></feed>\n";
  WriteFile(dir.File("feed.txt"), text);
  WriteFile(dir.File("feed"), text);
  const std::string asXml = testing::RunVarnel(dir, {"-l", "xml", "feed.txt", "-"}).out;
  const std::string asHtml = testing::RunVarnel(dir, {"-l", "html", "feed.txt", "-"}).out;
  ASSERT_NE(asXml, asHtml);
  EXPECT_EQ(testing::RunVarnel(dir, {"feed.txt", "-"}).out, asHtml);
  EXPECT_EQ(RunScript(dir, "\"$VARNEL\" - - < feed.txt").out, asXml);
  EXPECT_EQ(RunScript(dir, "\"$VARNEL\" - page.html < feed.txt && cat page.html").out, asXml);
  EXPECT_EQ(RunScript(dir, "\"$VARNEL\" -l html - - < feed.txt").out, asHtml);
  EXPECT_EQ(testing::RunVarnel(dir, {"feed", "-"}).out, asXml);
  ASSERT_EQ(testing::RunVarnel(dir, {"-d", "out", "feed"}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("out/feed.html")), asXml);
}

// --embedded colours a page's inline style sheet and script, on a file, on
// standard input and with -d; without it the page is plain html's, and a
// language that embeds none is unchanged by it. A .js file is JavaScript.
TEST(CommandLine, EmbeddedOnEveryForm) {
  TempDir dir;
  const std::string page =
      "<style>p { color: red }</style>\n<script>\nif (a < b) x = /<p>/g;\n</script>\n<p class=\"x\">&amp;</p>\n";
  WriteFile(dir.File("page.html"), page);
  WriteFile(dir.File("app.js"), "if (a < b) x = /<p>/g;\n");
  const auto embeds = [](const std::string& out) {
    return out.find("<span class=\"css-property\">color</span>") != std::string::npos &&
           out.find("<span class=\"js-regex\">/&lt;p&gt;/g</span>") != std::string::npos &&
           out.find("class=\"html1-") != std::string::npos;
  };
  const RunResult plain = testing::RunVarnel(dir, {"page.html", "-"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("class=\"css-"), std::string::npos);
  EXPECT_EQ(plain.out.find("class=\"js-"), std::string::npos);
  const RunResult embedded = testing::RunVarnel(dir, {"--embedded", "page.html", "-"});
  ASSERT_EQ(embedded.status, 0) << embedded.err;
  EXPECT_TRUE(embeds(embedded.out)) << embedded.out;
  EXPECT_EQ(testing::RunVarnel(dir, {"page.html", "-", "--embedded", "-l", "html"}).out, embedded.out);
  EXPECT_EQ(RunScript(dir, "\"$VARNEL\" --embedded - - < page.html").out, embedded.out);
  ASSERT_EQ(testing::RunVarnel(dir, {"-d", "out", "--embedded", "page.html", "app.js"}).status, 0);
  EXPECT_TRUE(embeds(ReadFile(dir.File("out/page.html"))));

  const RunResult script = testing::RunVarnel(dir, {"app.js", "-"});
  EXPECT_NE(script.out.find("<span class=\"js-keyword\">if</span>"), std::string::npos) << script.out;
  EXPECT_EQ(testing::RunVarnel(dir, {"--embedded", "app.js", "-"}).out, script.out);
  EXPECT_EQ(ReadFile(dir.File("out/app.html")), script.out);
  const RunResult forced = testing::RunVarnel(dir, {"-l", "javascript", "page.html", "-"});
  EXPECT_NE(forced.out.find("class=\"js-"), std::string::npos);
  EXPECT_EQ(forced.out.find("class=\"html1-"), std::string::npos);
}

TEST(CommandLine, HelpIsOneScreenWithEveryOption) {
  TempDir dir;
  const RunResult help = testing::RunVarnel(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  int lines = 0;
  size_t start = 0;
  for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }
  EXPECT_LE(lines, 25);
  for (const char* option : {"-e, --encoding", "--tab-size", "--title", "--line-numbers", "--theme", "--fragment",
                             "--inline-styles", "-d, --output-dir", "--help", "--version", "-l, --language", "html, css",
                             "--list-languages", "--embedded", "javascript", "Input:", "Page:",
                             "Many files:"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace varnel
