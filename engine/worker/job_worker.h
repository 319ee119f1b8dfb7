// The worker pattern shared by the split modes: the start that launches a job's thread with its
// progress dialog, and the worker body that opens the source, logs, runs the mode's loop, closes
// everything and ends the job.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/job/split_job.h"
#include "pdflib/object/dob_object.h"
#include "platform/sys/thread.h"

// The mode's loop, given the open source document. Its non-zero result becomes the job's.
using SplitWorkerLoop = ErrorNumber (*)(DobDoc source, SplitJob* job);

// What one mode's worker does differently.
struct SplitWorkerMode {
  // Middle of the status-log lines: "start <action>:  <date>" and "done <action>:  <date>".
  const char* action;
  SplitWorkerLoop loop;
  bool honourShareSource;  // open the source for shared reading when `shareSource` > 0
  bool startLineFirst;     // write the start line before the source is opened (page range)
  bool showClosing;        // show "Closing source file" and the path before closing
  bool keepResult;         // false: `resultCode` stays 0 whatever happens (page range)
  bool endsProgram;        // set gAppIsReadyToDie and destroy the parent window (page range)
};

// Actions of the status-log lines.
inline constexpr const char* kSplitActionBookmarks = "splitting by bookmarks";
inline constexpr const char* kSplitActionControlFile = "splitting with control file";
inline constexpr const char* kSplitActionPageRange = "extracting page range";
inline constexpr const char* kSplitActionSinglePages = "splitting into pages";
inline constexpr const char* kSplitActionCoordinateFile = "splitting with coordinate file";
inline constexpr const char* kSplitActionFileSize = "splitting by file size";

// While one lives on a thread, every report made there names the source the thread splits
// ("input: <path>" after the report's own detail, ReportSetThreadSubject), unless the thread
// names a subject already (a watched folder's input in hand): an error dialog or a status log
// shared by several runs then says which file is not a PDF or is damaged, as the program's last
// line does. Its end names again what was named before it.
class SplitSourceNamedScope {
 public:
  explicit SplitSourceNamedScope(const char* inputPath);
  ~SplitSourceNamedScope();
  SplitSourceNamedScope(const SplitSourceNamedScope&) = delete;
  SplitSourceNamedScope& operator=(const SplitSourceNamedScope&) = delete;

 private:
  bool named_ = false;
};

// The worker body, run on the job's thread; the job must not be touched after it returns (its
// last act is to mark the job finished). Returns what the job's result was at the end.
ErrorNumber SplitJobRunWorker(SplitJob* job, const SplitWorkerMode& mode);

// Writes "<prefix> <action>:  M/D/YYYY hh:mm:ss.mmm\r\n" in local time to the status log.
void SplitJobWriteTimeLine(const char* prefix, const char* action);

// Makes the job's worker thread (8 MB stack) behind its gate and stores it in the job. When
// no thread can be made: reported (503), the job marked finished, 503 returned.
ErrorNumber SplitJobCreateThread(SplitJob* job, PlatformThreadProc worker);

// Launches a job whose mode fields are filled: sets `parentWindow`, `resultCode` 0, the dialog
// item ids and the counters; makes the worker thread (8 MB stack) behind its gate; unless
// gSilentMode is set, the progress dialog (template 136 of instance, owned by parent) holding
// the job; then opens the gate. When mayWait is 1 and the starts wait in this process
// (SplitJobSetStartsWait), waits for the worker and returns the job's result; otherwise returns
// 0 once the job runs, without touching the job again. The thread handle stays in the job until
// the job is freed, which waits for the thread. A thread that cannot be made is reported (503);
// the job is then marked finished, without a dialog, and 503 is returned.
ErrorNumber SplitJobLaunch(SplitJob* job, UIModule instance, UIWindow parent,
                           PlatformThreadProc worker, int mayWait);

// 1: the split starts wait for their worker (the automation server, which is always silent).
extern std::atomic<int32_t> gSplitStartsWait;
int32_t SplitJobSetStartsWait(int32_t value);  // returns value
