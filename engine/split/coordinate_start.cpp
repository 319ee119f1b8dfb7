// Split by coordinate file: the start, its dialogs, the worker and the standalone run.
#include <string>

#include "engine/split/coordinate_file.h"
#include "engine/split/split_text.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_diagnostics.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_queue.h"

namespace {

// A file opened as a stream; closes whatever of it is open.
struct OpenedStream {
  PFPath path = nullptr;
  PFFile file = nullptr;
  SBStream stream = nullptr;  // owns file once it exists

  // Every failure of the file names it as role.
  ErrorNumber Open(const char* text, uint32_t flags, const char* role) {
    path = PFCreatePath(text, 0, SRC_LINE_FILE);
    if (path == nullptr) return kErrNoMemSmall;
    ErrorNumber err = PFOpenFileNamed(path, &file, flags, 0, role, text);
    if (err != 0) {
      file = nullptr;
      return err;
    }
    err = SBOpenStream(file, &stream);
    if (err != 0) stream = nullptr;
    return err;
  }
  ~OpenedStream() {
    if (stream != nullptr) {
      SBCloseStream(stream);
    } else if (file != nullptr) {
      PFCloseFile(file);
    }
    if (path != nullptr) PFDestroyPath(path);
  }
};

ErrorNumber RunOnSource(DobDoc source, SplitJob* job) {
  if (job->paperSizeMode != 0) {
    return SplitByCoordinateFileLoop(source, nullptr, job->outputPath, job);
  }
  JobProgressShowStatus(job, kTextOpeningCoordinateFile);
  OpenedStream coordinates;
  const ErrorNumber err =
      coordinates.Open(job->secondPath, kPFReadShared, kTextCoordinateFileLabel);
  if (err != 0) return err;
  return SplitByCoordinateFileLoop(source, coordinates.stream, job->outputPath, job);
}

ErrorNumber OpenAndRun(SplitJob* job) {
  JobProgressShowStatus(job, "Opening source file");
  JobProgressShowText(job, kJobItemSource, job->inputPath);
  OpenedStream source;
  ErrorNumber err = source.Open(job->inputPath, job->shareSource != 0 ? kPFReadShared : kPFRead,
                                kTextInputLabel);
  if (err != 0) return err;
  DobDoc document = nullptr;
  const OPSourceNameScope named(job->inputPath);
  err = DobDocOpen(source.stream, &document, job->dialog.load(), job->pageItem, &job->cancel);
  if (err != 0) return err;
  JobProgressShowText(job, kJobItemPageProgress, " ");
  err = RunOnSource(document, job);
  // The close's result is not the run's.
  DobDocClose(document, 0);
  return err;
}

// The output folder, from the folder browser opening at the PDF's folder.
int ChooseOutputFolder(const std::string& pdfPath, std::string* folderOut) {
  char folder[kWatchedFolderTextSize] = {};
  const size_t separator = pdfPath.find_last_of("/\\");
  if (separator != std::string::npos && separator < sizeof folder) {
    // A PDF directly under the root keeps the root as its folder.
    pdfPath.copy(folder, separator == 0 ? 1 : separator);
  }
  if (!WatchedFolderBrowse(nullptr, folder)) return 0;
  *folderOut = folder;
  return 1;
}

}  // namespace

ErrorNumber SplitByCoordinateFileRun(SplitJob* job) {
  if (job == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  ReportedNumbersReset();
  const SplitSourceNamedScope named(job->inputPath);
  // Reports the run repeats are counted; how many were left out is told at its end.
  const ReportRepeatScope repeats;
  // A failure that travelled up without a report (the coordinate file refused with a warning,
  // a parser signal) still reaches the status log and the first error code, whichever front
  // end or watched folder runs the split.
  return REPORT_IF_UNREPORTED(OpenAndRun(job));
}

uint32_t SplitByCoordinateFileWorker(void* argument) {
  auto* job = static_cast<SplitJob*>(argument);
  // The start line is written before the source is opened, so also when it cannot be.
  SplitJobWriteTimeLine("start", kSplitActionCoordinateFile);
  // A Stop pressed before the run began is forgotten, as in every split.
  job->cancel.store(0);
  const ErrorNumber result = SplitByCoordinateFileRun(job);
  if (result != 0) job->resultCode.store(result);
  SplitJobWriteTimeLine("done", kSplitActionCoordinateFile);
  if (UIWindow dialog = job->dialog.load()) {
    // Sent, not posted: the dialog answers before it goes, so it never outlives the job.
    UISendMessage(dialog, kUIMsgUser, 0, 0);
    job->dialog.store(nullptr);
  }
  SplitJobMarkFinished(job);
  return 0;
}

ErrorNumber SplitByCoordinateFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                       uint32_t shareSource, const char* coordinatePath,
                                       const char* outputFolder, int32_t digits,
                                       int32_t firstNumber, uint32_t paperSizeMode,
                                       uint32_t appendFlag, uint32_t overwrite,
                                       uint32_t updateMode) {
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) ||
      !SplitTextFitsJob(coordinatePath, kTextCoordinateFileLabel) ||
      !SplitTextFitsJob(outputFolder, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  SplitJob* job = SplitJobCreate();
  // A start that made no job never reports success.
  if (job == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  job->appendFlag = appendFlag;
  job->updateMode = updateMode;
  SplitCopyJobText(job->secondPath, coordinatePath);
  SplitCopyJobText(job->outputPath, outputFolder);
  SplitCopyJobText(job->inputPath, inputPath);
  job->shareSource = shareSource;
  job->paperSizeMode = paperSizeMode;
  job->namingType = overwrite != 0 ? NamingOverwrite : NamingAddSuffix;
  job->nextNumber = firstNumber;
  job->digits = digits;
  SplitByControlFileRememberJob(job, job->outputPath);
  return SplitJobLaunch(job, instance, parent, &SplitByCoordinateFileWorker, 1);
}

ErrorNumber SplitByCoordinateFileInteractive(UIModule instance, UIWindow parent,
                                             uint32_t appendFlag, uint32_t overwrite,
                                             uint32_t updateMode) {
  PFPath source = nullptr;
  ErrorNumber err = PFChoosePdfFile(&source, 0, "Choose a PDF file");
  if (err != 0) return err;
  UIFileDialog request;
  request.title = "Choose a coordinate file";
  request.filters = {{"Coordinate file (*.crd)", "*.crd"}, {"Any File (*.*)", "*.*"}};
  request.mustExist = true;
  request.maxChars = 659;
  std::string coordinatePath;
  std::string folder;
  if (UIChooseFile(request, &coordinatePath) && ChooseOutputFolder(source, &folder)) {
    err = SplitByCoordinateFileStart(instance, parent, source, 0, coordinatePath.c_str(),
                                     folder.c_str(), 0, 0, 0, appendFlag, overwrite, updateMode);
  }
  PFDestroyPath(source);
  return err;
}
