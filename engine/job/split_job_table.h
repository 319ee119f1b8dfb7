// The process's table of jobs: splits and watched folders share its 1000 slots.
//
// The table belongs to the front end's main thread (starts, sweeps, counts) and has no lock.
// Job threads never touch it: they only mark their own job finished, and the sweep frees it.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "core/types.h"

inline constexpr int32_t kSplitJobTableSize = 1000;

inline constexpr const char* kTextTooManySplits =
    "Cannot start any more splitting until other splitting is finished.";
inline constexpr const char* kTextTooManyWatchedFolders =
    "Cannot make any more watched folders until other watched folders are closed.";

// Slots 0 to count-1 are used, in order of registration, without gaps.
struct SplitJobTable {
  SplitJob* slots[kSplitJobTableSize];
  int32_t count;
};

// Sweeps, then appends the job. When the table is still full, shows kTextTooManySplits owned
// by owner and leaves the job out: it still runs, is not counted, and is kept aside so that a
// sweep frees it once it has finished and a front end's ending still waits for it. Returns 1
// when the job is in the table (a job already there is not added twice), else 0.
int SplitJobTableAdd(UIWindow owner, SplitJob* job);

// Sweeps; 1 when a job can still be registered, else shows kTextTooManyWatchedFolders owned by
// owner and returns 0. The instance plays no part.
int WatchedFolderCanAdd(UIModule instance, UIWindow owner);

// The sweep: frees every finished job (those left out of a full table too) and closes the
// gaps; the other jobs keep their order.
void SplitJobTableReap();

// 1 when the sweep would free a job now: one of them (those left out too) has finished.
int SplitJobTableHasFinished();

int32_t SplitJobTableCount();

// The job in slot index, or null outside 0 to count-1.
SplitJob* SplitJobTableGet(int32_t index);

// Takes the job out of the table (or out of the jobs left aside) when it is there, keeping the
// order of the others.
void SplitJobTableForget(SplitJob* job);

// Every job not yet freed: the table's, then those a full table left out. A front end that ends
// waits until this is 0, so that no job's thread outlives the program.
int32_t SplitJobAllCount();
// The job at index of that list, or null outside 0 to SplitJobAllCount()-1.
SplitJob* SplitJobAllGet(int32_t index);
