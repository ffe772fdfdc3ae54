// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/thread_start.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/ending_signals.h"
#include "platform/errors.h"

namespace varnel {
namespace {

std::atomic<long> gStartsLeft{-1};

// True when the seam says this start is to fail.
bool StartRefused() {
  long left = gStartsLeft.load();
  while (left >= 0) {
    if (left == 0) return true;
    if (gStartsLeft.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}

}  // namespace

void FailThreadStart(int error) { throw Exception(std::string("Cannot start a thread. ") + std::strerror(error)); }

std::jthread StartThread(std::function<void()> work) {
  if (StartRefused()) FailThreadStart(EAGAIN);
  // The new thread takes the mask of the one that starts it.
  const TEndingSignalsHeld held;
  try {
    return std::jthread(std::move(work));
  } catch (const std::system_error& error) {
    FailThreadStart(error.code().value());
  }
}

void FailThreadStartsAfter(long starts) { gStartsLeft = starts < 0 ? -1 : starts; }

}  // namespace varnel
