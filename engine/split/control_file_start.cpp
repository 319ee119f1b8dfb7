// Split by control file: the start, its dialogs and the worker.
#include <unistd.h>

#include <string>

#include "engine/split/control_file.h"
#include "engine/split/split_text.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_diagnostics.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "platform/ui/ui.h"

namespace {

// After the source is open: the control file is opened and its lines are run.
ErrorNumber RunWithControlFile(DobDoc source, SplitJob* job) {
  // Builds a path from the control file's name in secondPath, opens that file and wraps it in a
  // stream, runs the lines, then closes the stream and destroys the path whatever the run
  // returned.
  JobProgressShowStatus(job, kTextOpeningControlFile);
  JobProgressShowText(job, kJobItemSource, job->secondPath);
  PFPath path = PFCreatePath(job->secondPath, 0, SRC_LINE_FILE);
  // Nothing is open yet, so a failed path needs no cleanup.
  if (path == nullptr) return kErrNoMemSmall;
  SBStream stream = nullptr;
  ErrorNumber err = 0;
  {
    // Every failure of the control file names it, not the source.
    PFFile file = nullptr;
    // A shareSource above 0 opens the control file for shared reading; 0 asks for plain reading.
    err = PFOpenFileNamed(path, &file, job->shareSource > 0 ? kPFReadShared : kPFRead, 0,
                          kTextControlFileLabel, job->secondPath);
    if (err == 0) {
      err = SBOpenStream(file, &stream);
      if (err != 0) PFCloseFile(file);  // the stream owns the file only once it exists
    }
  }
  // The stream is closed only when it was opened; the run's result, or the opening failure, is
  // what the worker gets back.
  if (err == 0) {
    err = SplitByControlFileRun(source, stream, job->outputPath, job);
    SBCloseStream(stream);
  }
  PFDestroyPath(path);
  return err;
}

}  // namespace

uint32_t SplitByControlFileWorker(void* argument) {
  // The source is always opened for exclusive reading; shareSource concerns the control file.
  static const SplitWorkerMode kMode{kSplitActionControlFile, &RunWithControlFile, false, false,
                                     false, true, false};
  // The job's outcome stays with the job; the thread itself always ends with 0.
  SplitJobRunWorker(static_cast<SplitJob*>(argument), kMode);
  return 0;
}

ErrorNumber SplitByControlFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                    uint32_t shareSource, const char* controlPath,
                                    const char* outputFolder, uint32_t deleteExisting,
                                    uint32_t appendFlag, uint32_t updateMode) {
  // All three texts are checked before a job exists, so a refused path leaves nothing to free and
  // no thread starts.
  if (!SplitTextFitsJob(inputPath, kTextInputLabel) ||
      !SplitTextFitsJob(controlPath, kTextControlFileLabel) ||
      !SplitTextFitsJob(outputFolder, kTextOutputLabel)) {
    return kErrBadFilename;
  }
  ErrorNumber made = 0;
  SplitJob* job = SplitJobCreateForStart(&made);
  // made holds why no job could be created.
  if (job == nullptr) return made;
  // The checks above guarantee that each copy fits its field.
  SplitCopyJobText(job->inputPath, inputPath);
  SplitCopyJobText(job->secondPath, controlPath);
  SplitCopyJobText(job->outputPath, outputFolder);
  job->shareSource = shareSource;
  job->deleteExisting = deleteExisting;
  job->appendFlag = appendFlag;
  job->updateMode = updateMode;
  SplitByControlFileRememberJob(job, job->outputPath);
  return SplitJobLaunch(job, instance, parent, &SplitByControlFileWorker, 1);
}

ErrorNumber SplitByControlFileInteractive(UIModule instance, UIWindow parent, uint32_t fullPath,
                                          uint32_t appendFlag, uint32_t updateMode) {
  PFPath source = nullptr;
  ErrorNumber err = PFChoosePdfFile(&source, 0, "Choose a PDF file");
  // A cancelled or failed source choice ends here, before any other dialog.
  if (err != 0) return err;
  UIFileDialog request;
  request.title = "Choose a tab delimited database";
  request.filters = {{"Tab delimited file (*.txt)", "*.txt"}, {"Any File (*.*)", "*.*"}};
  request.mustExist = true;
  request.maxChars = 659;
  std::string controlPath;
  std::string folder;
  // The folder dialog appears only when fullPath is 0; cancelling either dialog skips the start
  // and leaves err at 0 from the source choice.
  if (UIChooseFile(request, &controlPath) && (fullPath != 0 || SplitChooseOutputFolder(&folder))) {
    err = SplitByControlFileStart(instance, parent, source, 0, controlPath.c_str(),
                                  fullPath != 0 ? "" : folder.c_str(), 0, appendFlag, updateMode);
  }
  // The chosen source path is destroyed whether or not the split started.
  PFDestroyPath(source);
  return err;
}
