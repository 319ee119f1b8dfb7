// Split by bookmarks: the loop over the chosen items, the worker and the start.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/fragment/fragment_writer.h"
#include "engine/split/bookmarks.h"
#include "engine/split/split_text.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/errors/report.h"

namespace {

// A fragment name with room for the suffix the naming rules may insert.
struct NameBuffer {
  int wide = 0;
  char narrow[kFragmentPathBytes] = {};
  char16_t units[kFragmentPathBytes / 2] = {};
  void* data() { return wide ? static_cast<void*>(units) : static_cast<void*>(narrow); }
};

// The title's name; a cleaned title is at most 90 characters, so it always fits.
void FillName(const std::string& title, NameBuffer* name) {
  std::string narrow;
  std::u16string wide;
  SplitByBookmarkMakeName(title, &narrow, &wide, &name->wide);
  if (name->wide) {
    const size_t units = std::min(wide.size(), sizeof name->units / 2 - kFragmentSuffixRoom);
    std::memcpy(name->units, wide.data(), units * sizeof(char16_t));
    name->units[units] = u'\0';
  } else {
    const size_t bytes = std::min(narrow.size(), sizeof name->narrow - kFragmentSuffixRoom);
    std::memcpy(name->narrow, narrow.data(), bytes);
    name->narrow[bytes] = '\0';
  }
}

ErrorNumber WriteChosen(DobDoc source, const char* outputFolder, SplitJob* job, FragmentRun* run) {
  int32_t pageCount = 0;
  ErrorNumber err = DSGetPageCount(source, &pageCount);
  if (err != 0) return err;
  JobProgressShowNumber(job, kJobItemPageCount, pageCount);
  JobProgressShowStatus(job, "Scanning bookmarks");
  int32_t lowestFirst = pageCount;

  std::vector<SplitByBookmarkItem> items;
  std::vector<int32_t> chosen;
  try {
    err = SplitByBookmarkScanOutlines(source, &items);
    if (err != 0) return err;
    chosen = SplitByBookmarkSelect(items, job->lowestLevel, job->highestLevel);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  // The scan may have found the tree holding more pages than /Count claims.
  DSPageWalkGoesOn(source, pageCount, &pageCount);
  lowestFirst = pageCount;

  bool stopped = false;
  ErrorNumber treeEnd = 0;
  for (size_t rank = 0; rank < chosen.size(); ++rank) {
    if (SplitJobCheckPauseStop(job)) {
      stopped = true;
      break;
    }
    // Copied pages are let go now and then; the items hold no object of the source.
    err = SplitJobFlushMemory(job, source, &job->pagesSinceFlush);
    if (err != 0) return err;
    const SplitByBookmarkItem& item = items[static_cast<size_t>(chosen[rank])];
    NameBuffer name;
    FillName(item.title, &name);
    const int32_t first = item.page - 1;
    const int32_t last = rank + 1 < chosen.size()
                             ? items[static_cast<size_t>(chosen[rank + 1])].page - 2
                             : pageCount - 1;
    err = SplitByCoordinateFileWriteFragment(source, name.data(), outputFolder, first, last, job,
                                             nullptr, nullptr, 0, 0, nullptr, name.wide, run);
    lowestFirst = std::min(lowestFirst, first);
    // The last fragment ran past the end of a page tree that claims more pages than it holds:
    // the pages before the first item still make theirs, then the run ends with the report.
    if (err != 0 && DSPageTreeEndsAt(source, last)) {
      treeEnd = err;
      break;
    }
    if (err != 0) return err;
  }
  if (lowestFirst >= 1 && !stopped) {
    err = SplitJobFlushMemory(job, source, &job->pagesSinceFlush);
    if (err != 0) return err;
    char untitled[kFragmentPathBytes] = "untitled.pdf";
    err = SplitByCoordinateFileWriteFragment(source, untitled, outputFolder, 0, lowestFirst - 1,
                                             job, nullptr, nullptr, 0, 0, nullptr, 0, run);
  }
  // A page tree found to end before its /Count (reported where it was found) ends the run.
  if (err == 0) err = treeEnd;
  if (err == 0 && pageCount > 0 && DSPageTreeEndsAt(source, pageCount - 1)) err = kErrPagesTree;
  return err;
}

ErrorNumber RunWithJobFolder(DobDoc source, SplitJob* job) {
  return SplitByBookmarkRun(source, job->outputPath, job);
}

}  // namespace

ErrorNumber SplitByBookmarkRun(DobDoc source, const char* outputFolder, SplitJob* job) {
  if (job == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // A folder that is not there yet is made, as for the folders a fragment's name gives.
  ErrorNumber err = FragmentMakeOutputFolder(outputFolder);
  if (err != 0) return err;
  FragmentRun run{};
  err = FragmentRunBegin(&run, job);
  if (err != 0) return err;
  err = WriteChosen(source, outputFolder != nullptr ? outputFolder : "", job, &run);
  // Held fragments reach their final names whatever happened.
  FragmentRunEnd(&run, job);
  JobProgressShowText(job, kJobItemFragment, "");
  return err;
}

uint32_t SplitByBookmarkWorker(void* argument) {
  static const SplitWorkerMode kMode{kSplitActionBookmarks, &RunWithJobFolder, false, false,
                                     false, true, false};
  SplitJobRunWorker(static_cast<SplitJob*>(argument), kMode);
  return 0;
}

ErrorNumber SplitByBookmarkStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputFolder, int32_t lowestLevel,
                                 int32_t highestLevel, int32_t /*reserved*/, uint32_t overwrite,
                                 uint32_t updateMode) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) ||
      !SplitTextFitsJob(outputFolder, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  ErrorNumber made = 0;
  SplitJob* job = SplitJobCreateForStart(&made);
  if (job == nullptr) return made;
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->outputPath, outputFolder);
  job->lowestLevel = lowestLevel;
  job->highestLevel = highestLevel;
  job->updateMode = updateMode;
  job->appendFlag = 1;
  job->namingType = overwrite != 0 ? NamingOverwrite : NamingAddSuffix;
  job->secondPath[0] = '\0';
  return SplitJobLaunch(job, instance, parent, &SplitByBookmarkWorker, 1);
}
