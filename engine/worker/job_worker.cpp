#include "engine/worker/job_worker.h"

#include <cstdio>
#include <optional>

#include "engine/worker/job_progress.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"
#include "platform/sys/clock.h"
#include "platform/ui/ui_queue.h"

std::atomic<int32_t> gSplitStartsWait{0};

int32_t SplitJobSetStartsWait(int32_t value) {
  gSplitStartsWait.store(value);
  return value;
}

void SplitJobWriteTimeLine(const char* prefix, const char* action) {
  int32_t milliseconds = 0;
  const struct tm now = PlatformLocalTimeMs(&milliseconds);
  char line[200];
  std::snprintf(line, sizeof line, "%s %s:  %ld/%ld/%ld %.2ld:%.2ld:%.2ld.%.3ld\r\n", prefix,
                action, static_cast<long>(now.tm_mon + 1), static_cast<long>(now.tm_mday),
                static_cast<long>(now.tm_year + 1900), static_cast<long>(now.tm_hour),
                static_cast<long>(now.tm_min), static_cast<long>(now.tm_sec),
                static_cast<long>(milliseconds));
  WriteStatusLog(line);
}

SplitSourceNamedScope::SplitSourceNamedScope(const char* inputPath) {
  if (inputPath == nullptr || inputPath[0] == '\0') return;
  if (!ReportTakeThreadContext().subjectPath.empty()) return;
  ReportSetThreadSubject(kTextInputLabel, inputPath);
  named_ = true;
}

SplitSourceNamedScope::~SplitSourceNamedScope() {
  if (named_) ReportSetThreadSubject(nullptr, nullptr);
}

namespace {

// The source is open as far as these say; the worker closes what is open on every path.
struct WorkerSource {
  PFPath path = nullptr;
  PFFile file = nullptr;
  SBStream stream = nullptr;  // owns file once it exists
  DobDoc document = nullptr;
};

// Steps up to the mode's loop. Returns the first failure (0 when the loop ran).
ErrorNumber OpenAndRun(SplitJob* job, const SplitWorkerMode& mode, WorkerSource* source) {
  JobProgressShowStatus(job, "Opening source file");
  JobProgressShowText(job, kJobItemSource, job->inputPath);
  source->path = PFCreatePath(job->inputPath, 0, SRC_LINE_FILE);
  if (source->path == nullptr) return kErrNoMemSmall;
  const uint32_t flags = mode.honourShareSource && job->shareSource > 0 ? kPFReadShared : kPFRead;
  // Every failure of the source names it with the system's reason.
  ErrorNumber error =
      PFOpenFileNamed(source->path, &source->file, flags, 0, kTextInputLabel, job->inputPath);
  if (error != 0) {
    source->file = nullptr;
    return error;
  }
  if (!mode.startLineFirst) SplitJobWriteTimeLine("start", mode.action);
  error = SBOpenStream(source->file, &source->stream);
  if (error != 0) {
    source->stream = nullptr;
    return error;
  }
  // A Stop pressed before the document is opened is forgotten.
  job->cancel.store(0);
  const OPSourceNameScope named(job->inputPath);
  error = DobDocOpen(source->stream, &source->document, job->dialog.load(), job->pageItem,
                     &job->cancel);
  if (error != 0) {
    source->document = nullptr;
    return error;
  }
  JobProgressShowText(job, kJobItemPageProgress, " ");
  error = mode.loop != nullptr ? mode.loop(source->document, job) : 0;
  if (mode.showClosing) {
    JobProgressShowStatus(job, "Closing source file");
    JobProgressShowText(job, kJobItemSource, job->inputPath);
  }
  return error;
}

}  // namespace

ErrorNumber SplitJobRunWorker(SplitJob* job, const SplitWorkerMode& mode) {
  // Everything the ending needs is read now: once the job is marked finished any sweep may
  // free it.
  const UIWindow parent = job->parentWindow;
  ErrorNumber lastFailure = 0;
  auto keep = [&](ErrorNumber error) {
    if (error == 0) return;
    lastFailure = error;
    if (mode.keepResult) job->resultCode.store(error);
  };

  ReportedNumbersReset();
  const SplitSourceNamedScope named(job->inputPath);
  // Reports the run repeats are counted; how many were left out is told before the done line.
  std::optional<ReportRepeatScope> repeats;
  repeats.emplace();
  if (mode.startLineFirst) SplitJobWriteTimeLine("start", mode.action);
  WorkerSource source;
  keep(OpenAndRun(job, mode, &source));
  if (source.document != nullptr) keep(DobDocClose(source.document, 0));
  if (source.stream != nullptr) {
    SBCloseStream(source.stream);
  } else if (source.file != nullptr) {
    PFCloseFile(source.file);
  }
  if (source.path != nullptr) PFDestroyPath(source.path);
  // A failure that travelled up without a report (a warning, a parser signal) still reaches
  // the status log and the first error code before the done line.
  REPORT_IF_UNREPORTED(lastFailure);
  repeats.reset();
  SplitJobWriteTimeLine("done", mode.action);

  const ErrorNumber result = job->resultCode.load();
  if (UIWindow dialog = job->dialog.load()) {
    // Sent, not posted: the dialog answers before it goes, so it never outlives the job.
    UISendMessage(dialog, kUIMsgUser, 0, 0);
    job->dialog.store(nullptr);
  }
  if (mode.endsProgram) {
    gAppIsReadyToDie.store(1);
    // The parent belongs to the front end's thread, which is asked to destroy it.
    if (parent != nullptr) UIDestroyWindowFromAnyThread(parent);
  }
  SplitJobMarkFinished(job);
  return result;
}

namespace {

// Every worker's file waits (a pipe's writer or reader) end when its job is stopped.
uint32_t RunWorkerStoppable(void* argument) {
  auto* job = static_cast<SplitJob*>(argument);
  const PFStopScope stops(&job->cancel);
  return job->workerProc(job);
}

}  // namespace

ErrorNumber SplitJobCreateThread(SplitJob* job, PlatformThreadProc worker) {
  uint32_t threadId = 0;
  job->workerProc = worker;
  PlatformThread thread = PlatformThreadCreateSuspended(&RunWorkerStoppable, job,
                                                        kPlatformWorkerStackBytes, &threadId);
  if (thread == nullptr) {
    ReportError(kErrNoMem, SRC_LINE_FILE);
    SplitJobMarkFinished(job);
    return kErrNoMem;
  }
  job->thread = thread;
  job->threadId = threadId;
  return 0;
}

ErrorNumber SplitJobLaunch(SplitJob* job, UIModule instance, UIWindow parent,
                           PlatformThreadProc worker, int mayWait) {
  job->parentWindow = parent;
  job->resultCode.store(0);
  job->statusItem = kJobItemStatus;
  job->detailItem = kJobItemDetail;
  job->pageItem = kJobItemPageProgress;
  job->filesDone = 0;
  job->pagesDone = 0;

  const ErrorNumber err = SplitJobCreateThread(job, worker);
  if (err != 0) return err;
  PlatformThread thread = job->thread;

  UIWindow dialog = nullptr;
  if (gSilentMode.load() == 0) {
    dialog = UICreateDialogParam(instance, kJobProgressTemplate, parent, JobProgressDialogProc, 0);
    if (dialog != nullptr) UISetWindowUserData(dialog, reinterpret_cast<intptr_t>(job));
  }
  job->dialog.store(dialog);
  PlatformThreadResume(thread);

  if (mayWait != 0 && gSplitStartsWait.load() != 0) {
    // A dialog of this thread must still get the worker's last message while we wait.
    if (dialog != nullptr) {
      while (PlatformThreadWait(thread, 20) == 0) UIWaitMessage(0);
    } else {
      PlatformThreadWait(thread, kPlatformWaitForever);
    }
    return job->resultCode.load();
  }
  // The job is not touched again: it runs on, and its result is not ours to read. Its thread's
  // handle stays with it; freeing the job waits for the thread.
  return 0;
}
