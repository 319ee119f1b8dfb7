/*
 * Keeps every modal run of the process in one table under one lock. A UIModalRun registers its
 * owner and dialog for its lifetime, unless runs were already ended. UIIsWindowBlocked scans that
 * table. UIEndModalRuns marks runs ended, cancels each registered dialog that is still open, then
 * has the back end end the rest.
 */
#include "platform/ui/ui_modal.h"

#include <map>
#include <mutex>

#include "platform/ui/ui_backend.h"

namespace {

struct Run {
  UIWindow owner = nullptr;
  UIWindow dialog = nullptr;  // null for a box or a chooser
};

std::mutex gLock;
std::map<uint64_t, Run> gRuns;
uint64_t gNextId = 1;
// Set by UIEndModalRuns and cleared only by UIAllowModalRuns; a run made while it is set keeps id_
// 0 and never enters gRuns.
bool gEnded = false;

}  // namespace

UIModalRun::UIModalRun(UIWindow owner, UIWindow dialog) {
  std::lock_guard<std::mutex> lock(gLock);
  ended_ = gEnded;
  if (ended_) return;
  id_ = gNextId++;
  gRuns[id_] = Run{owner, dialog};
}

UIModalRun::~UIModalRun() {
  if (id_ == 0) return;
  std::lock_guard<std::mutex> lock(gLock);
  gRuns.erase(id_);
}

int32_t UIModalRunCount() {
  std::lock_guard<std::mutex> lock(gLock);
  return static_cast<int32_t>(gRuns.size());
}

int UIIsWindowBlocked(UIWindow window) {
  if (window == nullptr) return 0;
  std::lock_guard<std::mutex> lock(gLock);
  for (const auto& [id, run] : gRuns) {
    // A run never blocks its own dialog, and one ownerless run blocks every other window.
    if (run.dialog == window) continue;
    if (run.owner == nullptr || run.owner == window) return 1;
  }
  return 0;
}

void UIEndModalRuns() {
  {
    // Ended under the lock: a run's entry goes before its dialog's record, so every dialog
    // found here is still alive.
    std::lock_guard<std::mutex> lock(gLock);
    gEnded = true;
    for (const auto& [id, run] : gRuns) {
      if (run.dialog != nullptr && UIIsDialogEnded(run.dialog) == 0) {
        UIEndDialog(run.dialog, kUIIdCancel);
      }
    }
  }
  UICurrentBackend()->EndModalRuns();
}

int UIModalRunsEnded() {
  std::lock_guard<std::mutex> lock(gLock);
  return gEnded ? 1 : 0;
}

void UIAllowModalRuns() {
  std::lock_guard<std::mutex> lock(gLock);
  gEnded = false;
}
