// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page written to its file while the export makes it: a thread of its own
// writes what the export has finished, so that the system's copying runs on
// the other core, and the file is on its way to the disk before Commit's
// flush, which then has little left to wait for. A stream (standard output, a
// FIFO, a terminal) is written the same way, front to back, so that its
// reader has the page as it is made.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "export/exporter.h"
#include "text/file_io.h"

namespace varnel {

class TPageFile final : public TPageStream {
 public:
  // Fails as TFileReplacer does.
  explicit TPageFile(const std::string& fileName, TReplaceTarget target = TReplaceTarget::AnyFile);
  // A descriptor the program was given, as a stream called `name` in messages.
  TPageFile(int fd, const std::string& name);
  ~TPageFile() override;
  TPageFile(const TPageFile&) = delete;
  TPageFile& operator=(const TPageFile&) = delete;

  // A failure of an earlier write is thrown here, which ends the export; so is
  // EReaderGone once a stream's reader has gone.
  void Take(std::size_t offset, std::string_view bytes) override;
  void Settle() noexcept override;
  bool InOrder() const override { return !file_.Seekable(); }

  // For a stream: the page's first bytes, known before the export starts,
  // written at once. The export gives them again, which then changes nothing.
  void TakeAhead(std::string bytes);

  // Makes the file the `pageSize` bytes it has been given and replaces the
  // target, or flushes the stream. A failure of any earlier write is reported
  // here.
  void Commit(std::size_t pageSize);

 private:
  struct TPiece {
    std::size_t offset;
    std::string_view bytes;
  };
  void WriteQueued(std::unique_lock<std::mutex>& lock) noexcept;
  void StopThread() noexcept;

  TFileReplacer file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TPiece> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t given_ = 0;  // a stream's bytes given so far, front to back
  std::string ahead_;      // what TakeAhead was given
  bool writing_ = false;   // the thread is writing a piece it took off the queue
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;
};

}  // namespace varnel
