// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The format-neutral export engine: walks a range of lines through a scanner,
// token by token, makes each token's bytes safe through a replacement table,
// groups tokens of equal look into runs and writes everything into one output
// buffer. A derived writer decides the output's form through the hooks below.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clipboard.h"
#include "platform/colors.h"
#include "scan/scanner_base.h"
#include "text/line_source.h"

namespace varnel {
namespace fixed_runs {
struct TEntityTable;
}

// Takes a page's bytes while the export writes them, so that a caller can
// store them meanwhile: a file written as the page is made.
class TPageStream {
 public:
  virtual ~TPageStream() = default;
  // The page's bytes from `offset` on, which no longer change. The view stays
  // valid until the next Settle; bytes given again later replace them.
  virtual void Take(size_t offset, std::string_view bytes) = 0;
  // Returns once no view given to Take is read any more.
  virtual void Settle() noexcept = 0;
  // A stream that takes the page only front to back, as a pipe or a terminal
  // does: it is given every byte once, in order, and never the header last.
  virtual bool InOrder() const { return false; }
};

// A (column, line) pair, both counted from 1; the column of a stop point is exclusive.
struct TPoint {
  int X;
  int Y;
};

class TCustomExporter {
 public:
  TCustomExporter();
  virtual ~TCustomExporter();
  // Owns its buffer and is referred to by its window; copying makes no sense.
  TCustomExporter(const TCustomExporter&) = delete;
  TCustomExporter& operator=(const TCustomExporter&) = delete;

  // Exports every line whole: from (1, 1) to (2147483647, 2147483647).
  void ExportAllLines(const TLineSource* lines);
  // The export proper. An empty or invalid range ends with EAbort and leaves the
  // buffer as it was.
  void ExportLineRange(const TLineSource* lines, TPoint start, TPoint stop);
  // Exports the lines up to `lastLine` whole, whatever they hold: ExportLineRange
  // refuses a text without characters, which gives its empty lines here, and
  // no lines at all give the header and footer around nothing.
  void ExportWholeLines(const TLineSource* lines, int lastLine);

  // The buffer on the clipboard: as plain text when AsPlainText is on, else
  // under ClipboardFormatId. Any failure after the block is had is reported as
  // "Out of memory".
  void PutOnClipboard(TClipboard& clipboard);
  void PutOnClipboardAs(TClipboard& clipboard, std::uint16_t format);

  // The page; while an export runs (in its hooks), the body written so far.
  // With KeepPage off, a page given to a stream is not held: it is empty.
  size_t OutputSize() const { return base_ + used_ - headerGap_; }
  std::string_view Output() const {
    if (base_ > 0) return {};
    return std::string_view(buffer_->data() + headerGap_, used_ - headerGap_);
  }
  // The output as a shared block. The exporter never changes a block it has
  // handed out: the next export writes into a new one.
  TClipBytes SharedOutput() const { return buffer_; }

  bool AsPlainText() const { return asPlainText_; }
  void SetAsPlainText(bool value);

  const TFont& Font() const { return font_; }
  // Copies the font's settings; none resets to "Courier New", 10 points,
  // clWindowText, no style.
  void SetFont(const TFont* font);

  // Told now and then during an export how many of its lines are done; when it
  // returns false the export ends with EAbort and an empty buffer. An export on
  // another thread calls it there.
  using TProgress = std::function<bool(int linesDone, int lineCount)>;
  void SetProgress(TProgress progress) { progress_ = std::move(progress); }

  // Gives every export's page, piece by piece, to `stream` (none: to nobody)
  // while it is written; a finished page has been given whole. An export that
  // fails gives no more and settles the stream before it empties the buffer.
  void SetStream(TPageStream* stream) { stream_ = stream; }
  // Off: a page given to a stream is not held whole, only its last few MiB
  // until the stream has taken them, so that memory does not follow the page;
  // Output is then empty after the export and PageSize tells its size. Only a
  // writer whose header is known before its body (HeaderKnownFirst) does
  // without; any other keeps its page. On by default. `held` is the most
  // held at once (0: the engine's own); tests make it small.
  void SetKeepPage(bool keep, size_t held = 0) {
    keepPage_ = keep;
    heldBytes_ = held;
  }
  // The size of the last page made, held or not.
  size_t PageSize() const { return pageSize_; }

  // Threads an export may use: with more than one, a large text is cut into
  // pieces of lines exported side by side, for the same bytes. Only writers
  // with fixed mark-up use them. 1 by default.
  unsigned Threads() const { return threads_; }
  void SetThreads(unsigned threads) { threads_ = threads > 1 ? threads : 1; }
  // The threads the last export ran on.
  unsigned ThreadsUsed() const { return threadsUsed_; }
  // The text of one piece, in bytes; 0 gives the engine's own. Tests make it
  // tiny to put the pieces' seams everywhere.
  void SetPieceSize(size_t bytes) { pieceSize_ = bytes; }

  TCustomScanner* Highlighter() const { return highlighter_; }
  virtual void SetHighlighter(TCustomScanner* scanner);
  // The same, for a scanner whose own type is known to the caller: the export
  // then calls it directly rather than through TCustomScanner for every token.
  // Defined in export/fixed_runs.h, which the caller includes.
  template <class Scanner>
  void SetTypedHighlighter(Scanner& scanner);

  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  bool UseBackground() const { return useBackground_; }
  virtual void SetUseBackground(bool value) { useBackground_ = value; }
  const std::string& Title() const { return title_; }
  virtual void SetTitle(const std::string& value) { title_ = value; }
  TClipFormat ClipFormat() const { return clipFormat_; }
  const std::string& DefaultFilter() const { return defaultFilter_; }

  // The text with every byte that has a table entry replaced (and lead-byte
  // pairs passed through PairText). A UTF-8 text's characters go out as their
  // Windows-1252 bytes would, or as numeric character references.
  std::string MakeSafe(std::string_view text, TTextEncoding encoding = TTextEncoding::Windows1252) const;
  // The colour, or the fallback when the colour is clNone, converted to RGB.
  static TColor EffectiveColor(TColor color, TColor fallback);

 protected:
  virtual void CloseRun(bool backgroundChanged, bool foregroundChanged, TFontStyles stylesRemoved) = 0;
  virtual void OpenRun(bool backgroundChanged, bool foregroundChanged, TFontStyles stylesAdded) = 0;
  virtual void CloseLastRun() = 0;
  virtual void OpenFirstRun(bool backgroundDiffers, bool foregroundDiffers, TFontStyles style) = 0;
  virtual void EmitToken(std::string_view safeText) { AppendText(safeText); }
  virtual void EmitLineBreak() = 0;
  virtual TClipFormat ClipboardFormatId() const { return clipFormat_; }
  virtual std::string FooterText() = 0;
  virtual std::string FormatDescription() const { return {}; }
  virtual std::string HeaderText() = 0;
  virtual std::string PairText(unsigned char lead, unsigned char trail) const;
  // Run detection for the token about to be emitted.
  virtual void TakeTokenAttribute(TTokenAttributes* attribute);
  // The attribute of the token taken last; none before the first export.
  TTokenAttributes* TakenAttribute() const { return takenAttribute_; }
  // Empties the buffer and resets the run to the window colours.
  virtual void ClearOutput();
  // Called when an export has passed its checks, before the first line, with
  // the lines it exports (the last before the first for none).
  virtual void ExportStarting(int /*firstLine*/, int /*lastLine*/) {}
  // True when HeaderText, asked once ExportStarting has run, is already what
  // it will be after the body: the header may then go to a stream first.
  virtual bool HeaderKnownFirst() const { return false; }
  // Called before each line's first token, with the 1-based line and the last
  // line of the export; only for writers without fixed mark-up.
  virtual void LineStarting(int /*line*/, int /*lastLine*/) {}

  // The run mark-up of a writer whose runs all open with a text chosen by the
  // run's first attribute alone and all close with one text, and whose tokens
  // and line breaks go out as they are. A writer that returns one promises that
  // its hooks write exactly these texts; the engine then writes runs itself
  // instead of calling OpenFirstRun, OpenRun, CloseRun, CloseLastRun, EmitToken
  // and EmitLineBreak for every token, which gives the same bytes.
  struct TFixedMarkup {
    std::string_view runClosing;
    std::string_view lineBreak;
  };
  virtual const TFixedMarkup* FixedMarkup() const { return nullptr; }
  // The text that opens a run whose first token has `attribute` (or none), for
  // a writer with fixed mark-up. An export on several threads asks it on each
  // of them at once.
  virtual std::string RunOpening(const TTokenAttributes* attribute) const;

  void AppendText(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(OutputRoom(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void AppendLineBreak() { AppendText("\r\n"); }
  // Puts the text before everything written so far.
  void InsertAtFront(std::string_view text);

  void SetClipFormat(TClipFormat format) { clipFormat_ = format; }
  void SetDefaultFilter(std::string filter) { defaultFilter_ = std::move(filter); }
  // Replacement texts by byte value; null where the byte passes unchanged.
  void SetEntity(unsigned char byte, const char* text);

  TColor RunBackground() const { return runBackground_; }
  TColor RunForeground() const { return runForeground_; }
  TFontStyles RunStyle() const { return runStyle_; }

 private:
  // Appends the made-safe text to `out`.
  void AppendSafe(std::string& out, std::string_view text, TTextEncoding encoding) const;
  // A buffer of our own to write into: a block handed out is never changed.
  std::string& WritableBuffer();
  // Where the next `size` bytes go. During an export the string runs ahead of
  // what is written (used_), by zero bytes added a slice at a time, so that the
  // bytes are written in place without a reallocation per token.
  char* OutputRoom(size_t size) {
    if (buffer_->size() - used_ < size) ExtendOutput(size);
    return buffer_->data() + used_;
  }
  void ExtendOutput(size_t size);
  // Gives the stream the bytes written since it was last given any.
  void StreamWritten();
  // With the page not kept: once the buffer holds enough, waits until the
  // stream has taken what it was given and writes on from the buffer's start.
  void DropStreamed();
  size_t HeldBytes() const;
  // Reserves for the whole page at once, from the size of the text to export.
  void PresizeOutput(size_t expected);
  // Drops what runs ahead of the written bytes; ends the export's writing.
  void TrimOutput();

  // The lines of an export, cut at its columns.
  struct TExportRange;
  // Writes the page of a range that has passed ExportLineRange's checks.
  void WritePage(const TExportRange& range);
  template <class Scanner>
  void WriteFixedRuns(Scanner& scanner, const TFixedMarkup& markup, const TExportRange& range);
  template <class Scanner>
  class TRunWriter;
  // WriteFixedRuns on several threads; false, having written nothing, when the
  // text is too small for threads to pay or the highlighter cannot be copied.
  template <class Scanner>
  bool WriteParallelRuns(Scanner& scanner, const TFixedMarkup& markup, const TExportRange& range);
  // WriteFixedRuns with the highlighter read as a Scanner.
  template <class Scanner>
  void WriteTypedRuns(const TFixedMarkup& markup, const TExportRange& range);
  void WriteThroughHooks(const TExportRange& range);
  // The fast path for the highlighter: compiled for its own type when it was set
  // through SetTypedHighlighter, else for TCustomScanner.
  using TFixedRunWriter = void (TCustomExporter::*)(const TFixedMarkup&, const TExportRange&);
  TFixedRunWriter fixedRuns_;

  // Asks the progress callback at every kProgressLines-th line; throws EAbort
  // when it says stop.
  void ReportProgress(const TExportRange& range, int line) const;

  std::shared_ptr<std::string> buffer_;
  TProgress progress_;
  size_t used_ = 0;       // bytes of the buffer written
  size_t headerGap_ = 0;  // room left for the header in front of the body, during an export
  TPageStream* stream_ = nullptr;
  bool streaming_ = false;  // the stream is given the body as it is written
  size_t streamed_ = 0;     // bytes of the buffer given to the stream, from its start
  bool keepPage_ = true;
  size_t heldBytes_ = 0;
  bool dropping_ = false;   // the buffer holds only the page's bytes from base_ on
  size_t base_ = 0;         // where the buffer's first byte stands in the page
  size_t pageSize_ = 0;
  std::string header_;      // the header given first, while the stream may read it
  bool firstRunPending_ = false;
  TColor color_ = clWindow;
  TClipFormat clipFormat_ = CF_TEXT;
  std::string defaultFilter_;
  bool asPlainText_ = false;
  TFont font_;
  TCustomScanner* highlighter_ = nullptr;
  TColor runBackground_ = clWindow;
  TColor runForeground_ = clWindowText;
  TFontStyles runStyle_ = 0;
  std::unique_ptr<fixed_runs::TEntityTable> entities_;  // the replacement texts, by byte
  std::string title_ = "Untitled";
  bool useBackground_ = false;
  TTokenAttributes* takenAttribute_ = nullptr;
  unsigned threads_ = 1;
  unsigned threadsUsed_ = 1;
  size_t pieceSize_ = 0;
};

}  // namespace varnel
