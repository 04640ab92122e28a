#pragma once
// For the stand-alone fake peers: run until SIGTERM or SIGINT. Call BlockStopSignals on the main
// thread before any other thread starts (they inherit the mask), then WaitForStopSignal.
#include <signal.h>

namespace testing_support {

inline sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

inline void WaitForStopSignal(const sigset_t& signals) {
  int signal = 0;
  sigwait(&signals, &signal);
}

}  // namespace testing_support
