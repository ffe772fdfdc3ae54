// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fast path on several threads, part of export/fixed_runs.h. The text is
// cut into pieces of whole lines. Threads export pieces, in order, each into a
// buffer of its own, from a guessed range state and with no run open, marking
// every line start with the state the writing had there. The calling thread
// joins the pieces to the page in order: where a piece's guess was right it
// takes the piece's bytes, mending the run mark-up at the seam; where it was
// wrong it scans the lines again from the true state until the state at a line
// start equals the piece's mark, and takes the piece's bytes from there on.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "export/fixed_runs.h"

namespace varnel {
namespace fixed_runs {

// The text of a piece, unless SetPieceSize says otherwise: small enough that
// the pieces in flight cost a few MiB at most and stay in the cache until they
// are joined, large enough that handing them over costs next to nothing.
inline constexpr size_t kPieceBytes = 64 * 1024;
// A piece asked for larger is cut at this size, so that its buffer's offsets
// fit in the marks.
inline constexpr size_t kLargestPiece = size_t{64} << 20;
// A piece ends after this many lines, which bounds its marks.
inline constexpr int kPieceLines = 4096;
// A text shorter than this many pieces (2 MiB) stays on one thread: starting
// threads would cost more than they win.
inline constexpr size_t kParallelPieces = 32;
// A piece's bytes may grow to this many times its text; past that, the rest
// of the piece is left to the joining thread.
inline constexpr size_t kPieceCap = 16;
// Pieces exported and not yet joined, beyond one per thread.
inline constexpr size_t kSpareSlots = 1;
// A worker looks whether the export stopped every this many lines.
inline constexpr int kStopCheckLines = 512;

inline constexpr std::uint32_t kNoLook = 0xFFFFFFFFu;

// Where the writing of a piece stood at one of its line starts.
struct TLineMark {
  std::intptr_t range;     // the scanner's range state
  std::uint32_t offset;    // where the line's bytes begin in the piece's buffer
  std::uint32_t openings;  // runs the piece opened before it
  std::uint32_t tokens;    // tokens the piece wrote before it
  std::uint32_t opener;    // the look that opened the run open, when openings > 0
  std::uint32_t taken;     // the look of the last token, when tokens > 0
};

// A look of a piece: of the Highlighter's attribute, so alike across threads.
struct TPieceLook {
  TTokenAttributes* attribute;
  TLookValue value;
  size_t openingSize;
};

// The lines first to last (of the export, 1-based); `serial` when they are too
// long for a piece's buffer and left to the joining thread.
struct TPieceLines {
  int first;
  int last;
  bool serial;
};

struct TPiece {
  explicit TPiece(size_t cap) : bytes(cap) {}
  TPieceBuffer bytes;
  // One per line exported, then one where the export of the piece ended: after
  // its last line, or before a line that did not fit into the buffer.
  std::vector<TLineMark> marks;
  std::vector<TPieceLook> looks;  // the looks the marks refer to
  size_t firstOpening = 0;        // where the first run's opening begins, if the piece opened one
  std::uint32_t firstOpener = kNoLook;
};

// Thrown in a worker that sees the export stopped.
struct TStopped {};

// The lines [first, last] of `lines` cut into pieces of about `pieceBytes`;
// none when fewer than two pieces could go to threads or the text is shorter
// than kParallelPieces pieces.
std::vector<TPieceLines> CutPieces(const TLineSource& lines, int first, int last, size_t pieceBytes);

// A copy of the scanner to scan on another thread, of the same type, with the
// same settings and attributes; none when its class cannot make one.
std::unique_ptr<TCustomScanner> CopyScanner(const TCustomScanner& scanner);
// The copy's attributes and the original's of the same names.
TAttributeMap AttributeMap(const TCustomScanner& copy, const TCustomScanner& original);

// Hands out pieces in order and keeps their slots: piece k is exported into
// slot k % slots, which is free again once piece k is joined.
class TPieceSchedule {
 public:
  TPieceSchedule(std::vector<TPieceLines> pieces, size_t slots, size_t cap);

  size_t Count() const { return pieces_.size(); }
  const TPieceLines& Lines(size_t index) const { return pieces_[index]; }
  TPiece& Slot(size_t index) { return *slots_[index % slots_.size()]; }
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

  // For a worker thread: the next piece, waiting while every slot holds a piece
  // not yet joined; false when none is left or the export stopped.
  bool Take(size_t& index);
  void Done(size_t index);
  // A worker's failure: stops the export; the joining thread rethrows it.
  void Fail(std::exception_ptr failure);
  // For the joining thread: waits until piece `index` is exported (true) or
  // another piece can be taken (false, with its index in `take`). Rethrows a
  // worker's failure.
  bool AwaitOrTake(size_t index, size_t& take);
  // Piece `index` is joined: its slot is free.
  void Joined(size_t index);
  void Stop();

 private:
  bool CanTake() const { return next_ < pieces_.size() && next_ < joined_ + slots_.size(); }

  std::vector<TPieceLines> pieces_;
  std::vector<std::unique_ptr<TPiece>> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> done_;
  size_t next_ = 0;
  size_t joined_ = 0;
  std::exception_ptr failure_;
  std::atomic<bool> stopped_{false};
};

// The worker threads of one export; however the export ends, they are stopped
// and joined before the pieces go.
class TPieceThreads {
 public:
  explicit TPieceThreads(TPieceSchedule& schedule) : schedule_(schedule) {}
  ~TPieceThreads();
  TPieceThreads(const TPieceThreads&) = delete;
  TPieceThreads& operator=(const TPieceThreads&) = delete;
  // A thread the system will not give is done without: the joining thread
  // exports the pieces nobody takes.
  void Start(std::function<void()> work);
  size_t Started() const { return threads_.size(); }

 private:
  TPieceSchedule& schedule_;
  std::vector<std::jthread> threads_;
};

}  // namespace fixed_runs

template <class Scanner>
bool TCustomExporter::WriteParallelRuns(Scanner& scanner, const TFixedMarkup& markup, const TExportRange& range) {
  using TWriter = TRunWriter<Scanner>;
  const size_t pieceBytes = std::min(pieceSize_ ? pieceSize_ : fixed_runs::kPieceBytes, fixed_runs::kLargestPiece);
  std::vector<fixed_runs::TPieceLines> pieces =
      fixed_runs::CutPieces(range.lines, range.startLine, range.stopLine, pieceBytes);
  if (pieces.empty()) return false;
  const auto threaded = static_cast<size_t>(
      std::count_if(pieces.begin(), pieces.end(), [](const fixed_runs::TPieceLines& piece) { return !piece.serial; }));
  const size_t threads = std::min<size_t>(threads_, threaded);

  // The calling thread scans its pieces with the Highlighter, every other
  // thread with a copy of its own.
  std::vector<std::unique_ptr<TCustomScanner>> copies;
  std::vector<std::unique_ptr<TWriter>> writers;
  writers.push_back(std::make_unique<TWriter>(*this, scanner, markup, range.encoding));
  for (size_t t = 1; t < threads; ++t) {
    std::unique_ptr<TCustomScanner> copy = fixed_runs::CopyScanner(scanner);
    if (!copy) return false;
    auto& typed = static_cast<Scanner&>(*copy);
    writers.push_back(std::make_unique<TWriter>(*this, typed, markup, range.encoding,
                                                fixed_runs::AttributeMap(*copy, scanner)));
    copies.push_back(std::move(copy));
  }

  // Every piece guesses that it starts where the export starts, which is where
  // most lines of most texts start.
  const std::intptr_t guess = scanner.RangeState();
  fixed_runs::TPieceSchedule schedule(std::move(pieces), threads + fixed_runs::kSpareSlots,
                                      fixed_runs::kPieceCap * pieceBytes);
  const auto exportPiece = [&](TWriter& writer, size_t index, bool mayStop) {
    const fixed_runs::TPieceLines& lines = schedule.Lines(index);
    fixed_runs::TPiece& piece = schedule.Slot(index);
    piece.marks.clear();
    if (lines.serial) return;
    Scanner& scanning = writer.ScannerOf();
    const auto mark = [&](size_t offset, const typename TWriter::TState& state) {
      const auto look = [](size_t entry) {
        return entry == TWriter::kNone ? fixed_runs::kNoLook : static_cast<std::uint32_t>(entry);
      };
      piece.marks.push_back({scanning.RangeState(), static_cast<std::uint32_t>(offset), state.openings,
                             state.tokens, look(state.runIndex), look(state.takenIndex)});
    };
    piece.marks.reserve(static_cast<size_t>(lines.last - lines.first) + 2);
    scanning.RestoreRange(guess);
    writer.Restart(piece.bytes);
    try {
      writer.WriteLines(range, lines.first, lines.last, [&](int line, const auto& state, size_t offset) {
        if (mayStop && (line - lines.first) % fixed_runs::kStopCheckLines == 0 && schedule.Stopped()) {
          throw fixed_runs::TStopped();
        }
        mark(offset, state);
      });
      mark(writer.Used(), writer.State());
    } catch (const fixed_runs::TPieceFull&) {
      // The marks end before the line that did not fit.
    }
    const auto& state = writer.State();
    piece.firstOpening = state.firstOpening;
    piece.firstOpener = state.firstIndex == TWriter::kNone ? fixed_runs::kNoLook
                                                           : static_cast<std::uint32_t>(state.firstIndex);
    piece.looks.clear();
    for (const auto& look : writer.Looks()) {
      piece.looks.push_back({look.attribute, look.value, look.opening.text.size()});
    }
  };

  // The joining: the page so far, written by `joiner` with the Highlighter,
  // and the range state at the next line to join.
  TWriter joiner(*this, scanner, markup, range.encoding);
  std::intptr_t rangeState = guess;
  const auto scanLine = [&](int line) {
    scanner.RestoreRange(rangeState);
    joiner.WriteLines(range, line, line, [&](int i, const auto&, size_t) { ReportProgress(range, i); });
    rangeState = scanner.RangeState();
  };
  // The piece's bytes fit on where the writing stands at mark `at`: the same
  // range state, and the same look open (or none opened by the piece yet, which
  // the seam then settles).
  const auto fits = [&](const fixed_runs::TPiece& piece, size_t at) {
    const fixed_runs::TLineMark& mark = piece.marks[at];
    if (mark.range != rangeState) return false;
    if (mark.openings == 0) return true;
    const fixed_runs::TLookValue* open = joiner.OpenLook();
    return open && *open == piece.looks[mark.opener].value;
  };
  // Appends the piece's bytes from mark `at` to its end. A run open at the seam
  // goes on into the piece's first run when their looks are equal, else it is
  // closed before it, as one thread would have written it.
  const auto append = [&](const fixed_runs::TPiece& piece, size_t at) {
    const fixed_runs::TLineMark& mark = piece.marks[at];
    const fixed_runs::TLineMark& end = piece.marks.back();
    const char* const bytes = piece.bytes.Data();
    size_t from = mark.offset;
    std::uint32_t dropped = 0;
    const fixed_runs::TLookValue* open = joiner.OpenLook();
    if (mark.openings == 0 && end.openings > 0 && open) {
      const fixed_runs::TPieceLook& first = piece.looks[piece.firstOpener];
      joiner.Append(std::string_view(bytes + from, piece.firstOpening - from));
      if (first.value == *open) {
        from = piece.firstOpening + first.openingSize;
        dropped = 1;
      } else {
        joiner.Append(markup.runClosing);
        from = piece.firstOpening;
      }
    }
    joiner.Append(std::string_view(bytes + from, end.offset - from));
    if (end.openings > mark.openings + dropped) joiner.SetOpen(piece.looks[end.opener].attribute);
    if (end.tokens > mark.tokens) joiner.SetTaken(piece.looks[end.taken].attribute);
    rangeState = end.range;
    if (streaming_) StreamWritten();
  };
  const auto join = [&](size_t index) {
    const fixed_runs::TPieceLines& lines = schedule.Lines(index);
    const fixed_runs::TPiece& piece = schedule.Slot(index);
    const size_t exported = piece.marks.empty() ? 0 : piece.marks.size() - 1;
    const auto count = static_cast<size_t>(lines.last - lines.first) + 1;
    for (size_t at = 0; at < count;) {
      const int line = lines.first + static_cast<int>(at);
      if (at < exported && fits(piece, at)) {
        for (size_t i = at; i < exported; ++i) ReportProgress(range, lines.first + static_cast<int>(i));
        append(piece, at);
        at = exported;
      } else {
        scanLine(line);
        ++at;
      }
    }
  };

  {
    fixed_runs::TPieceThreads workers(schedule);
    for (size_t t = 1; t < writers.size(); ++t) {
      workers.Start([&, t] {
        try {
          for (size_t index; schedule.Take(index);) {
            exportPiece(*writers[t], index, true);
            schedule.Done(index);
          }
        } catch (const fixed_runs::TStopped&) {
        } catch (...) {
          schedule.Fail(std::current_exception());
        }
      });
    }
    threadsUsed_ = static_cast<unsigned>(workers.Started()) + 1;
    for (size_t index = 0; index < schedule.Count(); ++index) {
      for (size_t take; !schedule.AwaitOrTake(index, take);) {
        exportPiece(*writers[0], take, false);
        schedule.Done(take);
      }
      join(index);
      schedule.Joined(index);
    }
  }
  joiner.Close();
  joiner.Finish();
  return true;
}

}  // namespace varnel
