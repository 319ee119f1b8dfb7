#include "apps/common/end_signals.h"

#include <signal.h>
#include <unistd.h>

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

EndSignalWatch::EndSignalWatch(std::function<void()> firstSignal, std::function<int()> exitStatus)
    : EndSignalWatch(std::move(firstSignal), nullptr, std::move(exitStatus)) {}

EndSignalWatch::EndSignalWatch(std::function<void()> firstSignal,
                               std::function<void()> secondSignal,
                               std::function<int()> exitStatus)
    : firstSignal_(std::move(firstSignal)),
      secondSignal_(std::move(secondSignal)),
      exitStatus_(std::move(exitStatus)) {
  // The new thread inherits the block, so no signal reaches a thread between the two.
  BlockEndSignals();
  thread_ = std::thread([this] { Watch(); });
}

EndSignalWatch::~EndSignalWatch() {
  stopping_.store(true);
  // A signal of the watched set sent to the watch thread alone wakes its wait; the flag tells
  // it apart from one the user sent.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void EndSignalWatch::Watch() {
  const sigset_t set = EndSignals();
  int seen = 0;
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (stopping_.load()) return;
    ++seen;
    if (seen == 1) {
      firstSignal_();
    } else if (seen == 2 && secondSignal_) {
      secondSignal_();
    } else {
      _exit(exitStatus_());
    }
  }
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }
