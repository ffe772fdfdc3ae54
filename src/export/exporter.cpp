// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exporter.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "export/fixed_runs.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/large_block.h"
#include "platform/text_encoding.h"

namespace varnel {
namespace {

constexpr int kLastPoint = 2147483647;
constexpr size_t kMinimumPresize = 4096;
// Highlighted mark-up comes out six to seven times as long as it went in, prose
// barely longer. The whole estimate is reserved but only what is written is
// ever touched; a page that outgrows it is moved once to a block twice as large.
constexpr size_t kPresizePerByte = 8;
constexpr size_t kPresizePerLine = 16;
// Lines between two progress reports: often enough to stop within a blink,
// rarely enough to cost nothing.
constexpr int kProgressLines = 2048;
// The string is lengthened ahead of the writing by slices this large, whose
// zero bytes are still in the cache when they are overwritten.
constexpr size_t kOutputSlice = 256 * 1024;
// A page not kept is held this far at most before the buffer starts again
// from its front: large enough that waiting for the stream is rare.
constexpr size_t kKeptBytes = size_t{8} << 20;

}  // namespace

TCustomExporter::TCustomExporter()
    : fixedRuns_(&TCustomExporter::WriteTypedRuns<TCustomScanner>),
      buffer_(std::make_shared<std::string>()),
      entities_(std::make_unique<fixed_runs::TEntityTable>()) {
  TCustomExporter::ClearOutput();
}

TCustomExporter::~TCustomExporter() = default;

void TCustomExporter::ExportAllLines(const TLineSource* lines) {
  ExportLineRange(lines, TPoint{1, 1}, TPoint{kLastPoint, kLastPoint});
}

void TCustomExporter::ExportLineRange(const TLineSource* lines, TPoint start, TPoint stop) {
  if (!lines || !highlighter_) throw EAbort();
  const int count = lines->LineCount();
  // A start line below 1 has no meaning; no caller passes one.
  if (count <= 0 || start.Y < 1 || start.Y > count || start.Y > stop.Y) throw EAbort();

  const int stopLine = std::clamp(stop.Y, 1, count);
  const int startLine = start.Y;
  // Columns are 1-based; long lines may exceed int, so clamp in 64 bits.
  const auto columnLimit = [&](int line) {
    return static_cast<long long>(lines->LineAt(line - 1).size()) + 1;
  };
  const long long stopColumn = std::clamp<long long>(stop.X, 1, columnLimit(stopLine));
  long long startColumn = std::clamp<long long>(start.X, 1, columnLimit(startLine));
  const TTextEncoding encoding = lines->Encoding();
  // A byte-order mark says how the text is encoded; it is not part of it.
  if (encoding == TTextEncoding::Utf8 && startLine == 1 && StartsWithByteOrderMark(lines->LineAt(0))) {
    startColumn = std::max<long long>(startColumn, static_cast<long long>(kUtf8ByteOrderMark.size()) + 1);
  }
  if (startLine == stopLine && startColumn >= stopColumn) throw EAbort();
  WritePage(TExportRange{*lines, startLine, stopLine, startColumn, stopColumn, encoding});
}

void TCustomExporter::ExportWholeLines(const TLineSource* lines, int lastLine) {
  if (!lines || !highlighter_) throw EAbort();
  lastLine = std::clamp(lastLine, 0, lines->LineCount());
  const TTextEncoding encoding = lines->Encoding();
  // A byte-order mark says how the text is encoded; it is not part of it.
  long long startColumn = 1;
  if (encoding == TTextEncoding::Utf8 && lastLine > 0 && StartsWithByteOrderMark(lines->LineAt(0))) {
    startColumn = static_cast<long long>(kUtf8ByteOrderMark.size()) + 1;
  }
  // Without lines the range ends before it starts, and every loop over its
  // lines runs no time.
  const long long stopColumn = lastLine > 0 ? static_cast<long long>(lines->LineAt(lastLine - 1).size()) + 1 : 1;
  WritePage(TExportRange{*lines, 1, lastLine, startColumn, stopColumn, encoding});
}

void TCustomExporter::WritePage(const TExportRange& range) {
  const int startLine = range.startLine;
  const int stopLine = range.stopLine;
  std::string& out = WritableBuffer();
  out.clear();
  used_ = 0;
  headerGap_ = 0;
  base_ = 0;
  pageSize_ = 0;
  // A failure past this point leaves an empty buffer rather than half a page.
  struct TEmptyUnlessDone {
    TCustomExporter& exporter;
    bool done = false;
    ~TEmptyUnlessDone() {
      exporter.streaming_ = false;
      exporter.dropping_ = false;
      if (done) return;
      if (exporter.stream_) exporter.stream_->Settle();
      exporter.buffer_->clear();
      exporter.used_ = 0;
      exporter.headerGap_ = 0;
      exporter.base_ = 0;
      exporter.pageSize_ = 0;
      exporter.header_.clear();
    }
  } guard{*this};

  highlighter_->ClearRange();
  firstRunPending_ = true;
  threadsUsed_ = 1;
  ExportStarting(startLine, stopLine);

  // The header goes first but may depend on the body: the body is written
  // behind a gap as long as the header, which is filled in afterwards. A
  // stream that takes the page in order, or one whose page is not kept, gets
  // the header first where it is known first; an in-order stream whose header
  // is not gets the page once it is whole.
  const bool inOrder = stream_ && stream_->InOrder();
  const bool headerFirst = stream_ && (inOrder || !keepPage_) && HeaderKnownFirst();
  header_ = HeaderText();
  headerGap_ = header_.size();
  size_t textSize = 0;
  for (int i = startLine; i <= stopLine; ++i) textSize += range.Line(i).size();
  size_t expected = kMinimumPresize + headerGap_ + textSize * kPresizePerByte +
                    static_cast<size_t>(std::max(stopLine - startLine + 1, 0)) * kPresizePerLine;
  if (headerFirst && !keepPage_) expected = std::min(expected, 2 * HeldBytes());
  PresizeOutput(expected);
  OutputRoom(headerGap_);
  used_ = headerGap_;
  streaming_ = stream_ != nullptr && (!inOrder || headerFirst);
  dropping_ = headerFirst && !keepPage_;
  if (headerFirst) {
    std::memcpy(out.data(), header_.data(), headerGap_);
    streamed_ = 0;
  } else {
    // The body goes to the stream as it is written; the header, at the front, last.
    streamed_ = headerGap_;
  }

  const TFixedMarkup* markup = HasLeadBytes() ? nullptr : FixedMarkup();
  if (!markup) {
    WriteThroughHooks(range);
  } else {
    (this->*fixedRuns_)(*markup, range);
  }

  const std::string header = HeaderText();
  if (headerFirst) {
    // Given already, and perhaps let go of: the writer promised it stays.
    if (header != header_) throw std::logic_error("The page's header changed after it was written");
  } else if (header.size() == headerGap_) {
    std::memcpy(out.data(), header.data(), header.size());
  } else {  // the header's length changed with the body's
    if (streaming_) stream_->Settle();  // the bytes given are about to move
    TrimOutput();
    out.replace(0, headerGap_, header);
    used_ = out.size();
    streamed_ = 0;  // everything moved: the whole page goes again
  }
  const size_t headerSize = header.size();
  headerGap_ = 0;
  AppendText(FooterText());
  TrimOutput();
  if (streaming_) {
    const bool headerGiven = headerFirst || streamed_ == 0;
    StreamWritten();
    if (!headerGiven && headerSize > 0) stream_->Take(0, std::string_view(out.data(), headerSize));
  } else if (stream_) {
    stream_->Take(0, out);  // held back for a stream that takes it in order
  }
  pageSize_ = base_ + used_;
  header_.clear();
  if (dropping_) {
    // Nothing of the page is held: the stream has it.
    stream_->Settle();
    std::string().swap(out);
    used_ = 0;
    base_ = 0;
  }
  guard.done = true;
}

void TCustomExporter::ReportProgress(const TExportRange& range, int line) const {
  if (!progress_ || (line - range.startLine) % kProgressLines != 0) return;
  if (!progress_(line - range.startLine, range.stopLine - range.startLine + 1)) throw EAbort();
}

void TCustomExporter::WriteThroughHooks(const TExportRange& range) {
  std::string safe;  // the current token, made safe; reused for every token
  for (int i = range.startLine; i <= range.stopLine; ++i) {
    ReportProgress(range, i);
    LineStarting(i, range.stopLine);
    highlighter_->StartLine(range.Line(i), i);
    while (!highlighter_->LineDone()) {
      TTokenAttributes* attribute = highlighter_->TokenAttribute();
      safe.clear();
      AppendSafe(safe, highlighter_->TokenView(), range.encoding);
      takenAttribute_ = attribute;
      TakeTokenAttribute(attribute);
      EmitToken(safe);
      highlighter_->NextToken();
    }
    EmitLineBreak();
  }
  if (!firstRunPending_) CloseLastRun();
}

std::string TCustomExporter::RunOpening(const TTokenAttributes*) const { return {}; }

void TCustomExporter::PutOnClipboard(TClipboard& clipboard) {
  PutOnClipboardAs(clipboard, asPlainText_ ? static_cast<std::uint16_t>(CF_TEXT)
                                           : static_cast<std::uint16_t>(ClipboardFormatId()));
}

void TCustomExporter::PutOnClipboardAs(TClipboard& clipboard, std::uint16_t format) {
  TClipBytes block;
  if (format == CF_TEXT) {
    // Plain text carries its length; the block is the buffer itself.
    block = buffer_;
  } else {
    try {
      auto bytes = std::make_shared<std::string>();
      bytes->reserve(buffer_->size() + 1);
      *bytes += *buffer_;
      *bytes += '\0';  // the transfer's terminating zero byte
      block = std::move(bytes);
    } catch (const std::bad_alloc&) {
      return;  // no block: the clipboard keeps what it had
    }
  }
  // The clipboard's own failure ("Cannot open clipboard") is the one to show.
  try {
    ReplaceClipboard(clipboard, format, std::move(block));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

void TCustomExporter::SetAsPlainText(bool value) {
  if (asPlainText_ == value) return;
  asPlainText_ = value;
  ClearOutput();
}

void TCustomExporter::SetFont(const TFont* font) { font_ = font ? *font : TFont{}; }

void TCustomExporter::SetHighlighter(TCustomScanner* scanner) {
  if (highlighter_ == scanner) return;
  highlighter_ = scanner;
  fixedRuns_ = &TCustomExporter::WriteTypedRuns<TCustomScanner>;
  ClearOutput();
}

std::string TCustomExporter::MakeSafe(std::string_view text, TTextEncoding encoding) const {
  std::string out;
  out.reserve(text.size());
  AppendSafe(out, text, encoding);
  return out;
}

void TCustomExporter::AppendSafe(std::string& out, std::string_view text, TTextEncoding encoding) const {
  const bool utf8 = encoding == TTextEncoding::Utf8;
  const bool pairs = !utf8 && HasLeadBytes();
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    // Copy the stretch of bytes that pass unchanged in one go.
    const char* plain = p;
    while (p < end) {
      const auto byte = static_cast<unsigned char>(*p);
      if (entities_->hasEntity[byte] || (pairs && IsLeadByte(byte)) || (utf8 && byte >= 0x80)) break;
      ++p;
    }
    out.append(plain, static_cast<size_t>(p - plain));
    if (p == end) break;

    const auto byte = static_cast<unsigned char>(*p);
    if (utf8 && byte >= 0x80) {
      const char32_t ch = fixed_runs::TakeUtf8Character(p, end);
      if (const auto held = Cp1252ByteOf(ch)) {
        if (entities_->hasEntity[*held]) {
          out += entities_->text[*held];
        } else {
          out += static_cast<char>(*held);
        }
      } else {
        std::array<char, fixed_runs::kLongestReference> reference;
        out.append(reference.data(), fixed_runs::PutCharacterReference(reference.data(), ch));
      }
    } else if (entities_->hasEntity[byte]) {
      out += entities_->text[byte];
      ++p;
    } else if (p + 1 < end) {  // a lead byte with its trail byte
      out += PairText(byte, static_cast<unsigned char>(p[1]));
      p += 2;
    } else {  // a lead byte that ends the token stands alone
      out += static_cast<char>(byte);
      ++p;
    }
  }
}

TColor TCustomExporter::EffectiveColor(TColor color, TColor fallback) {
  return ColorToRGB(color == clNone ? fallback : color);
}

std::string TCustomExporter::PairText(unsigned char lead, unsigned char trail) const {
  return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

void TCustomExporter::TakeTokenAttribute(TTokenAttributes* attribute) {
  // A scanner of the contract gives every token an attribute; a token without
  // one is treated as plain text rather than read through a null reference.
  const TColor background = EffectiveColor(attribute ? attribute->Background() : clNone, color_);
  const TColor foreground = EffectiveColor(attribute ? attribute->Foreground() : clNone, font_.Color);
  const TFontStyles style = attribute ? attribute->Style() : TFontStyles{0};

  if (firstRunPending_) {
    firstRunPending_ = false;
    runBackground_ = background;
    runForeground_ = foreground;
    runStyle_ = style;
    OpenFirstRun(useBackground_ && runBackground_ != color_, font_.Color != runForeground_, style);
    return;
  }
  const bool backgroundChanged = useBackground_ && background != runBackground_;
  const bool foregroundChanged = foreground != runForeground_;
  if (!backgroundChanged && !foregroundChanged && style == runStyle_) return;

  const TFontStyles previous = runStyle_;
  CloseRun(backgroundChanged, foregroundChanged, static_cast<TFontStyles>(previous & ~style));
  runBackground_ = background;
  runForeground_ = foreground;
  runStyle_ = style;
  OpenRun(backgroundChanged, foregroundChanged, static_cast<TFontStyles>(style & ~previous));
}

void TCustomExporter::ClearOutput() {
  if (buffer_.use_count() > 1) {
    buffer_ = std::make_shared<std::string>();
  } else {
    buffer_->clear();
  }
  used_ = 0;
  headerGap_ = 0;
  runStyle_ = 0;
  runBackground_ = clWindow;
  runForeground_ = clWindowText;
}

void TCustomExporter::InsertAtFront(std::string_view text) {
  if (text.empty()) return;
  // The front has gone to the stream; a writer that inserts there keeps its
  // header back (HeaderKnownFirst false), which keeps the page.
  if (base_ > 0) throw std::logic_error("Text inserted before a page's bytes already given");
  if (streaming_) stream_->Settle();  // the bytes given are about to move
  TrimOutput();
  buffer_->insert(headerGap_, text);
  used_ = buffer_->size();
  streamed_ = std::min(streamed_, headerGap_);  // what was given has moved
}

void TCustomExporter::PresizeOutput(size_t expected) {
  std::string& out = *buffer_;
  if (expected <= out.capacity()) return;
  std::string block;
  try {
    block.reserve(LargeBlockRequest(expected + 1) - 1);
  } catch (const std::bad_alloc&) {
    return;  // only an estimate: the page grows as it is written
  }
  AdviseLargeBlock(block.data(), block.capacity());
  block.append(out, 0, used_);
  out.swap(block);
}

void TCustomExporter::ExtendOutput(size_t size) {
  if (dropping_) DropStreamed();
  std::string& out = *buffer_;
  const size_t needed = used_ + size;
  if (needed > out.capacity()) {
    // The stream must be done with the old block before it goes.
    if (streaming_) stream_->Settle();
    // Only the written bytes move to the new block.
    std::string block;
    block.reserve(LargeBlockRequest(std::max(needed, 2 * out.capacity()) + 1) - 1);
    AdviseLargeBlock(block.data(), block.capacity());
    block.append(out, 0, used_);
    out.swap(block);
  }
  out.resize(std::min(out.capacity(), std::max(needed, used_ + kOutputSlice)));
  if (streaming_) StreamWritten();
}

void TCustomExporter::StreamWritten() {
  if (used_ <= streamed_) return;
  stream_->Take(base_ + streamed_, std::string_view(buffer_->data() + streamed_, used_ - streamed_));
  streamed_ = used_;
}

size_t TCustomExporter::HeldBytes() const { return heldBytes_ > 0 ? heldBytes_ : kKeptBytes; }

void TCustomExporter::DropStreamed() {
  StreamWritten();
  if (used_ < HeldBytes()) return;
  stream_->Settle();
  base_ += used_;
  used_ = 0;
  streamed_ = 0;
}

void TCustomExporter::TrimOutput() { buffer_->resize(used_); }

void TCustomExporter::SetEntity(unsigned char byte, const char* text) { entities_->Set(byte, text); }

std::string& TCustomExporter::WritableBuffer() {
  if (buffer_.use_count() > 1) {
    buffer_ = std::make_shared<std::string>();
    used_ = 0;
  }
  return *buffer_;
}

}  // namespace varnel
