// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ending_signals.h"

#include <pthread.h>

namespace varnel {

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

TEndingSignalsHeld::TEndingSignalsHeld() {
  const sigset_t held = EndingSignalSet();
  // The previous mask goes into saved_, so the destructor restores exactly it and signals already
  // blocked before the scope stay blocked after it.
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

TEndingSignalsHeld::~TEndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace varnel
