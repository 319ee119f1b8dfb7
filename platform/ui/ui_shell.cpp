// Shell open over posix_spawnp; the child is awaited on a thread of its own so that the
// caller's thread keeps serving its windows, and a child still running after the wait is
// reaped later by that thread.
#include "platform/ui/ui_shell.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/ui_backend.h"

extern char** environ;

namespace {

struct ChildWait {
  std::atomic<bool> ended{false};
  std::atomic<int> status{0};
};

int32_t FromExit(int status) {
  if (!WIFEXITED(status)) return 31;
  const int code = WEXITSTATUS(status);
  switch (code) {
    case 0: return kUIShellSuccess;
    case 2: return 2;
    case 3: return 31;
    default: return code;
  }
}

}  // namespace

int32_t UIShellRun(const std::vector<std::string>& argv, int32_t notStartable) {
  if (argv.empty() || argv[0].empty()) return notStartable;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    return notStartable;
  }
  auto wait = std::make_shared<ChildWait>();
  std::thread([child, wait] {
    int status = 0;
    pid_t done;
    do {
      done = waitpid(child, &status, 0);
    } while (done < 0 && errno == EINTR);
    wait->status = done == child ? status : (1 << 8);
    wait->ended = true;
  }).detach();
  UICurrentBackend()->WaitServing([&] { return wait->ended.load(); }, kUIShellWaitMs);
  if (!wait->ended) return kUIShellSuccess;
  const int status = wait->status;
  // posix_spawnp reports a missing program through exit status 127 of the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return notStartable;
  return FromExit(status);
}

int32_t UIShellOpen(const std::string& target) { return UIShellRun({"xdg-open", target}, 31); }
