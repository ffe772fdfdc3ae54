// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that end the program and after which it removes its temporary
// files, and a scope that keeps them from the calling thread.

#include <signal.h>

#include <array>

namespace varnel {

// Those that end a process by default and that a user, a shell or a limit
// sends: HUP, INT, QUIT, PIPE, ALRM, TERM, USR1, USR2, XCPU, XFSZ, VTALRM,
// PROF, POLL.
inline constexpr std::array<int, 13> kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM,
                                                       SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU,   SIGXFSZ,
                                                       SIGVTALRM, SIGPROF, SIGPOLL};

// The ending signals as a set.
sigset_t EndingSignalSet();

// Holds the ending signals back from the calling thread for its lifetime; one
// that arrives meanwhile waits for the scope's end.
class TEndingSignalsHeld {
 public:
  TEndingSignalsHeld();
  ~TEndingSignalsHeld();
  TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
  TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace varnel
