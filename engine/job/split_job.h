// The job record: one per split and one per watched folder.
//
// A start function fills the record and starts the job's thread; the job's dialog (main thread)
// sets `cancel` and `paused`, which the thread polls; the thread sets `finished` when it ends,
// and the next sweep of the job table frees the record (split_job_table.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/job/job_kinds.h"
#include "engine/job/watched_folder_settings.h"
#include "core/types.h"
#include "platform/sys/thread.h"

inline constexpr size_t kSplitJobTextSize = 260;  // text fields, with the terminator

// Control ids of the job dialog's lines.
inline constexpr int32_t kJobStatusItem = 1008;
inline constexpr int32_t kJobDetailItem = 1032;
inline constexpr int32_t kJobPageItem = 1027;

struct SplitJob {
  SplitJobKind kind;
  // 1 once the job's thread has ended (or a watched folder's set-up was cancelled). The
  // thread's store of 1 (SplitJobMarkFinished) is its very last access to the job: from then on
  // any sweep on the main thread may free the record.
  std::atomic<int32_t> finished;
  // Stop button or closed watcher dialog; polled by the thread. Not 0 once stopped; every
  // further Stop changes it again (SplitJobPressStop), so that the update of held fragments
  // that follows a stopped run can tell a second Stop.
  std::atomic<int32_t> cancel;
  std::atomic<int32_t> paused;  // Pause/Resume button; polled by the thread
  // 1: the program is ending; a watched folder files the input in hand, then ends.
  std::atomic<int32_t> windDown;
  std::atomic<UIWindow> dialog;  // progress or watcher dialog; null without one
  int32_t statusItem;
  int32_t detailItem;  // handed to page copying and heap purging
  int32_t pageItem;    // handed to document opening, page copying and heap purging
  UIWindow parentWindow;  // the caller's window (splits only)
  // The worker or poll thread, kept open until the record is freed: freeing waits for the
  // thread's end, so no thread outlives its job.
  PlatformThread thread;
  uint32_t threadId;
  // What the thread runs; it waits on pipes only while the job's cancel flag is clear.
  PlatformThreadProc workerProc;
  WatchedFolderSettings settings;  // a watched folder's own copy; zero in a split
  char filePattern[kSplitJobTextSize];  // what a watched folder looks for ("*.pdf", ...)
  char inputPath[kSplitJobTextSize];    // source PDF (watched folder: the file in work)
  uint32_t shareSource;                 // > 0: open for shared reading
  char secondPath[kSplitJobTextSize];   // control file or coordinate file
  char outputPath[kSplitJobTextSize];   // output folder, file or prefix, by mode
  int32_t firstPage;  // page range: 0-based first page
  int32_t pageCount;  // page range: number of pages
  int32_t pagesDone;
  int32_t currentPage;  // single pages: next 0-based page
  int32_t filesDone;
  WatchMode watchMode;
  uint32_t noSubfolder;
  uint32_t appendFlag;
  uint32_t updateMode;     // 1: navigation carried over and rewritten
  uint32_t paperSizeMode;  // coordinate-file split by paper size
  int32_t nextNumber;      // single pages: next fragment number when digits is not 0
  int32_t digits;          // single pages: minimum width of the fragment number
  int32_t pagesSinceFlush;
  int32_t lowestLevel;   // bookmarks: lowest outline level (1 = top)
  int32_t highestLevel;  // bookmarks: highest outline level
  int32_t sizeLimitKb;
  uint32_t deleteExisting;
  NamingType namingType;
  std::atomic<ErrorNumber> resultCode;  // written by the thread, read by a start that returns
  void* automationObject;               // stored, never read
  char tempFolder[kSplitJobTextSize];   // the job's private temporary folder, ending in '/'
};

// A job of kind JobKindSplit (JobKindWatch) with its own temporary folder, registered in the
// job table (with the table's warning, and left out, when the table is full). Null when the
// record cannot be allocated (nothing reported) or the temporary folder cannot be made
// (reported). Every field not named here is zero.
SplitJob* SplitJobCreate();
SplitJob* SplitJobCreateWatch();

// SplitJobCreate for a start function: when no job can be made, errorOut says why (503,
// reported here, or the temporary folder's failure, reported where it was found), so the start
// returns that number instead of 0.
SplitJob* SplitJobCreateForStart(ErrorNumber* errorOut);

// Frees the record; null is ignored. A job still in the table is taken out first, so the table
// never holds a freed record. A job with a thread is freed only once that thread has ended
// (waited for here; a finished job's thread is at its very end). The temporary folder is not
// touched here.
void SplitJobFree(SplitJob* job);

// Thread message posted to the front end's thread (SplitJobSetWakeThread) whenever a job ends,
// after the job is marked finished, so a waiting message loop sweeps at once. A thread that
// names itself gets its message queue here, so that a job ending before the thread first looks
// at its messages still leaves its message there.
inline constexpr uint32_t kSplitJobFinishedMessage = 0x8001;
void SplitJobSetWakeThread(uint32_t threadId);  // 0: nobody is woken
void SplitJobWakeFrontEnd();  // touches no job

// Stop, as the Stop button gives it: the cancel flag is set, or changed when it is set already.
void SplitJobPressStop(SplitJob* job);
// Stop again while the program waits for its jobs: only a job whose cancel flag is clear (a
// split forgets a Stop that comes before its document is open) is stopped; one that is
// stopped already is left as it is, so this is never taken for a second Stop.
void SplitJobStopIfRunning(SplitJob* job);

// Removes the job's temporary folder when it is empty. A folder that still holds something (a
// fragment that could not reach its final path) stays, as the report of that failure says.
void SplitJobRemoveTempFolder(const SplitJob* job);

// The thread's last act on its job: the empty temporary folder goes, then the job is marked
// finished; afterwards the record may be freed at any moment.
inline void SplitJobMarkFinished(SplitJob* job) {
  SplitJobRemoveTempFolder(job);
  job->finished.store(1, std::memory_order_release);
  SplitJobWakeFrontEnd();
}

// Process-wide values of the engine, zero at load.
// 1: the command-line program was given a command line; it ends once the table is empty.
extern std::atomic<int32_t> gBatchMode;
// 1: a watched folder found a "*.die" file, or a page-range extraction ended. Never reset.
extern std::atomic<int32_t> gAppIsReadyToDie;

int32_t SplitJobGetBatchMode();
int32_t SplitJobSetBatchMode(int32_t value);  // returns value
