#include "engine/job/split_job_table.h"

#include "pdflib/errors/report.h"

namespace {

SplitJobTable gSplitJobTable{};

bool InTable(const SplitJob* job) {
  for (int32_t i = 0; i < gSplitJobTable.count; ++i) {
    if (gSplitJobTable.slots[i] == job) return true;
  }
  return false;
}

void RemoveSlot(int32_t index) {
  for (int32_t i = index; i + 1 < gSplitJobTable.count; ++i) {
    gSplitJobTable.slots[i] = gSplitJobTable.slots[i + 1];
  }
  --gSplitJobTable.count;
  gSplitJobTable.slots[gSplitJobTable.count] = nullptr;
}

// One pass over the table; returns whether it freed anything. A job that moves down into a
// freed slot is looked at by the next pass.
bool SweepPass() {
  bool removed = false;
  for (int32_t i = 0; i < gSplitJobTable.count; ++i) {
    SplitJob* job = gSplitJobTable.slots[i];
    // Acquire pairs with the thread's release in SplitJobMarkFinished: everything the thread
    // wrote is visible, and the thread no longer touches the record.
    if (job->finished.load(std::memory_order_acquire) == 0) continue;
    RemoveSlot(i);
    SplitJobFree(job);
    removed = true;
  }
  return removed;
}

}  // namespace

int SplitJobTableAdd(UIWindow owner, SplitJob* job) {
  SplitJobTableReap();
  if (job == nullptr) return 0;
  if (InTable(job)) return 1;
  if (gSplitJobTable.count >= kSplitJobTableSize) {
    ShowWarning(kTextTooManySplits, owner);
    return 0;
  }
  gSplitJobTable.slots[gSplitJobTable.count++] = job;
  return 1;
}

int WatchedFolderCanAdd(UIModule, UIWindow owner) {
  SplitJobTableReap();
  if (gSplitJobTable.count < kSplitJobTableSize) return 1;
  ShowWarning(kTextTooManyWatchedFolders, owner);
  return 0;
}

void SplitJobTableReap() {
  while (SweepPass()) {
  }
}

int32_t SplitJobTableCount() { return gSplitJobTable.count; }

SplitJob* SplitJobTableGet(int32_t index) {
  if (index < 0 || index >= gSplitJobTable.count) return nullptr;
  return gSplitJobTable.slots[index];
}

void SplitJobTableForget(SplitJob* job) {
  for (int32_t i = 0; i < gSplitJobTable.count; ++i) {
    if (gSplitJobTable.slots[i] == job) {
      RemoveSlot(i);
      return;
    }
  }
}
