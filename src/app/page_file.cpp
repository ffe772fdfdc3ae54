// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_file.h"

#include "platform/thread_start.h"

namespace varnel {
namespace {

// A page smaller than this is written by Commit alone: a thread would cost
// more than it saves.
constexpr std::size_t kThreadFrom = std::size_t{1} << 20;

}  // namespace

TPageFile::TPageFile(const std::string& fileName) : file_(fileName) {}

TPageFile::~TPageFile() { StopThread(); }

void TPageFile::Take(std::size_t offset, std::string_view bytes) {
  if (!file_.Seekable() || bytes.empty()) return;
  std::unique_lock lock(mutex_);
  queue_.push_back(TPiece{offset, bytes});
  queuedBytes_ += bytes.size();
  if (thread_.joinable()) {
    changed_.notify_all();
  } else if (queuedBytes_ >= kThreadFrom) {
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
      file_.WriteAt(piece.bytes, piece.offset);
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

void TPageFile::Commit(std::string_view page) {
  if (!file_.Seekable()) {
    file_.Write(page);
    file_.Commit();
    return;
  }
  Settle();
  StopThread();
  if (failure_) std::rethrow_exception(failure_);
  // A page whose header outgrew its room was given again from the start, and
  // one whose header shrank ends before what was first written.
  file_.Truncate(page.size());
  file_.Commit();
}

}  // namespace varnel
