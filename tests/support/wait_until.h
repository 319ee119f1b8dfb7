// Waiting for what another thread does. A test waits for the event it needs (a text shown, a
// flag set, a file made), never for a time: the bound here only turns a hang into a failure
// with a message, so it is long enough for any loaded machine.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kEventWaitBound{60};

// Polls happened() until it holds (true) or the bound has passed (false). serve, when given,
// runs before each look: it serves the calling thread's messages where windows live on it.
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& happened,
                                    const std::function<void()>& serve = {}) {
  const auto deadline = std::chrono::steady_clock::now() + kEventWaitBound;
  for (;;) {
    if (serve) serve();
    if (happened()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The calling thread's kernel id, for ThreadIsAsleep on another thread.
inline pid_t CurrentTid() { return gettid(); }

// True while the thread of this process is asleep in the kernel: blocked in a wait (a join, a
// condition, a read), not running or about to run. A test that must know another thread is
// inside a blocking call waits for this.
inline bool ThreadIsAsleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses and may hold blanks.
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state == 'S' || state == 'D';
}

}  // namespace testsupport
