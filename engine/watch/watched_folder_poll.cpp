// The poll thread of a watched folder and the splits it runs on each input.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/split/control_file.h"
#include "engine/split/split_pages.h"
#include "engine/split/coordinate_file.h"
#include "engine/watch/watch_files.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_progress.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"
#include "platform/sys/clock.h"
#include "platform/ui/ui_queue.h"

namespace {

constexpr uint32_t kPausedSleepMs = 1000;
constexpr uint32_t kIdleSleepMs = 3000;
constexpr uint32_t kSleepSliceMs = 50;
constexpr int32_t kControlLineChars = 997;
constexpr size_t kControlPathLimit = kSplitJobTextSize - 1;

std::atomic<WatchedFolderIdleHook> gIdleHook{nullptr};

bool Ending(const SplitJob* job) { return job->cancel.load() != 0 || job->windDown.load() != 0; }

// Sleeps up to milliseconds, waking early when the watched folder is asked to end.
void SleepUnlessEnding(const SplitJob* job, uint32_t milliseconds) {
  for (uint32_t slept = 0; slept < milliseconds && !Ending(job); slept += kSleepSliceMs) {
    PlatformSleepMs(kSleepSliceMs);
  }
}

void Show(const SplitJob* job, const char* status, const char* source) {
  JobProgressShowStatus(job, status);
  if (source != nullptr) JobProgressShowText(job, kJobItemSource, source);
}

void CloseDialog(SplitJob* job) {
  if (UIWindow dialog = job->dialog.load()) {
    UISendMessage(dialog, kUIMsgUser, 0, 0);
    job->dialog.store(nullptr);
  }
}

// The name without a final ".pdf" in any case.
std::string BaseName(const std::string& name) {
  if (name.size() >= 4) {
    std::string end = name.substr(name.size() - 4);
    for (char& ch : end) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (end == ".pdf") return name.substr(0, name.size() - 4);
  }
  return name;
}

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
  return folder + "/";
}

// Makes folder (one level); the path as made when it was not there before, else "".
std::string MakeFolder(const std::string& folder) {
  std::string path = folder;
  for (char& ch : path) ch = ch == '\\' ? '/' : ch;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return mkdir(path.c_str(), 0777) == 0 ? path : std::string();
}

// A watched input folder that cannot be read is reported once, naming it as the folder that
// failed; it is looked for on every pass, and once it has been read again a new loss is
// reported again.
void ReportInputFolderLost(const std::string& input, int error) {
  const ErrorNumber number = error == ENOENT || error == ENOTDIR ? kErrDirNotFound : kErrIO;
  const std::string text =
      std::string(kTextInputFolderMissing) + " (" + std::strerror(error) + ")";
  ReportFileErrorDetailed(number, SRC_LINE_FILE, kTextInputFolderLabel, input.c_str(),
                          text.c_str(), input.c_str(), std::strerror(error));
}

// A move that failed, reported twice: the system's reason, then where the file is and where it
// was going. Only a destination whose every numbered name is taken is 419 ("File already
// exists"); any other failure is the system's, 403, as the file layer reports it. The first
// report names the destination as the file that failed ("busy folder: busy/in.pdf").
void ReportMoveError(const char* which, int error, const std::string& sourceText,
                     const std::string& dest) {
  const ErrorNumber number = error == EEXIST ? kErrFileExists : kErrIO;
  char text[160];
  std::snprintf(text, sizeof text, "Error moving file to '%s' folder.  number = %ld", which,
                static_cast<long>(error));
  const std::string label = std::string(which) + " folder";
  ReportFileErrorDetailed(number, SRC_LINE_FILE, label.c_str(), dest.c_str(), text,
                          std::strerror(error), std::strerror(error));
  const std::string destText = "dest: " + dest;
  ReportErrorDetailedAnsi(number, nullptr, SRC_LINE_FILE, sourceText.c_str(), destText.c_str(),
                          nullptr, nullptr, nullptr, nullptr);
}

// The failed moves reported so far, by the folder they were going into: the same failure of the
// same file to the same place is reported once, and again only once a move into that folder has
// worked. An input that cannot go into busy stays in the input folder and is tried at every
// pass; without this its two reports came again every few seconds for as long as it lasted.
class MoveFailures {
 public:
  bool IsNew(const char* which, int error, const std::string& source, const std::string& dest) {
    return seen_[which].insert(std::to_string(error) + '\n' + source + '\n' + dest).second;
  }
  void Worked(const char* which) { seen_.erase(which); }

 private:
  std::map<std::string, std::set<std::string>> seen_;
};

// The input in hand, named by every report this thread makes until it is filed.
class InputInHand {
 public:
  explicit InputInHand(const std::string& path) { At(path); }
  ~InputInHand() { ReportSetThreadSubject(nullptr, nullptr); }
  InputInHand(const InputInHand&) = delete;
  InputInHand& operator=(const InputInHand&) = delete;
  void At(const std::string& path) { ReportSetThreadSubject(kTextInputFileLabel, path.c_str()); }
};

// Moves source into folder (made first, with any folder above it, as the output folder is),
// numbered so that nothing is replaced. 0, or the errno that kept the file where it is: the
// folder's own when it could not be made, since the move then fails only because of it.
int MoveInto(const std::string& source, const std::string& folder, const std::string& name,
             std::string* pathOut) {
  const int folderError = WatchMakeFolder(folder);
  const int moved = WatchMoveNumbered(source, folder, name, pathOut);
  return moved != 0 && folderError != 0 ? folderError : moved;
}

// A name the watched folder will not take: it would leave the folders it belongs in.
bool NameStaysOut(const std::string& name) {
  const std::string base = BaseName(name);
  return name.find('\\') != std::string::npos || base.empty() || base == "." || base == "..";
}

// Steps 5c: the output prefix of one input; false (reported) when it does not fit the job.
// madeOut gets the subfolder made for the input ("" when none was made).
bool MakeOutputPath(SplitJob* job, const std::string& base, std::string* madeOut) {
  std::string output = WithSeparator(job->settings.outputFolder);
  if (job->settings.placement == 0) {
    output += base;
    *madeOut = MakeFolder(output);
    output = WithSeparator(output);
    if (job->watchMode == WatchModeSinglePages) output += base;
  }
  if (output.size() > kControlPathLimit) {
    ReportFileError(kErrBadFilename, SRC_LINE_FILE, kTextOutputLabel, output.c_str(),
                    "Path of the fragments is too long", "");
    return false;
  }
  std::memcpy(job->outputPath, output.c_str(), output.size() + 1);
  return true;
}

// Steps 5g to 5j for an input now in busy. Returns false when the watched folder ends.
bool SplitAndFile(SplitJob* job, const std::string& name, const std::string& busyPath,
                  bool outputFits, MoveFailures* failures) {
  std::memcpy(job->inputPath, busyPath.c_str(), busyPath.size() + 1);
  ErrorNumber result = kErrBadFilename;
  if (outputFits) {
    switch (job->watchMode) {
      case WatchModeSinglePages:
        result = WatchedFolderSplitPages(job);
        break;
      case WatchModeControlFile:
        std::memcpy(job->secondPath, busyPath.c_str(), busyPath.size() + 1);
        result = WatchedFolderSplitControlFile(job);
        break;
      case WatchModeCoordinateFile:
        result = SplitByCoordinateFileRun(job);
        break;
      default:
        result = kErrBadParameter;
        ReportError(result, SRC_LINE_FILE);
        break;
    }
  }
  // A split stopped part-way is not done: the input goes to error, and the stop is reported.
  if (result == 0 && job->cancel.load() != 0) {
    result = kErrUserCancel;
    ReportErrorDetailedAnsi(kErrUserCancel, nullptr, SRC_LINE_FILE, "Stopped before the end",
                            busyPath.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  const bool failed = result != 0;
  if (failed) {
    Show(job, "Error.  Moving file to error folder.", nullptr);
    if (UIWindow dialog = job->dialog.load()) {
      UIShowItem(dialog, kWatcherItemErrorPicture, 1);
      UIShowItem(dialog, kWatcherItemErrorText, 1);
    }
  } else {
    Show(job, "Moving file to done folder.", nullptr);
  }
  const std::string folder = failed ? job->settings.errorFolder : job->settings.doneFolder;
  const char* which = failed ? "error" : "done";
  std::string dest;
  const int moved = MoveInto(busyPath, folder, name, &dest);
  if (moved != 0) {
    // The input stays in busy, and the report says so: nothing is left there unannounced.
    const std::string where = "source: " + busyPath + " (it stays in the busy folder)";
    if (failures->IsNew(which, moved, where, dest)) ReportMoveError(which, moved, where, dest);
    Show(job,
         failed ? "File could not be moved to error folder"
                : "File could not be moved to done folder",
         busyPath.c_str());
  } else {
    failures->Worked(which);
    Show(job, "Moved file.", nullptr);
  }
  return !Ending(job);
}

// The document of path, opened on the job's flags; every part opened is closed on failure.
struct OpenSource {
  PFPath path = nullptr;
  SBStream stream = nullptr;
  DobDoc document = nullptr;

  ErrorNumber Open(const char* text, SplitJob* job, bool withDocument) {
    path = PFCreatePath(text, 0, SRC_LINE_FILE);
    if (path == nullptr) return kErrNoMemSmall;
    PFFile file = nullptr;
    ErrorNumber err = PFOpenFile(path, &file, kPFRead, 0);
    if (err != 0) return err;
    err = SBOpenStream(file, &stream);
    if (err != 0) {
      stream = nullptr;
      PFCloseFile(file);
      return err;
    }
    if (!withDocument) return 0;
    const OPSourceNameScope named(text);
    err = DobDocOpen(stream, &document, job->dialog.load(), job->pageItem, &job->cancel);
    if (err != 0) document = nullptr;
    return err;
  }

  ErrorNumber Close() {
    ErrorNumber err = 0;
    if (document != nullptr) err = DobDocClose(document, 0);
    if (stream != nullptr) SBCloseStream(stream);
    if (path != nullptr) PFDestroyPath(path);
    document = nullptr;
    stream = nullptr;
    path = nullptr;
    return err;
  }
};

}  // namespace

ErrorNumber WatchedFolderSplitPages(SplitJob* job) {
  Show(job, "Opening source file", job->inputPath);
  OpenSource source;
  ErrorNumber result = source.Open(job->inputPath, job, true);
  if (result == 0) {
    JobProgressShowText(job, kJobItemPageProgress, " ");
    result = SplitIntoPagesRun(source.document, job->outputPath, job);
  }
  Show(job, "Closing source file", job->inputPath);
  const ErrorNumber closed = source.Close();
  if (result == 0) result = closed;
  if (job->cancel.load() != 0) CloseDialog(job);
  return result;
}

ErrorNumber WatchedFolderSplitControlFile(SplitJob* job) {
  Show(job, "Opening control file", job->secondPath);
  OpenSource control;
  ErrorNumber result = control.Open(job->secondPath, job, false);
  if (result == 0) {
    Show(job, "Reading line of control file", nullptr);
    char line[kControlLineChars + 1] = {};
    const ErrorNumber read = SBReadLine(control.stream, line, sizeof line);
    if (read == kErrEndOfFile && line[0] == '\0') {
      control.Close();
      return 0;
    }
    if (read != 0 && read != kErrEndOfFile) {
      result = read;
    } else if (std::strlen(line) > kControlPathLimit) {
      // The PDF's path must fit the job's input field.
      result = kErrBadFilename;
      ReportErrorDetailedAnsi(result, nullptr, SRC_LINE_FILE, "Path of the PDF is too long",
                              line, nullptr, nullptr, nullptr, nullptr);
    } else {
      std::memcpy(job->inputPath, line, std::strlen(line) + 1);
      Show(job, "Opening PDF file", job->inputPath);
      OpenSource pdf;
      result = pdf.Open(job->inputPath, job, true);
      if (result == 0) {
        JobProgressShowText(job, kJobItemPageProgress, " ");
        result = SplitByControlFileRun(pdf.document, control.stream, job->outputPath, job);
      }
      const ErrorNumber closed = pdf.Close();
      if (result == 0) result = closed;
    }
  }
  Show(job, "Closing control file", job->secondPath);
  control.Close();
  return result;
}

WatchedFolderIdleHook WatchedFolderSetIdleHook(WatchedFolderIdleHook hook) {
  return gIdleHook.exchange(hook);
}

uint32_t WatchedFolderPoll(void* argument) {
  SplitJob* job = static_cast<SplitJob*>(argument);
  const std::string input = job->settings.inputFolder;
  WatchSearch search;
  std::set<std::string> leftAlone;  // names reported once and left in the input folder
  bool inputLost = false;           // the input folder's absence has been reported
  MoveFailures failures;
  for (;;) {
    while (job->paused.load() != 0 && !Ending(job)) {
      Show(job, "Paused", nullptr);
      SleepUnlessEnding(job, kPausedSleepMs);
    }
    if (Ending(job)) break;
    if (UIWindow dialog = job->dialog.load()) {
      SplitByControlFileShowMemoryUsage(dialog);
      UISetItemText(dialog, kJobItemStatus, "Waiting for file");
      UISetItemText(dialog, kJobItemSource, "");
      UISetItemText(dialog, kJobItemFragment, "");
      UISetItemText(dialog, kJobItemPageCount, "");
    }

    WatchSearch stop;
    WatchSearchStart(&stop, input, "*.die");
    std::string dieName;
    if (WatchSearchNext(&stop, input, &dieName)) {
      unlink(WatchJoin(input, dieName).c_str());
      gAppIsReadyToDie.store(1);
    }

    if (!search.open) {
      WatchSearchStart(&search, input, job->filePattern);
      if (search.folderError != 0 && !inputLost) ReportInputFolderLost(input, search.folderError);
      inputLost = search.folderError != 0;
    }
    std::string name;
    if (!WatchSearchNext(&search, input, &name)) {
      WatchSearchClose(&search);
      if (const WatchedFolderIdleHook hook = gIdleHook.load()) hook(job);
      SleepUnlessEnding(job, kIdleSleepMs);
      if (Ending(job)) break;
      continue;
    }
    const std::string source = WatchJoin(input, name);
    if (NameStaysOut(name)) {
      if (leftAlone.insert(name).second) {
        ReportFileError(kErrBadFilename, SRC_LINE_FILE, kTextInputFileLabel, source.c_str(),
                        "File name cannot be used; the file stays in the input folder", "");
      }
      continue;
    }
    if (WatchFileInUse(source)) continue;

    InputInHand inHand(source);
    std::strncpy(job->inputPath, source.c_str(), sizeof job->inputPath - 1);
    if (job->watchMode == WatchModeCoordinateFile && job->noSubfolder != 0) {
      job->settings.placement = 1;
    }
    Show(job, "Found file", source.c_str());

    std::string busyPath;
    const int moved = MoveInto(source, job->settings.busyFolder, name, &busyPath);
    if (moved != 0) {
      if (failures.IsNew("busy", moved, source, busyPath)) {
        ReportMoveError("busy", moved, "source: " + source, busyPath);
      }
      Show(job, "File could not be moved to busy folder", source.c_str());
      continue;
    }
    failures.Worked("busy");
    inHand.At(busyPath);
    WatchSearchClose(&search);
    // Only an input taken into busy gets its output folder: one that stays in the input folder
    // is looked at again at every pass.
    std::string madeFolder;
    const bool outputFits = MakeOutputPath(job, BaseName(name), &madeFolder);
    const bool goOn = SplitAndFile(job, name, busyPath, outputFits, &failures);
    // A subfolder made for the input that holds no fragment (its split failed or wrote none)
    // would only say that something was made: it goes (rmdir leaves one that holds anything).
    if (!madeFolder.empty()) rmdir(madeFolder.c_str());
    if (!goOn) break;
  }
  CloseDialog(job);
  SplitJobMarkFinished(job);
  return 0;
}
