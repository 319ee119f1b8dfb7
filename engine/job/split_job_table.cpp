#include "engine/job/split_job_table.h"

#include <algorithm>
#include <vector>

#include "pdflib/errors/report.h"

namespace {

SplitJobTable gSplitJobTable{};
// Jobs that a full table left out; they run all the same and are freed by the sweep too.
std::vector<SplitJob*> gLeftOut;

bool IsLeftOut(const SplitJob* job) {
  return std::find(gLeftOut.begin(), gLeftOut.end(), job) != gLeftOut.end();
}

void ForgetLeftOut(const SplitJob* job) {
  const auto found = std::find(gLeftOut.begin(), gLeftOut.end(), job);
  if (found != gLeftOut.end()) gLeftOut.erase(found);
}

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
  for (size_t i = 0; i < gLeftOut.size();) {
    SplitJob* job = gLeftOut[i];
    if (job->finished.load(std::memory_order_acquire) == 0) {
      ++i;
      continue;
    }
    gLeftOut.erase(gLeftOut.begin() + static_cast<std::ptrdiff_t>(i));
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
    if (!IsLeftOut(job)) gLeftOut.push_back(job);
    return 0;
  }
  ForgetLeftOut(job);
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

int SplitJobTableHasFinished() {
  for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
    if (SplitJobAllGet(i)->finished.load(std::memory_order_acquire) != 0) return 1;
  }
  return 0;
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
  ForgetLeftOut(job);
}

int32_t SplitJobAllCount() {
  return gSplitJobTable.count + static_cast<int32_t>(gLeftOut.size());
}

SplitJob* SplitJobAllGet(int32_t index) {
  if (index < 0) return nullptr;
  if (index < gSplitJobTable.count) return gSplitJobTable.slots[index];
  const size_t aside = static_cast<size_t>(index - gSplitJobTable.count);
  return aside < gLeftOut.size() ? gLeftOut[aside] : nullptr;
}
