#include "engine/text/text_extraction.h"

#include <cstdio>

#include "engine/fragment/fragment_target.h"
#include "engine/job/split_job.h"
#include "engine/split/split_text.h"
#include "engine/text/text_output.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/page_text_writers.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"
#include "platform/sys/clock.h"

namespace {

constexpr const char* kTextParsingPage = "Parsing page contents";

using PagesStep = ErrorNumber (*)(SplitJob* job, DobDoc document, SBStream output);

// Acquires and parses a page; a failure is reported, the page released, and returned.
ErrorNumber AcquireParsed(DobDoc document, int32_t index, dsPage* pageOut) {
  *pageOut = nullptr;
  ErrorNumber err = DSAcquirePage(document, index, pageOut);
  if (err == 0) err = CPParsePage(document, *pageOut);
  // A lookup that fails half-way still hands back its record.
  if (err != 0 && *pageOut != nullptr) DSReleasePage(*pageOut);
  if (err != 0) *pageOut = nullptr;
  // Past the end of a page tree that claims more pages than it holds the lookup has said
  // so; one report of it is enough.
  if (err != 0 && DSPageTreeEndsAt(document, index)) return err;
  if (err != 0) REPORT_ERROR(err);
  return err;
}

// While paused and not stopped: "Paused", a second's sleep. 1 when stopped.
int WaitWhilePaused(SplitJob* job) { return SplitJobCheckPauseStop(job); }

ErrorNumber FirstPageLines(SplitJob* job, DobDoc document, SBStream output) {
  JobProgressShowStatus(job, kTextParsingPage);
  dsPage page = nullptr;
  ErrorNumber err = AcquireParsed(document, job->firstPage, &page);
  if (err != 0) return err;
  err = CPWritePageTextLines(page, output);
  if (err == 0) err = SBEndRecord(output);  // the page's lines are the record
  REPORT_IF_UNREPORTED(err);  // a write that failed has said why
  const ErrorNumber released = DSReleasePage(page);
  if (err == 0 && released != 0) {
    REPORT_ERROR(released);
    err = released;
  }
  if (err != 0) return err;
  JobProgressShowNumber(job, kJobItemPagesDone, job->firstPage + 1);
  if (job->cancel.load() == 0) WaitWhilePaused(job);
  return 0;
}

ErrorNumber RangeListings(SplitJob* job, DobDoc document, SBStream output) {
  int32_t pageCount = 0;
  ErrorNumber err = DSGetPageCount(document, &pageCount);
  if (err != 0) return err;
  // A range past /Count is looked for in what the tree holds, which may be more.
  if (job->firstPage >= pageCount) {
    err = DSCountPageTree(document, &pageCount);
    if (err != 0) return err;
  }
  const int64_t end = static_cast<int64_t>(job->firstPage) + job->pageCount;
  for (int64_t p = job->firstPage < 0 ? 0 : job->firstPage;
       p < end && DSPageWalkGoesOn(document, static_cast<int32_t>(p), &pageCount); ++p) {
    const int32_t index = static_cast<int32_t>(p);
    JobProgressShowStatus(job, kTextParsingPage);
    dsPage page = nullptr;
    err = AcquireParsed(document, index, &page);
    if (err != 0) return err;
    char header[32];
    std::snprintf(header, sizeof header, "Page %ld\r\n", static_cast<long>(index + 1));
    err = TextOutputWriteWide(output, header);
    if (err == 0) err = CPWriteMarkingObjects(page, output);
    if (err == 0) err = TextOutputWriteWide(output, "\r\n");
    if (err == 0) err = SBEndRecord(output);  // each page is a record
    REPORT_IF_UNREPORTED(err);  // a write that failed has said why
    const ErrorNumber released = DSReleasePage(page);
    if (err != 0) return err;
    if (released != 0) return REPORT_ERROR(released), released;
    JobProgressShowNumber(job, kJobItemPagesDone, index + 1);
    if (job->cancel.load() != 0 || WaitWhilePaused(job) != 0) break;
  }
  return 0;
}

// Steps common to both forms: the source, the page count, the pages asked for, the output,
// the pages, the ending. The output is made only once the pages asked for are known to be
// there, so that a refused run writes nothing (and leaves a text file there before alone).
void RunExtraction(SplitJob* job, PagesStep pages) {
  auto keep = [job](ErrorNumber error) {
    ErrorNumber none = 0;
    if (error != 0) job->resultCode.compare_exchange_strong(none, error);
  };
  ReportedNumbersReset();
  const SplitSourceNamedScope named(job->inputPath);
  JobProgressShowStatus(job, "Opening source file");
  JobProgressShowText(job, kJobItemSource, job->inputPath);
  // Failures of the source are reported where they occur (the library's own reports), or at
  // the end when nothing did.
  TextSource source;
  ErrorNumber err =
      TextSourceOpen(&source, job->inputPath, job->dialog.load(), job->pageItem, &job->cancel);
  int32_t pageCount = 0;
  if (err == 0) {
    JobProgressShowText(job, kJobItemPageProgress, " ");
    err = DSGetPageCount(source.document, &pageCount);
  }
  if (err == 0) {
    JobProgressShowNumber(job, kJobItemPageCount, pageCount);
    // The first-page form asks for one page.
    const int32_t asked = pages == &FirstPageLines ? 1 : job->pageCount;
    err = TextCheckFirstPage(source.document, job->firstPage,
                             static_cast<int64_t>(job->firstPage) + asked, pageCount);
  }
  TextOutput output;
  // The text file's folder is made when missing, as a split makes its output folder.
  if (err == 0) err = TextOutputMakeFolder(job->outputPath);
  if (err == 0) err = TextOutputOpen(&output, job->outputPath, job->inputPath);
  if (err == 0) err = pages(job, source.document, output.stream);
  keep(err);
  const ErrorNumber closed = TextSourceClose(&source, 0);
  if (closed != 0) ReportWarning(closed, SRC_LINE_FILE);
  // A text cut by a failure keeps its whole pages.
  keep(TextOutputFinish(&output, err != 0));
  // A failure that travelled up without a report (the source's end of file) still reaches
  // the status log and the first error code.
  REPORT_IF_UNREPORTED(job->resultCode.load());
  if (UIWindow dialog = job->dialog.load()) {
    UISendMessage(dialog, kUIMsgUser, 0, 0);
    job->dialog.store(nullptr);
  }
  SplitJobMarkFinished(job);
}

ErrorNumber Start(UIModule instance, UIWindow parent, const char* inputPath,
                  uint32_t shareSource, const char* outputPath, int32_t firstPage,
                  int32_t pageCount, PlatformThreadProc worker) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) || !SplitTextFitsJob(outputPath, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  SplitJob* job = SplitJobCreate();
  if (job == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  job->updateMode = 0;
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->outputPath, outputPath);
  job->shareSource = shareSource;
  job->firstPage = firstPage;
  job->pageCount = pageCount;
  return SplitJobLaunch(job, instance, parent, worker, 0);
}

}  // namespace

uint32_t TextExtractionWorker(void* job) {
  RunExtraction(static_cast<SplitJob*>(job), &FirstPageLines);
  return 0;
}

uint32_t TextExtractionRangeWorker(void* job) {
  RunExtraction(static_cast<SplitJob*>(job), &RangeListings);
  return 0;
}

ErrorNumber TextExtractionStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputPath) {
  return Start(instance, parent, inputPath, shareSource, outputPath, 0, 0, &TextExtractionWorker);
}

ErrorNumber TextExtractionRangeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                     uint32_t shareSource, const char* outputPath,
                                     int32_t firstPage, int32_t lastPage) {
  const int64_t count = static_cast<int64_t>(lastPage) - firstPage + 1;
  const int32_t pageCount =
      count < 0 ? 0 : (count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
  return Start(instance, parent, inputPath, shareSource, outputPath, firstPage, pageCount,
               &TextExtractionRangeWorker);
}
