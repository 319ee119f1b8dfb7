// Split into single pages: the start, the worker and the page loop.
#include "engine/split/split_pages.h"

#include <charconv>
#include <climits>
#include <cstdio>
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
#include "platform/ui/ui.h"

namespace {

int32_t ClampDigits(int32_t digits) {
  // Negative widths become 0, meaning numbering by page; widths above the maximum are cut to it.
  if (digits < 0) return 0;
  return digits > kSplitPagesMaxDigits ? kSplitPagesMaxDigits : digits;
}

// The number with at least digits digits ("%0*ld"): zeros after a minus sign.
std::string NumberText(int32_t number, int32_t digits) {
  char text[16];
  // The magnitude is taken in 64 bits so INT32_MIN can be negated without overflow.
  const auto result = std::to_chars(text, text + sizeof text, static_cast<int64_t>(number) < 0
                                                                   ? -static_cast<int64_t>(number)
                                                                   : static_cast<int64_t>(number));
  std::string digitsText(text, result.ptr);
  const size_t width = static_cast<size_t>(ClampDigits(digits));
  // The minus sign uses one of the width's places, as with "%0*ld": -5 with 3 digits becomes
  // "-05".
  const size_t room = number < 0 && width > 0 ? width - 1 : width;
  if (digitsText.size() < room) digitsText.insert(0, room - digitsText.size(), '0');
  return number < 0 ? "-" + digitsText : digitsText;
}

// The prefix's folder with its separator, for the library log.
std::string FolderOf(const char* prefix) {
  const std::string text = prefix;
  // Either separator counts; "C:\out\frag" gives "C:\out\", and a prefix with no separator gives
  // an empty folder.
  const size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

// The worker's run entry: the prefix is the job's own output path.
ErrorNumber RunWithJobPrefix(DobDoc source, SplitJob* job) {
  return SplitIntoPagesRun(source, job->outputPath, job);
}

// One page into one fragment named name; the fragment is closed on every path.
ErrorNumber WritePage(DobDoc source, SplitJob* job, FragmentRun* run, const char* name,
                      const std::string& folder) {
  JobProgressShowStatus(job, kTextCreatingNewFragment);
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  // A failed page discards its fragment and leaves currentPage where it was.
  err = FragmentFillPages(fragment, source, job->currentPage, 1, job, run, &job->pagesSinceFlush);
  if (err != 0) {
    FragmentDiscard(source, fragment);
    return err;
  }
  // The page counter moves on before the save, so the next loop pass starts on the following page.
  job->currentPage += 1;
  return FragmentSaveNamed(run, job, source, fragment, name, folder.c_str());
}

}  // namespace

ErrorNumber SplitIntoPagesMakeName(const char* prefix, const char* suffix, int32_t digits,
                                   int32_t number, char* nameOut, int32_t size) {
  if (nameOut == nullptr || size <= 0) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  std::string base = prefix != nullptr ? prefix : "";
  std::string extension = ".pdf";
  // The ending is compared in lower case but kept as typed: "Out.PDF" gives base "Out" and
  // extension ".PDF". Otherwise ".pdf" is added, so prefix "C:\f\frag" with 3 digits and number 7
  // gives "C:\f\frag007.pdf".
  if (base.size() >= 4) {
    std::string end = base.substr(base.size() - 4);
    for (char& ch : end) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    }
    if (end == ".pdf") {
      extension = base.substr(base.size() - 4);
      base.resize(base.size() - 4);
    }
  }
  const std::string name =
      base + (suffix != nullptr ? suffix : "") + NumberText(number, digits) + extension;
  return FragmentNameCopy(name, 0, nameOut, size);
}

ErrorNumber SplitIntoPagesRun(DobDoc source, const char* outputPrefix, SplitJob* job) {
  if (job == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // Also where a watched folder runs it: reports repeated page after page are counted.
  const ReportRepeatScope repeats;
  const char* prefix = outputPrefix != nullptr ? outputPrefix : "";
  // The fragments' folder is made before the run begins; a failure here starts nothing.
  ErrorNumber err = FragmentMakeFolderOf(prefix);
  if (err != 0) return err;
  FragmentRun run{};
  err = FragmentRunBegin(&run, job);
  if (err != 0) return err;
  // Pages always start from the first, whatever the job held before.
  job->currentPage = 0;
  int32_t pageCount = 0;
  err = DSGetPageCount(source, &pageCount);
  // A failed count also keeps the loop from starting, yet the run is still ended below.
  if (err == 0) JobProgressShowNumber(job, kJobItemPageCount, pageCount);

  // A watched folder's suffix goes between the prefix and the number; a split has none.
  char suffix[kWatchedFolderTextSize] = {};
  // At most one byte less than the buffer is copied, so the suffix stays terminated.
  std::memcpy(suffix, job->settings.suffix, sizeof suffix - 1);
  const std::string folder = FolderOf(prefix);
  const int32_t digits = ClampDigits(job->digits);
  char name[kFragmentPathBytes];
  while (err == 0 && DSPageWalkGoesOn(source, job->currentPage, &pageCount)) {
    // Pause and stop are checked before each page; a stop leaves err at 0.
    if (SplitJobCheckPauseStop(job)) break;
    err = SplitJobFlushMemory(job, source, &job->pagesSinceFlush);
    if (err != 0) break;
    // With digits 0 a fragment carries its 1-based page number; otherwise it carries the running
    // number.
    const int32_t number = digits == 0 ? job->currentPage + 1 : job->nextNumber;
    err = SplitIntoPagesMakeName(prefix, suffix, digits, number, name, sizeof name);
    if (err != 0) break;
    JobProgressShowText(job, kJobItemFragment, name);
    err = WritePage(source, job, &run, name, folder);
    // The number advances only after a page is written, and it stays at INT32_MAX once it gets
    // there.
    if (err == 0 && digits > 0 && job->nextNumber < INT32_MAX) job->nextNumber += 1;
  }
  // Reached on every path after the run has begun; the fragment line of the progress display is
  // then cleared.
  FragmentRunEnd(&run, job);
  JobProgressShowText(job, kJobItemFragment, "");
  return err;
}

uint32_t SplitIntoPagesWorker(void* argument) {
  static const SplitWorkerMode kMode{kSplitActionSinglePages, &RunWithJobPrefix, true, false,
                                     true, true, false};
  SplitJobRunWorker(static_cast<SplitJob*>(argument), kMode);
  return 0;
}

ErrorNumber SplitIntoPagesStart(UIModule instance, UIWindow parent, const char* outputPrefix,
                                const char* inputPath, uint32_t shareSource, int32_t digits,
                                int32_t firstNumber, uint32_t appendFlag, uint32_t overwrite,
                                uint32_t updateMode) {
  // Both paths are checked before a job is made, so a path that is too long leaves nothing behind.
  if (!SplitTextFitsJob(outputPrefix, kTextOutputLabel) || !SplitTextFitsJob(inputPath, kTextInputLabel)) {
    return kErrBadFilename;
  }
  ErrorNumber made = 0;
  SplitJob* job = SplitJobCreateForStart(&made);
  // Without a job, made holds the reason why none could be made.
  if (job == nullptr) return made;
  SplitCopyJobText(job->outputPath, outputPrefix);
  SplitCopyJobText(job->inputPath, inputPath);
  job->shareSource = shareSource;
  job->digits = ClampDigits(digits);
  job->nextNumber = firstNumber;
  job->appendFlag = appendFlag;
  job->updateMode = updateMode;
  // A nonzero overwrite replaces existing files; otherwise a name with an added suffix is used.
  job->namingType = overwrite != 0 ? NamingOverwrite : NamingAddSuffix;
  job->secondPath[0] = '\0';
  return SplitJobLaunch(job, instance, parent, &SplitIntoPagesWorker, 1);
}

ErrorNumber SplitIntoPagesInteractive(UIModule instance, UIWindow parent, uint32_t overwrite,
                                      uint32_t updateMode) {
  PFPath source = nullptr;
  ErrorNumber err = PFChoosePdfFile(&source, 0, "Choose a PDF file");
  if (err != 0) return err;
  UIFileDialog request;
  request.save = true;
  request.title = "Save fragments as";
  request.initialName = "frag";
  request.filters = {{"PDF file (*.pdf)", "*.pdf"}, {"Any File (*.*)", "*.*"}};
  request.defaultExtension = "PDF";
  request.maxChars = 659;
  std::string prefix;
  // Cancelling the save dialog is not a failure: the source path is freed and 0 is returned.
  if (!UIChooseFile(request, &prefix)) {
    PFDestroyPath(source);
    return 0;
  }
  err = SplitIntoPagesStart(instance, parent, prefix.c_str(), source, 0, 1, 1, 1, overwrite,
                            updateMode);
  // The source path can be freed here because the start has already copied its text into the job.
  PFDestroyPath(source);
  return err;
}
