// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page written to its file while the export makes it: a thread of its own
// writes what the export has finished, so that the system's copying runs on
// the other core, and the file is on its way to the disk before Commit's
// flush, which then has little left to wait for.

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
  explicit TPageFile(const std::string& fileName);
  ~TPageFile() override;
  TPageFile(const TPageFile&) = delete;
  TPageFile& operator=(const TPageFile&) = delete;

  void Take(std::size_t offset, std::string_view bytes) override;
  void Settle() noexcept override;

  // Makes the file exactly `page`, which the stream has been given whole (a
  // name written to as a stream takes it only now), and replaces the target.
  // A failure of any earlier write is reported here.
  void Commit(std::string_view page);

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
  bool writing_ = false;  // the thread is writing a piece it took off the queue
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;
};

}  // namespace varnel
