// Page-range extraction: the start, the worker and the one-fragment loop.
#include "engine/split/page_range.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/fragment/fragment_save.h"
#include "engine/split/split_text.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"

namespace {

ErrorNumber RunWithJobPath(DobDoc source, SplitJob* job) {
  return ExtractPageRangeRun(source, job->outputPath, job);
}
void ReportPath(ErrorNumber code, const char* text, const char* path) {
  ReportErrorDetailedAnsi(code, nullptr, SRC_LINE_FILE, text, path, nullptr, nullptr, nullptr,
                          nullptr);
}

// The run must lie inside the source: a negative first page (a page number 0 turned
// 0-based) or a count past the end is refused before anything is written. Past /Count the
// tree is counted first: it may hold more pages than /Count claims.
ErrorNumber CheckRange(const SplitJob* job, DobDoc source, int32_t pageCount) {
  const int64_t end = static_cast<int64_t>(job->firstPage) + job->pageCount;
  if (end > pageCount && job->firstPage >= 0 && job->pageCount >= 1) {
    DSCountPageTree(source, &pageCount);
  }
  if (job->firstPage < 0 || job->pageCount < 1 || end > pageCount) {
    // The pages as the command line counts them, and how many there are, as a control file's
    // line outside the document is told.
    const std::string detail =
        std::to_string(static_cast<int64_t>(job->firstPage) + 1) + "-" + std::to_string(end) +
        " (the document has " + std::to_string(pageCount) +
        (pageCount == 1 ? " page)" : " pages)");
    ReportPath(kErrPageOutOfRange, kTextPagesOutside, detail.c_str());
    return kErrPageOutOfRange;
  }
  return 0;
}

// Outside update mode an existing target is refused; in update mode it is replaced by the
// finished fragment, unless it is the file being split.
ErrorNumber ChooseTarget(FragmentTarget* target, const FragmentRun* run, const SplitJob* job) {
  struct stat info {};
  const bool exists = ::lstat(PFSystemPath(target->path, 0).c_str(),
                              &info) == 0;
  if (!exists) return 0;
  const char* path = reinterpret_cast<const char*>(target->path);
  // Only a plain file is replaced (opening a pipe to check it would block).
  if (job->updateMode != 1 || !S_ISREG(info.st_mode)) {
    const std::string reason = PFSystemMessage(S_ISDIR(info.st_mode) ? EISDIR : EEXIST, 200);
    ReportFileError(kErrFileExists, SRC_LINE_FILE, kTextOutputLabel, path, kTextFileExists,
                    reason.c_str());
    return kErrFileExists;
  }
  if (FragmentRunIsProtected(run, path, 0)) {
    ReportPath(kErrAccessDenied, kTextWouldReplaceSource, path);
    return kErrAccessDenied;
  }
  target->replace = 1;
  return 0;
}

ErrorNumber WriteRange(DobDoc source, const char* outputPath, SplitJob* job, FragmentRun* run) {
  JobProgressShowText(job, kJobItemFragment, outputPath);
  JobProgressShowStatus(job, kTextCreatingNewFragment);
  FragmentTarget target{};
  ErrorNumber err = FragmentTargetInit(&target, outputPath, 0, NamingAddSuffix);
  if (err != 0) return err;
  target.exclusive = 1;
  // In update mode the target is known to be replaceable before any page is copied.
  if (job->updateMode == 1) {
    err = ChooseTarget(&target, run, job);
    if (err != 0) return err;
  }
  DobDoc fragment = nullptr;
  err = DobDocNew(&fragment);
  if (err != 0) return err;
  err = FragmentFillPages(fragment, source, job->firstPage, job->pageCount, job, run, nullptr);
  if (err == 0) {
    JobProgressShowStatus(job, kTextCreatingNewFragment);
    if (job->updateMode != 1) err = ChooseTarget(&target, run, job);
  }
  if (err != 0) {
    FragmentDiscard(source, fragment);
    return err;
  }
  const FragmentSaveTexts texts{kTextOpeningNewFragment, kTextHoldingFragment, nullptr,
                                outputPath, ""};
  err = FragmentSave(run, job, source, fragment, &target, texts);
  if (err != 0) return err;
  FragmentCountWritten(job);
  return 0;
}

}  // namespace

ErrorNumber ExtractPageRangeRun(DobDoc source, const char* outputPath, SplitJob* job) {
  if (job == nullptr || outputPath == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  ErrorNumber err = FragmentMakeFolderOf(outputPath);
  if (err != 0) return err;
  FragmentRun run{};
  err = FragmentRunBegin(&run, job);
  if (err != 0) return err;
  job->currentPage = 0;
  int32_t pageCount = 0;
  err = DSGetPageCount(source, &pageCount);
  if (err == 0) {
    JobProgressShowNumber(job, kJobItemPageCount, pageCount);
    if (SplitJobCheckPauseStop(job) == 0) {
      err = CheckRange(job, source, pageCount);
      if (err == 0) err = WriteRange(source, outputPath, job, &run);
    }
  }
  FragmentRunEnd(&run, job);
  JobProgressShowText(job, kJobItemFragment, "");
  return err;
}

uint32_t ExtractPageRangeWorker(void* argument) {
  static const SplitWorkerMode kMode{kSplitActionPageRange, &RunWithJobPath, true, true, true,
                                     false, true};
  SplitJobRunWorker(static_cast<SplitJob*>(argument), kMode);
  return 0;
}

int PageRangeOutputIsFolder(const char* outputPath) {
  if (outputPath == nullptr || outputPath[0] == '\0') return 0;
  const std::string path = PFSystemPath(outputPath, 0);
  const std::string last = path.substr(path.find_last_of('/') + 1);
  // "nd/", "nd/." and "nd/.." name folders whether or not they exist yet.
  if (last.empty() || last == "." || last == "..") return 1;
  // An existing folder, or a link to one, named without a slash.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

ErrorNumber ExtractPageRangeStart(const char* inputPath, uint32_t shareSource,
                                  const char* outputPath, int32_t firstPage, int32_t pageCount,
                                  UIModule instance, UIWindow parent, uint32_t updateMode) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) || !SplitTextFitsJob(outputPath, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  // Refused before the run would make the folder and then fail to create it as a file.
  if (PageRangeOutputIsFolder(outputPath)) {
    ReportPath(kErrBadFilename, kTextRangeNeedsFileName, outputPath);
    return kErrBadFilename;
  }
  ErrorNumber made = 0;
  SplitJob* job = SplitJobCreateForStart(&made);
  if (job == nullptr) return made;
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->outputPath, outputPath);
  job->shareSource = shareSource;
  job->firstPage = firstPage;
  job->pageCount = pageCount;
  job->updateMode = updateMode;
  job->watchMode = 0;
  job->secondPath[0] = '\0';
  return SplitJobLaunch(job, instance, parent, &ExtractPageRangeWorker, 0);
}
