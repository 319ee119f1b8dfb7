// The watch that takes SIGINT and SIGTERM, each case in a child process of its own: the signals
// go to the whole process, and the child has no thread but the watch's to take them.
#include "apps/common/end_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "tests/support/wait_until.h"

namespace end_signals_test {

// body's result as the child's exit status; -1 when the child never ended.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (testsupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

bool WaitFor(const std::atomic<int>& count, int wanted) {
  return testsupport::WaitUntil([&] { return count.load() >= wanted; });
}

int ThreadCount() {
  int threads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++threads;
  }
  return threads;
}

// A signal that comes after the program blocked both (the first thing its main does) but before
// its watch exists is taken once the watch runs, as one that comes later is; also SIGINT that a
// script's "prog &" left ignored.
TEST(EndSignalWatch, TakesASignalThatCameBeforeItExisted) {
  struct Case {
    int signal;
    bool inheritedIgnored;
  };
  for (const Case& row : {Case{SIGINT, true}, Case{SIGINT, false}, Case{SIGTERM, false}}) {
    SCOPED_TRACE(row.signal);
    EXPECT_EQ(InChild([&] {
                if (row.inheritedIgnored) signal(row.signal, SIG_IGN);
                BlockEndSignals();
                kill(getpid(), row.signal);
                std::atomic<int> taken{0};
                EndSignalWatch watch([&] { ++taken; }, [] { return 3; });
                if (!WaitFor(taken, 1)) return 1;
                return taken.load() == 1 ? 0 : 2;
              }),
              0);
  }
}

TEST(EndSignalWatch, ASecondSignalEndsTheProcessWithItsStatus) {
  EXPECT_EQ(InChild([] {
              BlockEndSignals();
              std::atomic<int> taken{0};
              EndSignalWatch watch([&] { ++taken; }, [] { return 104; });
              kill(getpid(), SIGTERM);
              if (!WaitFor(taken, 1)) return 1;
              kill(getpid(), SIGINT);
              // Only the second signal ends this child; should it not, the child never ends.
              for (;;) pause();
            }),
            104);
}

// With a second callback, the second signal runs it (a second Stop) and only the third ends
// the process; exitStatus runs on the way out, after the second callback.
TEST(EndSignalWatch, WithASecondCallbackOnlyTheThirdSignalEndsTheProcess) {
  EXPECT_EQ(InChild([] {
              BlockEndSignals();
              std::atomic<int> first{0};
              std::atomic<int> second{0};
              EndSignalWatch watch([&] { ++first; }, [&] { ++second; },
                                   [&] { return first.load() == 1 && second.load() == 1 ? 42 : 7; });
              kill(getpid(), SIGINT);
              if (!WaitFor(first, 1)) return 1;
              kill(getpid(), SIGTERM);
              if (!WaitFor(second, 1)) return 2;
              kill(getpid(), SIGINT);
              for (;;) pause();
            }),
            42);
}

// Once the watch is gone its thread is too, so nothing it calls can run while the program's
// globals are destroyed; a signal that comes then stays blocked and does nothing.
TEST(EndSignalWatch, EndsItsThreadAndActsOnNoSignalAfterwards) {
  EXPECT_EQ(InChild([] {
              BlockEndSignals();
              const int before = ThreadCount();
              {
                EndSignalWatch watch([] { _exit(5); }, [] { return 6; });
                if (ThreadCount() != before + 1) return 1;
              }
              // A joined thread leaves the process's task list a moment after the join.
              if (!testsupport::WaitUntil([&] { return ThreadCount() == before; })) return 2;
              // With the signal blocked everywhere, it is pending once kill returns.
              kill(getpid(), SIGINT);
              sigset_t pending;
              sigpending(&pending);
              return sigismember(&pending, SIGINT) == 1 ? 0 : 3;
            }),
            0);
}

}  // namespace end_signals_test
