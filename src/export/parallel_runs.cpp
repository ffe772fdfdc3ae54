// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/parallel_runs.h"

#include <cstring>
#include <typeinfo>

#include "platform/errors.h"
#include "platform/large_block.h"
#include "platform/thread_start.h"

namespace varnel::fixed_runs {
namespace {

// A piece's buffer starts this large, and may always grow this far beyond its
// cap, so that tiny pieces still take a few lines.
constexpr size_t kPieceBufferStart = 4096;

}  // namespace

// Grows the buffer so that `size` more bytes fit after `used`, and throws TPieceFull past cap_ +
// 4096. With cap_ 1 MiB and an empty buffer, even 100 bytes ask for max(100, 0, 512 KiB, 4096) =
// 512 KiB, which is then rounded by LargeBlockRequest.
void TPieceBuffer::Extend(size_t size) {
  const size_t needed = used + size;
  if (needed <= size_) return;
  if (needed > cap_ + kPieceBufferStart) throw TPieceFull();
  // Half the cap at once: most pieces fit, and one block is had in huge pages.
  const size_t grown =
      LargeBlockRequest(std::min(cap_ + kPieceBufferStart, std::max({needed, 2 * size_, cap_ / 2, kPieceBufferStart})));
  std::unique_ptr<char[]> bytes(new char[grown]);
  AdviseLargeBlock(bytes.get(), grown);
  // Only the bytes in use are copied into the new block.
  if (used > 0) std::memcpy(bytes.get(), bytes_.get(), used);
  bytes_ = std::move(bytes);
  size_ = grown;
}

// Lines are numbered from 1, so line i is LineAt(i - 1). With pieceBytes 100 and lines of 30, 30,
// 250 and 30 bytes, the pieces are [1,2], [3,3] (serial, since 250 > 200) and [4,4].
std::vector<TPieceLines> CutPieces(const TLineSource& lines, int first, int last, size_t pieceBytes) {
  std::vector<TPieceLines> pieces;
  size_t total = 0;
  size_t threaded = 0;
  int start = first;
  size_t bytes = 0;
  const auto cut = [&](int end) {
    // Only a line longer than a piece makes a piece this long.
    const bool serial = bytes > 2 * pieceBytes;
    pieces.push_back({start, end, serial});
    if (!serial) ++threaded;
    start = end + 1;
    bytes = 0;
  };
  for (int i = first; i <= last; ++i) {
    const size_t size = lines.LineAt(i - 1).size();
    total += size;
    // A long line is a piece of its own, so that the lines before it still go
    // to a thread.
    if (size >= pieceBytes && i > start) cut(i - 1);
    bytes += size;
    if (bytes >= pieceBytes || i - start + 1 >= kPieceLines || i == last) cut(i);
  }
  // An empty result means the lines are not split: fewer than two pieces could go to threads, or
  // the text is too small.
  if (threaded < 2 || total < kParallelPieces * pieceBytes) pieces.clear();
  return pieces;
}

// Returns null unless Create makes an object of the same dynamic type whose attributes, after
// CopyFrom, match the original's in count and name, index by index. AttributeMap depends on that
// match.
std::unique_ptr<TCustomScanner> CopyScanner(const TCustomScanner& scanner) {
  const TScannerClass& kind = scanner.ClassType();
  if (!kind.Create) return nullptr;
  std::unique_ptr<TCustomScanner> copy = kind.Create();
  if (!copy) return nullptr;
  const TCustomScanner& made = *copy;
  if (typeid(made) != typeid(scanner)) return nullptr;
  copy->CopyFrom(&scanner);
  if (copy->AttributeCount() != scanner.AttributeCount()) return nullptr;
  for (int i = 0; i < copy->AttributeCount(); ++i) {
    if (copy->AttributeAt(i)->Name() != scanner.AttributeAt(i)->Name()) return nullptr;
  }
  return copy;
}

TAttributeMap AttributeMap(const TCustomScanner& copy, const TCustomScanner& original) {
  TAttributeMap map;
  // Pairs each copy attribute with the original's at the same index, relying on the order that
  // CopyScanner checked.
  for (int i = 0; i < copy.AttributeCount(); ++i) map.emplace_back(copy.AttributeAt(i), original.AttributeAt(i));
  return map;
}

TPieceSchedule::TPieceSchedule(std::vector<TPieceLines> pieces, size_t slots, size_t cap)
    : pieces_(std::move(pieces)), done_(pieces_.size(), 0) {
  // One piece buffer per slot, but never more buffers than pieces.
  for (size_t k = 0; k < std::min(slots, pieces_.size()); ++k) slots_.push_back(std::make_unique<TPiece>(cap));
}

// Blocks until a piece may be taken, and returns false once stopped or when no pieces are left.
bool TPieceSchedule::Take(size_t& index) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (Stopped() || next_ >= pieces_.size()) return false;
    if (CanTake()) {
      index = next_++;
      return true;
    }
    changed_.wait(lock);
  }
}

void TPieceSchedule::Done(size_t index) {
  {
    const std::lock_guard lock(mutex_);
    done_[index] = 1;
  }
  // The notification follows the lock's release and wakes any AwaitOrTake waiting on this piece.
  changed_.notify_all();
}

void TPieceSchedule::Fail(std::exception_ptr failure) {
  {
    const std::lock_guard lock(mutex_);
    // Only the first failure is kept; AwaitOrTake rethrows it.
    if (!failure_) failure_ = std::move(failure);
    stopped_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
}

// Returns true once piece `index` is done, or false with `take` set to a piece the caller should
// run itself. A stored failure is rethrown first.
bool TPieceSchedule::AwaitOrTake(size_t index, size_t& take) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (done_[index]) return true;
    if (CanTake()) {
      take = next_++;
      return false;
    }
    changed_.wait(lock);
  }
}

void TPieceSchedule::Joined(size_t index) {
  {
    const std::lock_guard lock(mutex_);
    // Records that pieces 0 to `index` are joined, as a count.
    joined_ = index + 1;
  }
  changed_.notify_all();
}

void TPieceSchedule::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
}

TPieceThreads::~TPieceThreads() {
  // Stopping first wakes workers waiting in Take so that they return false, which lets the joins
  // in clear() finish.
  schedule_.Stop();
  threads_.clear();  // joins them
}

void TPieceThreads::Start(std::function<void()> work) {
  try {
    // A thread that fails to start is dropped; AwaitOrTake lets the caller take the pieces it
    // would have run.
    threads_.push_back(StartThread(std::move(work)));
  } catch (const Exception&) {
  }
}

}  // namespace varnel::fixed_runs
