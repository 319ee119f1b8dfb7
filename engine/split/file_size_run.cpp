// Split by file size: the loop, the worker and the start.
#include <string>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/fragment/fragment_save.h"
#include "engine/split/file_size.h"
#include "engine/split/split_text.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"

namespace {

// One fragment in the making: the document and how many pages from the first it holds.
struct Growing {
  DobDoc fragment = nullptr;
  int32_t pages = 0;
  bool stopped = false;
  // The source's page tree ends after these pages, though its /Count claims more (reported):
  // the run ends with this once the fragment is written.
  ErrorNumber treeEnd = 0;
};

bool Reached(const SplitJob* job, int32_t sizeKb) { return sizeKb >= job->sizeLimitKb; }

void ShowSize(SplitJob* job, int32_t sizeKb) {
  SplitByFileSizeSetItemNumber(job->dialog.load(), kJobItemStatus,
                               "Calculating fragment size %d kb", sizeKb);
}

// Outside update mode: the fragment grows page by page and is measured as it stands; its
// navigation is the viewer settings alone, which the pages added later leave as they are.
ErrorNumber GrowInPlace(DobDoc source, int32_t first, int32_t pageCount, SplitJob* job,
                        FragmentRun* run, Growing* growing) {
  ErrorNumber err = DobDocNew(&growing->fragment);
  if (err != 0) return err;
  err = DobDocConnectFunnel(source, growing->fragment);
  while (err == 0) {
    if (growing->pages > 0 && SplitJobCheckPauseStop(job)) {
      growing->stopped = true;
      return 0;
    }
    JobProgressShowStatus(job, kTextCopyingPage);
    err = DSAppendPages(growing->fragment, kDSAppendAtEnd, source, first + growing->pages, 1,
                        job->dialog.load(), kJobItemPageProgress, kJobItemDetail,
                        job->appendFlag, job->updateMode, run->map);
    if (err != 0 && growing->pages > 0 && DSPageTreeEndsAt(source, first + growing->pages)) {
      growing->treeEnd = err;
      return 0;
    }
    if (err != 0) break;
    growing->pages += 1;
    if (growing->pages == 1) err = DSCopyCatalogView(source, growing->fragment);
    // A fragment takes at least one page; the last one takes what remains unmeasured.
    if (err != 0 || job->sizeLimitKb <= 0 ||
        !DSPageWalkGoesOn(source, first + growing->pages, &pageCount)) {
      break;
    }
    int64_t bytes = 0;
    err = DobDocMeasureSave(growing->fragment, &bytes);
    if (err != 0) break;
    const int32_t sizeKb = bytes / 1024 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes / 1024);
    ShowSize(job, sizeKb);
    if (Reached(job, sizeKb)) break;
  }
  return err;
}

// Update mode: each measure is a candidate of its own with the fragment's links, named
// destinations and bookmarks; the fragment is then made once, recorded in the run's link map.
ErrorNumber GrowByEstimates(DobDoc source, int32_t first, int32_t pageCount, SplitJob* job,
                            FragmentRun* run, Growing* growing) {
  for (;;) {
    if (growing->pages > 0 && SplitJobCheckPauseStop(job)) {
      growing->stopped = true;
      return 0;
    }
    growing->pages += 1;
    if (job->sizeLimitKb <= 0 || !DSPageWalkGoesOn(source, first + growing->pages, &pageCount)) {
      break;
    }
    int32_t sizeKb = 0;
    ErrorNumber err = SplitByFileSizeEstimate(source, first, first + growing->pages - 1,
                                              job->dialog.load(), &sizeKb, job->updateMode);
    // The candidate's last page is past the end of the tree; the one before it was measured.
    if (err != 0 && growing->pages > 1 && DSPageTreeEndsAt(source, first + growing->pages - 1)) {
      growing->pages -= 1;
      growing->treeEnd = err;
      break;
    }
    if (err != 0) return err;
    if (Reached(job, sizeKb)) break;
  }
  ErrorNumber err = DobDocNew(&growing->fragment);
  if (err != 0) return err;
  // Only the candidates were measured: the last fragment takes what remains, which may reach
  // past the tree's end when /Count claims more; it keeps the pages the tree holds.
  return FragmentFillPages(growing->fragment, source, first, growing->pages, job, run, nullptr,
                           &growing->treeEnd);
}

// Names the grown fragment and writes it; the fragment is closed on every path.
ErrorNumber WriteGrown(DobDoc source, const char* base, int32_t number, SplitJob* job,
                       FragmentRun* run, DobDoc fragment) {
  char name[kFragmentPathBytes];
  const ErrorNumber err = SplitByFileSizeMakeName(base, number, name, sizeof name);
  if (err != 0) {
    FragmentDiscard(source, fragment);
    return err;
  }
  JobProgressShowText(job, kJobItemFragment, name);
  return FragmentSaveNamed(run, job, source, fragment, name, base);
}

ErrorNumber RunFragments(DobDoc source, const char* base, SplitJob* job, FragmentRun* run) {
  job->currentPage = 0;
  int32_t pageCount = 0;
  ErrorNumber err = DSGetPageCount(source, &pageCount);
  if (err != 0) return err;
  JobProgressShowNumber(job, kJobItemPageCount, pageCount);
  int32_t number = 0;
  int32_t fragmentsSinceFlush = 0;
  for (int32_t first = 0; DSPageWalkGoesOn(source, first, &pageCount);) {
    if (SplitJobCheckPauseStop(job)) break;
    // Due after more than 1000 copied pages, or more than 1000 fragments; never while a
    // fragment is connected to the source.
    err = SplitJobFlushMemory(job, source, &job->pagesSinceFlush);
    if (err == 0) err = SplitJobFlushMemory(job, source, &fragmentsSinceFlush);
    if (err != 0) return err;
    Growing growing;
    err = job->updateMode == 1 ? GrowByEstimates(source, first, pageCount, job, run, &growing)
                               : GrowInPlace(source, first, pageCount, job, run, &growing);
    if (err != 0 || growing.stopped) {
      if (growing.fragment != nullptr) FragmentDiscard(source, growing.fragment);
      return err;
    }
    if (job->updateMode != 1) SplitJobCountPages(job, growing.pages, &job->pagesSinceFlush);
    number += 1;
    fragmentsSinceFlush += 1;
    job->currentPage += 1;
    err = WriteGrown(source, base, number, job, run, growing.fragment);
    if (err != 0) return err;
    if (growing.treeEnd != 0) return growing.treeEnd;
    first += growing.pages;
  }
  return 0;
}

ErrorNumber RunWithJobBase(DobDoc source, SplitJob* job) {
  return SplitByFileSizeLoop(source, job->outputPath, job);
}

}  // namespace

ErrorNumber SplitByFileSizeLoop(DobDoc source, const char* outputBase, SplitJob* job) {
  if (job == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  ErrorNumber err = FragmentMakeFolderOf(outputBase);
  if (err != 0) return err;
  FragmentRun run{};
  err = FragmentRunBegin(&run, job);
  if (err != 0) return err;
  err = RunFragments(source, outputBase != nullptr ? outputBase : "", job, &run);
  // Held fragments reach their final names whatever happened.
  FragmentRunEnd(&run, job);
  JobProgressShowText(job, kJobItemFragment, "");
  return err;
}

uint32_t SplitByFileSizeWorker(void* argument) {
  static const SplitWorkerMode kMode{kSplitActionFileSize, &RunWithJobBase, true, false, true,
                                     true, false};
  SplitJobRunWorker(static_cast<SplitJob*>(argument), kMode);
  return 0;
}

ErrorNumber SplitByFileSizeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputBase, uint32_t shareSource,
                                 int32_t sizeLimitKb, uint32_t appendFlag, uint32_t overwrite,
                                 uint32_t updateMode) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) || !SplitTextFitsJob(outputBase, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  ErrorNumber made = 0;
  SplitJob* job = SplitJobCreateForStart(&made);
  if (job == nullptr) return made;
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->outputPath, outputBase);
  job->shareSource = shareSource;
  job->sizeLimitKb = sizeLimitKb;
  job->appendFlag = appendFlag;
  job->updateMode = updateMode;
  job->namingType = overwrite != 0 ? NamingOverwrite : NamingAddSuffix;
  job->secondPath[0] = '\0';
  return SplitJobLaunch(job, instance, parent, &SplitByFileSizeWorker, 1);
}
