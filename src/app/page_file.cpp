// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_file.h"

#include <algorithm>
#include <stdexcept>

#include "platform/thread_start.h"

namespace varnel {
namespace {

// A page smaller than this is written to its file by Commit alone: a thread
// would cost more than it saves. A stream's reader waits for its bytes, so a
// stream's thread starts with the first.
constexpr std::size_t kThreadFrom = std::size_t{1} << 20;

}  // namespace

TPageFile::TPageFile(const std::string& fileName, TReplaceTarget target) : file_(fileName, target) {}

TPageFile::TPageFile(int fd, const std::string& name) : file_(fd, name) {}

TPageFile::~TPageFile() { StopThread(); }

void TPageFile::TakeAhead(std::string bytes) {
  ahead_ = std::move(bytes);
  Take(0, ahead_);
}

void TPageFile::Take(std::size_t offset, std::string_view bytes) {
  if (bytes.empty()) return;
  std::unique_lock lock(mutex_);
  // Nothing more is written after a failure: the export ends at once.
  if (failure_) std::rethrow_exception(failure_);
  if (InOrder()) {
    if (offset < given_) {
      // Given ahead already: the same bytes again.
      const std::size_t overlap = std::min(given_ - offset, bytes.size());
      if (offset + overlap > ahead_.size() || ahead_.compare(offset, overlap, bytes.substr(0, overlap)) != 0) {
        throw std::logic_error("A page's bytes were given again, changed");
      }
      bytes.remove_prefix(overlap);
      offset += overlap;
      if (bytes.empty()) return;
    }
    if (offset != given_) throw std::logic_error("A page's bytes were given out of order");
    given_ += bytes.size();
  }
  queue_.push_back(TPiece{offset, bytes});
  queuedBytes_ += bytes.size();
  if (thread_.joinable()) {
    changed_.notify_all();
  } else if (InOrder() || queuedBytes_ >= kThreadFrom) {
    thread_ = StartThread([this] {
      std::unique_lock threadLock(mutex_);
      for (;;) {
        changed_.wait(threadLock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        WriteQueued(threadLock);
      }
    });
  }
}

void TPageFile::WriteQueued(std::unique_lock<std::mutex>& lock) noexcept {
  while (!queue_.empty()) {
    const TPiece piece = queue_.front();
    queue_.pop_front();
    queuedBytes_ -= piece.bytes.size();
    if (failure_) continue;  // the file is lost already; only the views are let go
    writing_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      if (file_.Seekable()) {
        file_.WriteAt(piece.bytes, piece.offset);
      } else {
        file_.WriteNow(piece.bytes);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    if (failure) failure_ = failure;
  }
  changed_.notify_all();
}

void TPageFile::Settle() noexcept {
  std::unique_lock lock(mutex_);
  if (thread_.joinable()) {
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  } else {
    WriteQueued(lock);
  }
}

void TPageFile::StopThread() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TPageFile::Commit(std::size_t pageSize) {
  Settle();
  StopThread();
  if (failure_) std::rethrow_exception(failure_);
  // A page whose header outgrew its room was given again from the start, and
  // one whose header shrank ends before what was first written.
  if (file_.Seekable()) file_.Truncate(pageSize);
  file_.Commit();
}

}  // namespace varnel
