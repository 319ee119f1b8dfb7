#include "apps/common/end_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int ExitStatusOf(ErrorNumber number) {
  if (number == 0) return 0;
  const int low = static_cast<int>(number & 0xFF);
  return low != 0 ? low : 255;
}

void BlockEndSignals() {
  const sigset_t set = EndSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchEndSignals(std::function<void()> firstSignal, std::function<int()> exitStatus) {
  BlockEndSignals();
  std::thread([firstSignal = std::move(firstSignal), exitStatus = std::move(exitStatus)] {
    const sigset_t set = EndSignals();
    bool seen = false;
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (seen) _exit(exitStatus());
      seen = true;
      firstSignal();
    }
  }).detach();
}
