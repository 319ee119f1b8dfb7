#include "engine/diagnostics/debug_tools.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/diagnostics/debug_dump.h"
#include "engine/fragment/fragment_target.h"
#include "engine/job/split_job.h"
#include "engine/split/split_text.h"
#include "engine/text/text_output.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/page_text_writers.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/trace_log.h"

std::atomic<int32_t> gDebugPageNumber{-1};

namespace {

constexpr uint32_t kBeepHz = 400;
constexpr uint32_t kBeepMs = 600;
constexpr const char* kTextParsingPage = "Parsing page contents";
constexpr const char* kTextLoggingPage = "logging page";
// Most bytes of an item's text in the trace log.
constexpr int32_t kLogTextBytes = 998;

void Keep(SplitJob* job, ErrorNumber error) {
  ErrorNumber none = 0;
  if (error != 0) job->resultCode.compare_exchange_strong(none, error);
}

// What every worker does at its end: the dialog is told and forgotten, the job finished.
void EndJob(SplitJob* job) {
  if (UIWindow dialog = job->dialog.load()) {
    UISendMessage(dialog, kUIMsgUser, 0, 0);
    job->dialog.store(nullptr);
  }
  SplitJobMarkFinished(job);
}

// Steps 1 and 2 of every worker on the source: the items, the document, the page count.
ErrorNumber OpenSource(SplitJob* job, TextSource* source, int32_t* pageCountOut) {
  JobProgressShowStatus(job, "Opening source file");
  JobProgressShowText(job, kJobItemSource, job->inputPath);
  ErrorNumber err =
      TextSourceOpen(source, job->inputPath, job->dialog.load(), job->pageItem, &job->cancel);
  if (err != 0) return err;
  JobProgressShowText(job, kJobItemPageProgress, " ");
  err = DSGetPageCount(source->document, pageCountOut);
  if (err == 0) JobProgressShowNumber(job, kJobItemPageCount, *pageCountOut);
  return err;
}

void CloseSource(SplitJob* job, TextSource* source, int withStream) {
  const ErrorNumber closed = TextSourceClose(source, withStream);
  if (closed != 0) {
    ReportWarning(closed, SRC_LINE_FILE);
    Keep(job, closed);
  }
}

// Acquires, parses and releases every page until one fails (reported) or the job is stopped.
ErrorNumber ParseEveryPage(SplitJob* job, DobDoc document, int32_t pageCount) {
  for (int32_t index = 0; DSPageWalkGoesOn(document, index, &pageCount); ++index) {
    JobProgressShowStatus(job, kTextParsingPage);
    dsPage page = nullptr;
    ErrorNumber err = DSAcquirePage(document, index, &page);
    if (err == 0) err = CPParsePage(document, page);
    // A lookup that fails half-way still hands back its record.
    if (page != nullptr) {
      const ErrorNumber released = DSReleasePage(page);
      if (err == 0) err = released;
    }
    // Past the end of a page tree that claims more pages than it holds the lookup said so.
    if (err != 0 && DSPageTreeEndsAt(document, index)) return err;
    if (err != 0) return REPORT_ERROR(err), err;
    JobProgressShowNumber(job, kJobItemPagesDone, index + 1);
    if (SplitJobCheckPauseStop(job) != 0) break;
  }
  return 0;
}

using PageWriter = ErrorNumber (*)(dsPage page, DobDoc document, SBStream output);

ErrorNumber WriteParseData(dsPage page, DobDoc document, SBStream output) {
  ErrorNumber err = CPParsePage(document, page);
  if (err == 0) err = CPDumpMarkingObjects(page, output);
  return err;
}

ErrorNumber WriteLogData(dsPage page, DobDoc document, SBStream output) {
  return DebugLogPageObject(page, output, document);
}

// The output is made only once the page asked for is known to be there, so that a refused
// run writes nothing.
void RunPageTool(SplitJob* job, const char* status, PageWriter writer) {
  ReportedNumbersReset();
  const SplitSourceNamedScope named(job->inputPath);
  TextSource source;
  int32_t pageCount = 0;
  ErrorNumber err = OpenSource(job, &source, &pageCount);
  if (err == 0) {
    err = TextCheckFirstPage(source.document, job->firstPage,
                             static_cast<int64_t>(job->firstPage) + 1, pageCount);
  }
  TextOutput output;
  // The output's folder is made when missing, as the text extraction makes its file's.
  if (err == 0) err = TextOutputMakeFolder(job->outputPath);
  if (err == 0) err = TextOutputOpen(&output, job->outputPath, job->inputPath);
  {
    if (err == 0) {
      JobProgressShowStatus(job, status);
      dsPage page = nullptr;
      err = DSAcquirePage(source.document, job->firstPage, &page);
      if (err == 0) err = writer(page, source.document, output.stream);
      if (err == 0) err = SBEndRecord(output.stream);  // the page's dump is the one record
      // A lookup that fails half-way still hands back its record.
      if (page != nullptr) {
        const ErrorNumber released = DSReleasePage(page);
        if (err == 0) err = released;
      }
      if (err != 0) {
        // Past the end of a tree that claims more pages than it holds the lookup said so.
        // A write that failed has said why.
        if (!ReportedOnThisThread(err) && !DSPageTreeEndsAt(source.document, job->firstPage)) {
          REPORT_ERROR(err);
        }
      } else {
        JobProgressShowNumber(job, kJobItemPagesDone, job->firstPage + 1);
        SplitJobCheckPauseStop(job);
      }
    }
    Keep(job, err);
    CloseSource(job, &source, 0);
    Keep(job, TextOutputFinish(&output, err != 0));
  }
  // A failure that travelled up without a report (the source's end of file) still reaches
  // the status log and the first error code.
  REPORT_IF_UNREPORTED(job->resultCode.load());
  EndJob(job);
}

// Fills and launches a job; the paths have been checked.
ErrorNumber Launch(SplitJob* job, UIModule instance, UIWindow parent, const char* inputPath,
                   uint32_t shareSource, const char* outputPath, int32_t pageIndex,
                   PlatformThreadProc worker) {
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->outputPath, outputPath);
  job->shareSource = shareSource;
  job->firstPage = pageIndex;
  job->updateMode = 0;
  return SplitJobLaunch(job, instance, parent, worker, 0);
}

ErrorNumber StartPageTool(UIModule instance, UIWindow parent, const char* inputPath,
                          uint32_t shareSource, const char* outputPath, int32_t pageIndex,
                          PlatformThreadProc worker) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) || !SplitTextFitsJob(outputPath, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  SplitJob* job = SplitJobCreate();
  if (job == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  return Launch(job, instance, parent, inputPath, shareSource, outputPath, pageIndex, worker);
}

// Steps 1 to 4 of the interactive page tools.
using PageToolStart = ErrorNumber (*)(UIModule, UIWindow, const char*, uint32_t, const char*,
                                      int32_t);

ErrorNumber InteractivePageTool(UIModule instance, UIWindow parent, const char* chooseTitle,
                                const char* namePrefix, const char* saveTitle,
                                PageToolStart start) {
  PFPath input = nullptr;
  if (PFChoosePdfFile(&input, 0, chooseTitle) != 0 || input == nullptr) return 0;
  const std::string inputPath = PFPathText(input, 0);
  PFDestroyPath(input);
  if (UIDialogBoxParam(GetResourceModule(), kDebugPageNumberTemplate, parent,
                       &DebugPageNumberDialogProc, 0) != kUIIdOk) {
    return 0;
  }
  const int32_t pageNumber = gDebugPageNumber.load();
  UIFileDialog save;
  save.save = true;
  save.owner = parent;
  save.title = saveTitle;
  save.filters = {{"Text file (*.txt)", "*.txt"}, {"Any File (*.*)", "*.*"}};
  save.filterIndex = 0;
  save.defaultExtension = "PDF";
  save.initialName = namePrefix + std::to_string(pageNumber);
  std::string output;
  if (!UIChooseFile(save, &output)) return 0;
  return start(instance, parent, inputPath.c_str(), 1, output.c_str(), pageNumber - 1);
}

// "%ld tokens:" and one line per item, as narrow text, into the trace log.
void LogPageItems(dsPage page) {
  int32_t count = 0;
  if (CPGetPageMarkingObjectCount(page, &count) != 0) return;
  LogPrintf("%ld tokens:\r\n", static_cast<long>(count));
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    if (CPGetPageMarkingObject(page, i, &item) != 0 || item == nullptr ||
        item->kind != CPMarkingKindText) {
      LogWriteString("unknown marking object type\r\n");
      continue;
    }
    Fixed x = 0;
    Fixed y = 0;
    CPGetMarkingObjectPosition(item, &x, &y);
    char prefix[kCPItemPrefixSize];
    CPFormatItemPrefix(x, y, prefix);
    // At most 998 bytes of UTF-8 never need more units than that; the text ends at a 0 unit.
    char16_t units[kLogTextBytes + 1] = {};
    CPCopyMarkingObjectText(item, units, kLogTextBytes);
    char text[kLogTextBytes + 1];
    PFWideToAnsiN(units, text, kLogTextBytes + 1);
    LogWriteString(prefix);
    LogWriteString(text);
    LogWriteString(")\r\n");
  }
}

}  // namespace

intptr_t DebugPageNumberDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                   intptr_t /*lParam*/) {
  if (message == kUIMsgInitDialog) return 1;  // the edit control takes the focus
  if (message != kUIMsgCommand) return 0;
  const int32_t id = static_cast<int32_t>(wParam & 0xFFFF);
  if (id == kUIIdCancel) {
    UIEndDialog(dialog, kUIIdCancel);
    return 1;
  }
  if (id != kUIIdOk) return 0;
  // An unsigned number, as the whole text; below 1 or unreadable keeps the dialog open.
  const std::string text = UIItemText(dialog, kDebugPageNumberItem);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1 ||
      value > static_cast<uint32_t>(INT32_MAX)) {
    ShowWarning(kTextPageNumberInvalid, dialog);
    return 1;
  }
  gDebugPageNumber.store(static_cast<int32_t>(value));
  UIEndDialog(dialog, kUIIdOk);
  return 1;
}

UIDialogTemplate DebugPageNumberDialogTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kDebugPageNumberTemplate;
  dialog.caption = "Parse the text for a particular page.";
  dialog.width = 186;
  dialog.height = 62;
  using K = UIItemKind;
  dialog.items = {
      {-1, K::kStatic, "Page number to parse:", 7, 10, 80, 8, true},
      {kDebugPageNumberItem, K::kEdit, "", 92, 8, 50, 12, true},
      {kUIIdOk, K::kDefaultButton, "OK", 35, 36, 50, 14, true},
      {kUIIdCancel, K::kButton, "Cancel", 101, 36, 50, 14, true},
  };
  return dialog;
}

uint32_t DebugParseAllPagesWorker(void* argument) {
  auto* job = static_cast<SplitJob*>(argument);
  TextSource source;
  int32_t pageCount = 0;
  ErrorNumber err = OpenSource(job, &source, &pageCount);
  if (err == 0) err = ParseEveryPage(job, source.document, pageCount);
  Keep(job, err);
  CloseSource(job, &source, 1);
  UIBeep(kBeepHz, kBeepMs);
  EndJob(job);
  return 0;
}

uint32_t DebugParsePageWorker(void* job) {
  RunPageTool(static_cast<SplitJob*>(job), kTextParsingPage, &WriteParseData);
  return 0;
}

uint32_t DebugLogPageWorker(void* job) {
  RunPageTool(static_cast<SplitJob*>(job), kTextLoggingPage, &WriteLogData);
  return 0;
}

ErrorNumber DebugParseAllPagesInteractive(UIModule instance, UIWindow parent) {
  SplitJob* job = SplitJobCreate();
  if (job == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  PFPath chosen = nullptr;
  if (PFChoosePdfFile(&chosen, 0, kTextChoosePdf) != 0 || chosen == nullptr) {
    SplitJobMarkFinished(job);
    return 0;
  }
  const std::string path = PFPathText(chosen, 0);
  PFDestroyPath(chosen);
  if (!SplitTextFitsJob(path.c_str(), kTextInputLabel)) {
    SplitJobMarkFinished(job);
    return kErrBadFilename;
  }
  return Launch(job, instance, parent, path.c_str(), 1, "", 0, &DebugParseAllPagesWorker);
}

ErrorNumber DebugParsePageInteractive(UIModule instance, UIWindow parent) {
  return InteractivePageTool(instance, parent, kTextSelectPdfToParse, "parse", kTextSaveParseData,
                             &DebugParsePageStart);
}

ErrorNumber DebugLogPageInteractive(UIModule instance, UIWindow parent) {
  return InteractivePageTool(instance, parent, kTextSelectPdfToLog, "log", kTextSaveLogData,
                             &DebugLogPageStart);
}

ErrorNumber DebugParsePageStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputPath, int32_t pageIndex) {
  return StartPageTool(instance, parent, inputPath, shareSource, outputPath, pageIndex,
                       &DebugParsePageWorker);
}

ErrorNumber DebugLogPageStart(UIModule instance, UIWindow parent, const char* inputPath,
                              uint32_t shareSource, const char* outputPath, int32_t pageIndex) {
  return StartPageTool(instance, parent, inputPath, shareSource, outputPath, pageIndex,
                       &DebugLogPageWorker);
}

ErrorNumber CPParseFirstPageOfFile() {
  PFPath chosen = nullptr;
  if (PFChoosePdfFile(&chosen, 0, kTextChoosePdf) != 0 || chosen == nullptr) return 0;
  TextSource source;
  ErrorNumber err = TextSourceOpen(&source, chosen, nullptr, 0, nullptr);
  PFDestroyPath(chosen);
  if (err != 0) {
    ReportWarning(err, SRC_LINE_FILE);
    TextSourceClose(&source, 1);
    return err;
  }
  dsPage page = nullptr;
  err = DSAcquirePage(source.document, 0, &page);
  if (err == 0) {
    err = CPParsePage(source.document, page);
    CPParseContext context = nullptr;
    if (err == 0 && DSGetPageParse(page, &context) == 0 && context != nullptr) LogPageItems(page);
  }
  // A lookup that fails half-way still hands back its record.
  if (page != nullptr) {
    const ErrorNumber released = DSReleasePage(page);
    if (err == 0) err = released;
  }
  const ErrorNumber closed = TextSourceClose(&source, 1);
  if (err == 0) err = closed;
  UIBeep(kBeepHz, kBeepMs);
  if (err != 0) ReportWarning(err, SRC_LINE_FILE);
  return err;
}
