// SPDX-License-Identifier: GPL-3.0-or-later
// The export on several threads gives the page of the export on one, byte for
// byte: the pieces' seams are put everywhere (tiny pieces) and across every
// state a line may start in.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "export/fixed_runs.h"
#include "export/html_exporter.h"
#include "platform/clipboard.h"
#include "platform/errors.h"
#include "scan/html_scanner.h"
#include "test_files.h"
#include "text/line_store.h"

namespace varnel {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

enum class TLooks : unsigned char {
  Own,              // the scanner's own colours and styles
  One,              // every attribute alike: one run over the whole text
  Distinct,         // every attribute its own colour
  BackgroundsOnly,  // alike but for backgrounds, some shared
};

struct TSetup {
  const char* name;
  bool typed;  // SetTypedHighlighter rather than SetHighlighter
  TLooks looks;
  bool useBackground;
  bool asPlainText;
  bool fragment;
  bool inlineStyles;
};

constexpr TSetup kSetups[] = {
    {"page", true, TLooks::Own, false, true, false, false},
    {"page through the scanner base", false, TLooks::Own, false, true, false, false},
    {"one look: runs go on over seams", true, TLooks::One, false, true, false, false},
    {"backgrounds in use split runs", true, TLooks::BackgroundsOnly, true, true, false, false},
    {"clipboard format, fragment, inline styles", true, TLooks::Distinct, false, false, true, true},
};

void ApplyLooks(TCustomScanner& scanner, TLooks looks) {
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    TTokenAttributes* attribute = scanner.AttributeAt(i);
    const auto n = static_cast<unsigned>(i);
    switch (looks) {
      case TLooks::Own:
        break;
      case TLooks::One:
        attribute->SetForeground(RGB(1, 2, 3));
        attribute->SetStyle(fsItalic);
        break;
      case TLooks::Distinct:
        attribute->SetForeground(RGB(20 * n, 255 - 25 * n, 9 * n));
        attribute->SetStyle(n % 2 ? fsBold : 0);
        break;
      case TLooks::BackgroundsOnly:
        attribute->SetForeground(clNone);
        attribute->SetStyle(0);
        attribute->SetBackground(n % 3 == 0 ? clNone : RGB(n % 3, 0, 0));
        break;
    }
  }
}

struct TPage {
  std::string bytes;
  std::string lastClass;  // of the last token's attribute, as the writer keeps it
  unsigned threadsUsed;
};

struct TRun {
  unsigned threads = 1;
  size_t piece = 0;
  TPoint start{1, 1};
  TPoint stop{INT_MAX, INT_MAX};
};

TPage Export(const TLineStore& lines, const TSetup& setup, const TRun& run) {
  THTMLScanner scanner;
  ApplyLooks(scanner, setup.looks);
  TExporterHTML exporter;
  exporter.SetAsPlainText(setup.asPlainText);
  exporter.SetCreateHTMLFragment(setup.fragment);
  exporter.SetInlineStyles(setup.inlineStyles);
  if (setup.typed) {
    exporter.SetTypedHighlighter(scanner);
  } else {
    exporter.SetHighlighter(&scanner);
  }
  exporter.SetUseBackground(setup.useBackground);
  exporter.SetThreads(run.threads);
  exporter.SetPieceSize(run.piece);
  exporter.ExportLineRange(&lines, run.start, run.stop);
  return {std::string(exporter.Output()), exporter.ClassOfAttribute(), exporter.ThreadsUsed()};
}

void Load(TLineStore& lines, const std::string& text, TTextEncoding encoding = TTextEncoding::Windows1252) {
  lines.AssignText(MakeClipBytes(text), text.size());
  lines.SetEncoding(encoding);
}

// The pages on `threads` threads with pieces of `piece` bytes and on one
// thread agree. Answers whether the export ran on more than one: where every
// line is longer than a piece, it rightly does not.
bool ExpectSamePage(const TLineStore& lines, const TSetup& setup, const TPage& serial, const TRun& run) {
  SCOPED_TRACE(std::string(setup.name) + ", " + std::to_string(run.threads) + " threads, pieces of " +
               std::to_string(run.piece));
  const TPage parallel = Export(lines, setup, run);
  EXPECT_EQ(parallel.bytes.size(), serial.bytes.size());
  EXPECT_EQ(parallel.bytes, serial.bytes);
  EXPECT_EQ(parallel.lastClass, serial.lastClass);
  return parallel.threadsUsed > 1;
}

// The bytes of the lines, which pieces are cut by.
size_t TextBytes(const TLineStore& lines) {
  size_t bytes = 0;
  for (int i = 0; i < lines.LineCount(); ++i) bytes += lines.LineAt(i).size();
  return bytes;
}

std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ParallelExport, SeamsAtHardPlaces) {
  struct TCase {
    const char* name;
    std::string text;
    TTextEncoding encoding = TTextEncoding::Windows1252;
  };
  const TCase cases[] = {
      {"comments over lines", Repeated("a <!-- one\ntwo\n\nthree --> b <!--x-->\n<!-- c\nd -->e\n", 4)},
      {"a comment over many pieces", "x\n<!--" + Repeated("comment line\n", 40) + "-->y\n<b>z</b>\n"},
      {"tags over lines", Repeated("<a\nhref=x\n  title = y\n>t</a>\n<b\n>\n<\n/b>\n", 4)},
      {"quoted values over lines", Repeated("<a title=\"one\ntwo\n\nthree\" alt='x\ny' c=\"\"\n>z</a>\n", 4)},
      {"empty lines", Repeated("\n\n<b>x</b>\n\n\n\ny\n\n", 6)},
      {"lines with no token", Repeated("\0a\n\0<b\n\0\n\0\0\n<i>x\0y</i>\n\0<!--\n"s, 5)},
      {"UTF-8 text", "\xEF\xBB\xBF" + Repeated("h\xC3\xA9llo <b title=\"\xCE\xBB\n\">w\xC3\xB6rld</b> \xF0\x9F\x98\x80\n\xFF\xFE \xE2\x82\n", 5),
       TTextEncoding::Utf8},
      {"one run over lines", Repeated("plain prose\nmore prose\n\nand more \"quoted\" & so on\n", 5)},
      {"character references", Repeated("&amp; &lt;x&#65;&#x42; &bogus; a&b\n&\n;\n&#\nx;\n", 5)},
      {"a long line among short ones", "<p>a</p>\n" + std::string(300, 'x') + "\n<i>b</i>\n" + Repeated("<u>c</u>\n", 8)},
      // A line far shorter than the room its runs take, so that it outgrows its piece's buffer.
      {"runs that outgrow a piece", "<a" + Repeated(" b=c", 120) + ">\n<i>x</i>\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Long enough for pieces of every size below.
    TLineStore lines;
    Load(lines, Repeated(c.text, static_cast<int>(9000 / c.text.size()) + 1), c.encoding);
    for (const TSetup& setup : kSetups) {
      const TPage serial = Export(lines, setup, {});
      int threaded = 0;
      for (const size_t piece : {3u, 5u, 8u, 13u, 40u, 256u}) {
        if (piece * fixed_runs::kParallelPieces > TextBytes(lines)) continue;
        // More threads than cores, now and then.
        const unsigned threads = piece % 8 == 5 ? 3 : 2;
        threaded += ExpectSamePage(lines, setup, serial, {threads, piece});
      }
      EXPECT_GE(threaded, 4) << setup.name;
    }
  }
}

TEST(ParallelExport, RangesCutAtColumns) {
  TLineStore lines;
  Load(lines, Repeated("<a title=\"x\ny\">text &amp; more</a>\n<!-- a\nb -->\n", 40));
  const TSetup& setup = kSetups[0];
  for (const auto& [start, stop] : {std::pair{TPoint{4, 1}, TPoint{5, 106}}, std::pair{TPoint{9, 2}, TPoint{2, 130}},
                                    std::pair{TPoint{1, 3}, TPoint{INT_MAX, 117}}}) {
    SCOPED_TRACE("from line " + std::to_string(start.Y) + " column " + std::to_string(start.X));
    const TPage serial = Export(lines, setup, {1, 0, start, stop});
    for (const size_t piece : {3u, 7u}) EXPECT_TRUE(ExpectSamePage(lines, setup, serial, {2, piece, start, stop}));
  }
}

TEST(ParallelExport, RandomTexts) {
  static const std::string_view fragments[] = {
      "<", ">", "=", "\"", "'", "&", "#", ";", "-", "!", "/", " ", "  ", "\t", "\n", "\n", "\r\n", "\r", "\n\n",
      "\x01", "\0"sv, "\xE9", "\xC3\xA9", "\xCE\xBB", "\xFF", "a", "B", "x1", "TABLE", "/td", "h1", "<!--", "-->",
      "--", "&amp;", "&amp", "&copy;", "&#", "&#x", "&#12;", "&#xA9;", "href", "='v'", "=\"v\"", "=v", "&lt;",
      "plain words here"};
  std::mt19937 random(20261212);
  std::uniform_int_distribution<size_t> fragment(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(20, 400);
  std::uniform_int_distribution<size_t> setupOf(0, std::size(kSetups) - 1);
  std::uniform_int_distribution<size_t> pieceOf(1, 24);
  int threaded = 0;
  for (int text = 0; text < 150; ++text) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) bytes += fragments[fragment(random)];
    TLineStore lines;
    Load(lines, bytes, text % 4 == 0 ? TTextEncoding::Utf8 : TTextEncoding::Windows1252);
    const TSetup& setup = kSetups[setupOf(random)];
    const size_t piece = std::min(pieceOf(random), TextBytes(lines) / fixed_runs::kParallelPieces);
    SCOPED_TRACE("text " + std::to_string(text));
    threaded += ExpectSamePage(lines, setup, Export(lines, setup, {}), {2, piece});
    if (HasFailure()) return;
  }
  EXPECT_GE(threaded, 75);
}

TEST(ParallelExport, CorpusFiles) {
  const std::vector<std::filesystem::path> files = testing::CorpusFiles(VARNEL_TEST_DATA);
  if (files.empty()) {
    GTEST_SKIP() << "no corpus in " << testing::CorpusDirectory(VARNEL_TEST_DATA).string()
                 << " (set VARNEL_CORPUS_DIR): the corpus pages were not compared";
  }
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    TLineStore lines;
    lines.LoadFile(file.string());
    const TSetup& setup = kSetups[0];
    const TPage serial = Export(lines, setup, {});
    // The engine's own pieces where the file is large enough for them, and
    // small ones for many seams.
    if (std::filesystem::file_size(file) >= fixed_runs::kParallelPieces * fixed_runs::kPieceBytes) {
      EXPECT_TRUE(ExpectSamePage(lines, setup, serial, {2, 0}));
    }
    EXPECT_TRUE(ExpectSamePage(lines, setup, serial, {2, 4096}));
  }
}

TEST(ParallelExport, SmallTextsStayOnOneThread) {
  TLineStore lines;
  Load(lines, Repeated("<p>a paragraph of text</p>\n", 40));
  EXPECT_EQ(Export(lines, kSetups[0], {2, 0}).threadsUsed, 1u);
  EXPECT_GT(Export(lines, kSetups[0], {2, 16}).threadsUsed, 1u);
}

// Runs as "<Name>" ... "</>", with what the engine keeps of the last run and
// the last token in view.
class TStateWriter final : public TCustomExporter {
 public:
  TStateWriter() { SetEntity('<', "&lt;"); }
  std::tuple<TColor, TColor, TFontStyles, const TTokenAttributes*> Kept() const {
    return {RunBackground(), RunForeground(), RunStyle(), TakenAttribute()};
  }

 protected:
  void CloseRun(bool, bool, TFontStyles) override {}
  void OpenRun(bool, bool, TFontStyles) override {}
  void CloseLastRun() override {}
  void OpenFirstRun(bool, bool, TFontStyles) override {}
  void EmitLineBreak() override {}
  std::string FooterText() override { return {}; }
  std::string HeaderText() override { return {}; }
  const TFixedMarkup* FixedMarkup() const override {
    static constexpr TFixedMarkup kMarkup{"</>", "\n"};
    return &kMarkup;
  }
  std::string RunOpening(const TTokenAttributes* attribute) const override {
    return "<" + (attribute ? attribute->Name() : std::string()) + ">";
  }
};

// A run that goes on over seams keeps the look of the attribute that opened
// it, backgrounds included where they do not split runs.
TEST(ParallelExport, TheEngineKeepsTheLastRunAsOnOneThread) {
  TLineStore lines;
  // Ends in lines that start with a symbol: the last piece's first run is of
  // another attribute than the one that opened the run it goes on with.
  Load(lines, Repeated("text <b x=\"1\">&amp;</b>\n <!-- c -->\n=\n", 60) + Repeated("<i>\n", 40));
  for (const bool useBackground : {false, true}) {
    SCOPED_TRACE(useBackground ? "backgrounds in use" : "backgrounds not in use");
    THTMLScanner scanner;
    ApplyLooks(scanner, TLooks::BackgroundsOnly);
    TStateWriter serial;
    serial.SetTypedHighlighter(scanner);
    serial.SetUseBackground(useBackground);
    serial.ExportAllLines(&lines);
    for (const size_t piece : {3u, 7u, 20u, 50u}) {
      TStateWriter parallel;
      parallel.SetTypedHighlighter(scanner);
      parallel.SetUseBackground(useBackground);
      parallel.SetThreads(2);
      parallel.SetPieceSize(piece);
      parallel.ExportAllLines(&lines);
      EXPECT_GT(parallel.ThreadsUsed(), 1u);
      EXPECT_EQ(parallel.Output(), serial.Output()) << "pieces of " << piece;
      EXPECT_EQ(parallel.Kept(), serial.Kept()) << "pieces of " << piece;
    }
  }
}

// Progress is told as on one thread; saying stop ends the export with EAbort,
// an empty buffer and the block handed out before untouched, and the next
// export works.
TEST(ParallelExport, ProgressAndCancel) {
  TLineStore lines;
  for (int i = 0; i < 5000; ++i) lines.PutLine(i, i % 7 ? "<b>w</b>" : "<!--");
  THTMLScanner scanner;
  TExporterHTML exporter;
  exporter.SetAsPlainText(true);
  exporter.SetTypedHighlighter(scanner);
  exporter.ExportAllLines(&lines);
  const std::string serial(exporter.Output());

  exporter.SetThreads(2);
  exporter.SetPieceSize(64);
  std::vector<std::pair<int, int>> reports;
  exporter.SetProgress([&](int done, int count) {
    reports.emplace_back(done, count);
    return true;
  });
  exporter.ExportAllLines(&lines);
  EXPECT_GT(exporter.ThreadsUsed(), 1u);
  EXPECT_EQ(exporter.Output(), serial);
  const std::vector<std::pair<int, int>> expected{{0, 5000}, {2048, 5000}, {4096, 5000}};
  EXPECT_EQ(reports, expected);

  const TClipBytes finished = exporter.SharedOutput();
  for (const int stopAt : {0, 2048, 4096}) {
    SCOPED_TRACE("stopped at " + std::to_string(stopAt));
    exporter.SetProgress([&](int done, int) { return done < stopAt; });
    EXPECT_THROW(exporter.ExportAllLines(&lines), EAbort);
    EXPECT_EQ(exporter.Output(), "");
    EXPECT_EQ(*finished, serial);
  }
  exporter.SetProgress({});
  exporter.ExportAllLines(&lines);
  EXPECT_EQ(exporter.Output(), serial);
}

// Keeps the views it is given until Settle, then copies them: reading a block
// the export let go of before settling would show under the sanitizers.
class TSettlingStream final : public TPageStream {
 public:
  void Take(size_t offset, std::string_view bytes) override { pending_.emplace_back(offset, bytes); }
  void Settle() noexcept override {
    for (const auto& [offset, bytes] : pending_) {
      if (page.size() < offset + bytes.size()) page.resize(offset + bytes.size());
      page.replace(offset, bytes.size(), bytes);
    }
    pending_.clear();
  }

  std::string page;

 private:
  std::vector<std::pair<size_t, std::string_view>> pending_;
};

// The page is streamed as pieces are joined, also when it outgrows the room
// reserved for it and moves.
TEST(ParallelExport, StreamsThePageAsItIsJoined) {
  TLineStore lines;
  Load(lines, Repeated("<a" + Repeated(" b=c", 30) + ">\n&lt;&amp;\n", 40));
  THTMLScanner scanner;
  TExporterHTML exporter;
  exporter.SetAsPlainText(true);
  exporter.SetTypedHighlighter(scanner);
  exporter.ExportAllLines(&lines);
  // Kept, so that the next export writes into a new block, which its page outgrows.
  const TClipBytes first = exporter.SharedOutput();
  const std::string serial(*first);
  ASSERT_GT(serial.size(), 8 * TextBytes(lines));

  TSettlingStream stream;
  exporter.SetStream(&stream);
  exporter.SetThreads(2);
  exporter.SetPieceSize(64);
  exporter.ExportAllLines(&lines);
  EXPECT_GT(exporter.ThreadsUsed(), 1u);
  stream.Settle();
  EXPECT_EQ(exporter.Output(), serial);
  EXPECT_EQ(stream.page.substr(0, serial.size()), serial);
}

// Takes the page front to back when in order, as a pipe does: every byte once,
// the header first. Reads the views only when settled, as a writing thread may.
class TOrderedStream final : public TPageStream {
 public:
  explicit TOrderedStream(bool inOrder) : inOrder_(inOrder) {}
  void Take(size_t offset, std::string_view bytes) override {
    if (inOrder_) {
      EXPECT_EQ(offset, page.size() + pendingBytes_) << "out of order";
    }
    pending_.emplace_back(offset, bytes);
    pendingBytes_ += bytes.size();
  }
  void Settle() noexcept override {
    for (const auto& [offset, bytes] : pending_) {
      if (page.size() < offset + bytes.size()) page.resize(offset + bytes.size());
      page.replace(offset, bytes.size(), bytes);
    }
    pending_.clear();
    pendingBytes_ = 0;
  }
  bool InOrder() const override { return inOrder_; }

  std::string page;

 private:
  bool inOrder_;
  std::vector<std::pair<size_t, std::string_view>> pending_;
  size_t pendingBytes_ = 0;
};

// A page not kept goes to the stream whole, in order where the stream wants
// it so, and is not held: the same bytes as the page kept, on one thread or
// several, with fixed mark-up or through the hooks (line numbers), and in the
// clipboard's form, whose header is known only after the body.
TEST(ParallelExport, APageNotKeptIsStreamedWhole) {
  TLineStore lines;
  Load(lines, Repeated("<a" + Repeated(" b=c", 30) + ">\n&lt;&amp;\n", 400));
  THTMLScanner scanner;
  struct Case {
    unsigned threads;
    bool lineNumbers;
    bool plainText;
    bool inOrder;
  };
  const Case cases[] = {{1, false, true, true},  {2, false, true, true},  {2, false, true, false},
                        {1, true, true, true},   {1, true, true, false},  {2, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, line numbers " << c.lineNumbers << ", plain text "
                                      << c.plainText << ", in order " << c.inOrder);
    TExporterHTML exporter;
    exporter.SetAsPlainText(c.plainText);
    exporter.SetLineNumbers(c.lineNumbers);
    exporter.SetTypedHighlighter(scanner);
    exporter.ExportAllLines(&lines);
    const std::string kept(exporter.Output());
    // Many times what a page not kept is held to here.
    ASSERT_GT(kept.size(), size_t{1} << 20);

    TOrderedStream stream(c.inOrder);
    exporter.SetStream(&stream);
    exporter.SetKeepPage(false, 64 * 1024);
    exporter.SetThreads(c.threads);
    exporter.SetPieceSize(64);
    exporter.ExportAllLines(&lines);
    stream.Settle();
    EXPECT_TRUE(stream.page == kept);
    EXPECT_EQ(exporter.PageSize(), kept.size());
    // Only the clipboard's form, whose header waits for the body, is held.
    EXPECT_EQ(exporter.Output().size(), c.plainText ? 0 : kept.size());
  }
}

// Tokens are runs of letters, of digits and of anything else. It can make
// copies of itself, and fails as an allocation does on the line it is told
// to, on whichever thread scans it.
class TClassScanner final : public TCustomScanner {
 public:
  TClassScanner() {
    for (const char* name : {"Digits", "Letters", "Other"}) RegisterAttribute(std::make_unique<TTokenAttributes>(name));
    BindAttributeChanges();
  }
  static const TScannerClass& StaticClass() {
    static const TScannerClass kind{"TClassScanner", &TCustomScanner::StaticClass(),
                                    []() -> std::unique_ptr<TCustomScanner> { return std::make_unique<TClassScanner>(); }};
    return kind;
  }
  const TScannerClass& ClassType() const override { return StaticClass(); }
  TTokenAttributes* RoleAttribute(int) const override { return nullptr; }
  bool LineDone() const override { return start_ >= line_.size(); }
  std::string_view TokenView() const override { return line_.substr(start_, end_ - start_); }
  TTokenAttributes* TokenAttribute() const override { return AttributeAt(ClassOf(line_[start_])); }
  int TokenKind() const override { return ClassOf(line_[start_]); }
  int TokenStart() const override { return static_cast<int>(start_); }
  void StartLine(std::string_view line, int number) override {
    if (number == failOn) throw std::bad_alloc();
    line_ = line;
    end_ = 0;
    NextToken();
  }
  void NextToken() override {
    start_ = end_;
    if (start_ >= line_.size()) return;
    const int kind = ClassOf(line_[start_]);
    while (end_ < line_.size() && ClassOf(line_[end_]) == kind) ++end_;
  }

  static inline std::atomic<int> failOn{0};

 private:
  static int ClassOf(char c) { return c >= '0' && c <= '9' ? 0 : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 1 : 2; }

  std::string_view line_;
  size_t start_ = 0;
  size_t end_ = 0;
};

TEST(ParallelExport, ScannersOfOtherKindsAndTheirFailures) {
  TLineStore lines;
  Load(lines, Repeated("abc 123 x1y2 -- <&>\n\nword\n", 200));
  TClassScanner scanner;
  scanner.AttributeAt(0)->SetForeground(RGB(0, 0, 255));
  scanner.AttributeAt(1)->SetStyle(fsBold);
  TExporterHTML exporter;
  exporter.SetAsPlainText(true);
  exporter.SetHighlighter(&scanner);
  exporter.ExportAllLines(&lines);
  const std::string serial(exporter.Output());
  const std::string serialClass = exporter.ClassOfAttribute();

  exporter.SetThreads(2);
  exporter.SetPieceSize(32);
  exporter.ExportAllLines(&lines);
  EXPECT_GT(exporter.ThreadsUsed(), 1u);
  EXPECT_EQ(exporter.Output(), serial);
  EXPECT_EQ(exporter.ClassOfAttribute(), serialClass);

  for (const int line : {1, 7, 301, 600}) {
    SCOPED_TRACE("failing on line " + std::to_string(line));
    TClassScanner::failOn = line;
    EXPECT_THROW(exporter.ExportAllLines(&lines), std::bad_alloc);
    EXPECT_EQ(exporter.Output(), "");
  }
  TClassScanner::failOn = 0;
  exporter.ExportAllLines(&lines);
  EXPECT_EQ(exporter.Output(), serial);
}

// Many threads on many small pieces, several exports at once: the shared
// tables, the schedule and the joining under load (ThreadSanitizer runs this
// too). Every page is the one-thread page.
TEST(ParallelExport, StressManyThreadsAndExportsAtOnce) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "<tr class=\"r" + std::to_string(i % 7) + "\"><td>caf\xE9 &amp; " + std::to_string(i) + "</td></tr>\n";
    if (i % 40 == 0) text += "<!-- a comment\n over two lines -->\n";
  }
  TLineStore lines;
  Load(lines, text);
  const TSetup& setup = kSetups[0];
  const TPage serial = Export(lines, setup, {});
  std::vector<std::jthread> exports;
  std::atomic<int> threaded{0};
  std::atomic<int> wrong{0};
  for (int e = 0; e < 3; ++e) {
    exports.emplace_back([&, e] {
      for (int round = 0; round < 4; ++round) {
        const TPage page = Export(lines, setup, {static_cast<unsigned>(4 + e), 256});
        if (page.bytes != serial.bytes) ++wrong;
        if (page.threadsUsed > 1) ++threaded;
      }
    });
  }
  exports.clear();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(threaded, 12);
}

}  // namespace
}  // namespace varnel
