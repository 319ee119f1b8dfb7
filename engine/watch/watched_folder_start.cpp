// Starting a watched folder: with or without the set-up dialog, its launch, the watcher dialog
// and the folder chooser.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/job/split_job_table.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/split_text.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "platform/ui/ui_checks.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_positions.h"

namespace {

// The OK handler reads each edit into a buffer of this size plus one byte. CopyField then cuts the
// text to fit the record field.
constexpr int32_t kSetUpEditChars = 257;

// Links each folder's edit box and browse button to the record field it fills, so the dialog can
// loop over one table instead of handling five cases.
struct FolderField {
  int32_t edit;
  int32_t browse;
  char (WatchedFolderSettings::*field)[kWatchedFolderTextSize];
};

// Order matters: CheckFolders pairs these entries by position with its list of folder names.
constexpr FolderField kFolderFields[] = {
    {kSetUpInput, kSetUpBrowseInput, &WatchedFolderSettings::inputFolder},
    {kSetUpBusy, kSetUpBrowseBusy, &WatchedFolderSettings::busyFolder},
    {kSetUpOutput, kSetUpBrowseOutput, &WatchedFolderSettings::outputFolder},
    {kSetUpDone, kSetUpBrowseDone, &WatchedFolderSettings::doneFolder},
    {kSetUpError, kSetUpBrowseError, &WatchedFolderSettings::errorFolder},
};

// A null text stores an empty string. Longer text is cut so the terminator still fits.
void CopyField(char (&field)[kWatchedFolderTextSize], const char* text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text != nullptr ? text : "", sizeof field - 1);
}

// Backslashes become slashes and trailing slashes are dropped, so "C:\out\" becomes "C:/out",
// while "/" alone is kept. mkdir creates only the last level of the path, and an existing folder
// is left as it is.
void MakeOneFolder(const char* folder) {
  std::string path = folder;
  for (char& ch : path) ch = ch == '\\' ? '/' : ch;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!path.empty()) mkdir(path.c_str(), 0777);
}

// An empty folder would put the watched folder's files in the file system's root ("/" + name):
// refused before anything runs.
ErrorNumber CheckFolders(const WatchedFolderSettings& settings, UIWindow owner) {
  // Reports the first empty folder by its name and returns at once, so folders after it are not
  // checked.
  static const char* const kNames[] = {"input", "busy", "output", "done", "error"};
  int index = 0;
  for (const auto& folder : kFolderFields) {
    if ((settings.*folder.field)[0] == '\0') {
      ReportErrorDetailedAnsi(kErrBadParameter, owner, SRC_LINE_FILE,
                              "A watched folder needs every one of its folders",
                              kNames[index], nullptr, nullptr, nullptr, nullptr);
      return kErrBadParameter;
    }
    ++index;
  }
  return 0;
}

// A coordinate file that cannot be read would send every input to the error folder: it is
// refused before the watch starts, named as the file that failed, with the system's reason.
ErrorNumber CheckCoordinateFile(const char* path) {
  // While this scope lives, any error report names the coordinate file, so a failed open is
  // reported as that file's.
  const ReportThreadFileScope named(kTextCoordinateFileLabel, path);
  PFFile file = nullptr;
  // Opens the file for shared reading and closes it at once. This only tests that the file can be
  // opened; its contents are not checked.
  const ErrorNumber err = PFOpenFile(path != nullptr ? path : "", &file, kPFReadShared, 0);
  if (err == 0) PFCloseFile(file);
  return err;
}

}  // namespace

// Extends the job progress dialog to 175 units high, adds an error picture and text at y 105, and
// moves Pause and Stop to y 150 below them.
UIDialogTemplate WatchedFolderDialogTemplate() {
  UIDialogTemplate dialog = JobProgressDialogTemplate();
  dialog.id = kWatchedFolderDialogTemplate;
  dialog.caption = "Watched Folder";
  dialog.height = 175;
  dialog.items.push_back(
      {kWatcherItemErrorPicture, UIItemKind::kPicture, std::to_string(kWatcherErrorPicture), 7,
       105, 20, 20, false});
  dialog.items.push_back(
      {kWatcherItemErrorText, UIItemKind::kStatic, kTextWatcherErrors, 32, 105, 220, 16, false});
  for (auto& item : dialog.items) {
    if (item.id == kJobItemPause || item.id == kJobItemStop) item.y = 150;
  }
  return dialog;
}

// The set-up dialog procedure handles these item ids. The labels with id -1 are never addressed.
UIDialogTemplate WatchedFolderSetUpTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kWatchedFolderSetUpTemplate;
  dialog.caption = "Watched Folder Set Up";
  dialog.width = 400;
  dialog.height = 200;
  using K = UIItemKind;
  dialog.items = {
      {-1, K::kStatic, "Input folder:", 7, 10, 130, 8, true},
      {kSetUpInput, K::kEdit, "", 140, 8, 200, 12, true},
      {kSetUpBrowseInput, K::kButton, "Browse...", 345, 8, 45, 12, true},
      {-1, K::kStatic, "Busy folder:", 7, 26, 130, 8, true},
      {kSetUpBusy, K::kEdit, "", 140, 24, 200, 12, true},
      {kSetUpBrowseBusy, K::kButton, "Browse...", 345, 24, 45, 12, true},
      {-1, K::kStatic, "Output folder (empty for full paths):", 7, 42, 130, 8, true},
      {kSetUpOutput, K::kEdit, "", 140, 40, 200, 12, true},
      {kSetUpBrowseOutput, K::kButton, "Browse...", 345, 40, 45, 12, true},
      {-1, K::kStatic, "Done folder:", 7, 58, 130, 8, true},
      {kSetUpDone, K::kEdit, "", 140, 56, 200, 12, true},
      {kSetUpBrowseDone, K::kButton, "Browse...", 345, 56, 45, 12, true},
      {-1, K::kStatic, "Error folder:", 7, 74, 130, 8, true},
      {kSetUpError, K::kEdit, "", 140, 72, 200, 12, true},
      {kSetUpBrowseError, K::kButton, "Browse...", 345, 72, 45, 12, true},
      {-1, K::kStatic, "Suffix:", 7, 90, 130, 8, true},
      {kSetUpSuffix, K::kEdit, "", 140, 88, 60, 12, true},
      {kSetUpSubfolders, K::kRadioButton, "A subfolder for each file", 7, 108, 150, 10, true},
      {kSetUpDirectly, K::kRadioButton, "Directly into the output folder", 7, 120, 150, 10,
       true},
      {kSetUpOverwrite, K::kCheckBox, "Overwrite existing files", 7, 136, 150, 10, true},
      {kSetUpUpdateMode, K::kCheckBox, "Update links and bookmarks", 7, 148, 150, 10, true},
      {kUIIdOk, K::kDefaultButton, "OK", 280, 178, 50, 14, true},
      {kUIIdCancel, K::kButton, "Cancel", 340, 178, 50, 14, true},
  };
  return dialog;
}

// path must hold kWatchedFolderTextSize bytes and serves as both the starting folder and the
// result. A chosen folder that would not fit with its terminator is refused, and path is left
// unchanged. Returns 1 only when path was replaced.
int WatchedFolderBrowse(UIWindow owner, char* path) {
  if (path == nullptr) return 0;
  UIFolderDialog request;
  request.owner = owner;
  request.title = "Select a folder";
  request.initialFolder = path;
  std::string chosen;
  if (!UIChooseFolder(request, &chosen)) return 0;
  if (chosen.size() >= kWatchedFolderTextSize) return 0;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return 1;
}

// Edits the global record directly. The job pointer passed in lParam is kept as window user data,
// and on OK the job receives a copy of the global.
intptr_t WatchedFolderSetUpDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
  WatchedFolderSettings& global = gWatchedFolderSettings;
  switch (message) {
    case kUIMsgInitDialog: {
      UISetWindowUserData(dialog, lParam);
      for (const auto& folder : kFolderFields) {
        UISetItemText(dialog, folder.edit, global.*folder.field);
      }
      UISetItemText(dialog, kSetUpSuffix, global.suffix);
      // Placement 0 checks the subfolder button and 1 checks the direct one. Any other value
      // leaves both unchecked.
      UICheckItem(dialog, kSetUpSubfolders, global.placement == 0);
      UICheckItem(dialog, kSetUpDirectly, global.placement == 1);
      UICheckItem(dialog, kSetUpOverwrite,
                  global.namingType == static_cast<int32_t>(NamingOverwrite));
      UICheckItem(dialog, kSetUpUpdateMode, global.updateMode == 1);
      return 1;
    }
    case kUIMsgCommand: {
      // The low 16 bits of wParam carry the id of the control that sent the command.
      const int32_t item = static_cast<int32_t>(wParam & 0xFFFF);
      if (item == kUIIdOk) {
        char text[kSetUpEditChars + 1];
        // Reads the folder texts back through the same table that filled the edits on init.
        for (const auto& folder : kFolderFields) {
          UIGetItemText(dialog, folder.edit, text, sizeof text);
          CopyField(global.*folder.field, text);
        }
        UIGetItemText(dialog, kSetUpSuffix, text, sizeof text);
        CopyField(global.suffix, text);
        // Folders are created only on OK, after their texts are stored. Cancel therefore creates
        // nothing on disk.
        MakeOneFolder(global.busyFolder);
        MakeOneFolder(global.inputFolder);
        MakeOneFolder(global.outputFolder);
        MakeOneFolder(global.doneFolder);
        MakeOneFolder(global.errorFolder);
        global.placement = UIIsItemChecked(dialog, kSetUpDirectly) ? 1 : 0;
        global.namingType =
            UIIsItemChecked(dialog, kSetUpOverwrite) ? NamingOverwrite : NamingAddSuffix;
        global.updateMode = UIIsItemChecked(dialog, kSetUpUpdateMode) ? 1 : 0;
        // With no job attached, only the global record is updated.
        if (auto* job = reinterpret_cast<SplitJob*>(UIGetWindowUserData(dialog))) {
          job->settings = global;
        }
        // Returns 1 so that WatchedFolderSetUp accepts the record. Cancel ends the dialog with 2,
        // which makes WatchedFolderSetUp return 0.
        UIEndDialog(dialog, 1);
        return 1;
      }
      if (item == kUIIdCancel) {
        UIEndDialog(dialog, 2);
        return 1;
      }
      for (const auto& folder : kFolderFields) {
        if (item == folder.browse) {
          // The browser opens at the folder the edit shows now (typed, perhaps), not at the
          // one the record held when the dialog opened.
          char path[kWatchedFolderTextSize] = {};
          UIGetItemText(dialog, folder.edit, path, sizeof path);
          if (WatchedFolderBrowse(dialog, path)) {
            // Writes straight into the global. A browsed folder therefore stays in the global
            // record even if the dialog is cancelled afterwards.
            std::memcpy(global.*folder.field, path, sizeof path);
            UISetItemText(dialog, folder.edit, global.*folder.field);
          }
          return 1;
        }
      }
      if (item == kSetUpOverwrite || item == kSetUpUpdateMode) {
        // Each click flips the box's current state here.
        UICheckItem(dialog, item, !UIIsItemChecked(dialog, item));
        return 1;
      }
      // Radio buttons: choosing one clears the other.
      if (item == kSetUpSubfolders || item == kSetUpDirectly) {
        UICheckItem(dialog, kSetUpSubfolders, item == kSetUpSubfolders);
        UICheckItem(dialog, kSetUpDirectly, item == kSetUpDirectly);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

int WatchedFolderSetUp(UIModule instance, UIWindow parent, SplitJob* job, int showGlobal) {
  // With showGlobal 0 and a job, the job's record is first copied into the global, so the dialog
  // opens on the job's values. Otherwise it opens on the current global.
  if (showGlobal == 0 && job != nullptr) gWatchedFolderSettings = job->settings;
  const intptr_t result =
      UIDialogBoxParam(instance, kWatchedFolderSetUpTemplate, parent,
                       WatchedFolderSetUpDialogProc, reinterpret_cast<intptr_t>(job));
  if (result != 1) return 0;
  if (job != nullptr) {
    // OK has already copied the global into job->settings, so the job's separate naming and update
    // fields are taken from there.
    job->namingType = static_cast<NamingType>(job->settings.namingType);
    job->updateMode = static_cast<uint32_t>(job->settings.updateMode);
  }
  return 1;
}

intptr_t WatchedFolderDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  // Closing the window asks the job to stop rather than ending the dialog. Every other message
  // goes to the job progress handler.
  if (message == kUIMsgClose) {
    auto* job = reinterpret_cast<SplitJob*>(UIGetWindowUserData(dialog));
    SplitJobPressStop(job);
    return 1;
  }
  return JobProgressDialogProc(dialog, message, wParam, lParam);
}

ErrorNumber WatchedFolderLaunch(UIModule instance, UIWindow parent, SplitJob* job) {
  // The thread is resumed only at the end, so the dialog, item ids and counters set below are in
  // place before it runs.
  const ErrorNumber err = SplitJobCreateThread(job, &WatchedFolderPoll);
  if (err != 0) return err;
  PlatformThread thread = job->thread;
  UIWindow dialog = nullptr;
  // In silent mode no window is created, and the job's dialog stays null.
  if (gSilentMode.load() == 0) {
    dialog = UICreateDialogParam(instance, kWatchedFolderDialogTemplate, parent,
                                 WatchedFolderDialogProc, 0);
  }
  job->statusItem = kJobItemStatus;
  job->detailItem = kJobItemDetail;
  job->pageItem = kJobItemPageProgress;
  job->filesDone = 0;
  job->pagesDone = 0;
  if (dialog != nullptr) UISetWindowUserData(dialog, reinterpret_cast<intptr_t>(job));
  job->dialog.store(dialog);
  // Every launch takes the next cascade step, even when no window is shown.
  const int32_t n = gWatchedFolderCascade.fetch_add(1);
  if (dialog != nullptr) UISetWindowPosition(dialog, UICascadeX(n), UICascadeY(n));
  // The handle stays with the job: freeing the job waits for its thread.
  PlatformThreadResume(thread);
  return 0;
}

ErrorNumber WatchedFolderStart(UIModule instance, UIWindow parent, const char* coordinateFile,
                               const char* busyFolder, const char* inputFolder,
                               const char* outputFolder, const char* doneFolder,
                               const char* errorFolder, WatchMode watchMode,
                               uint32_t noSubfolder, uint32_t /*reserved*/,
                               NamingType namingType, uint32_t updateMode) {
  // Every path is length-checked first, the coordinate file under its own label. In
  // coordinate-file mode, the coordinate file must also open.
  if (WatchedFolderCanAdd(instance, parent) == 0) return kErrUnsuccessful;
  const char* paths[] = {coordinateFile, busyFolder, inputFolder,
                         outputFolder,   doneFolder, errorFolder};
  for (const char* path : paths) {
    const char* role = path == coordinateFile ? kTextCoordinateFileLabel : kTextWatchedFolderLabel;
    if (!SplitTextFitsJob(path, role)) return kErrBadFilename;
  }
  if (watchMode == WatchModeCoordinateFile) {
    if (const ErrorNumber bad = CheckCoordinateFile(coordinateFile); bad != 0) return bad;
  }
  // The folders go into a local record, not the global, and are checked for emptiness before any
  // job exists. A refusal therefore leaves nothing to free.
  WatchedFolderSettings settings{};
  CopyField(settings.busyFolder, busyFolder);
  CopyField(settings.inputFolder, inputFolder);
  CopyField(settings.outputFolder, outputFolder);
  CopyField(settings.doneFolder, doneFolder);
  CopyField(settings.errorFolder, errorFolder);
  settings.namingType = static_cast<int32_t>(namingType);
  settings.updateMode = static_cast<int32_t>(updateMode);
  if (const ErrorNumber bad = CheckFolders(settings, parent); bad != 0) return bad;

  SplitJob* job = SplitJobCreateWatch();
  if (job == nullptr) {
    ShowWarning("Out of memory", parent);
    return kErrNoMem;
  }
  job->watchMode = watchMode;
  job->namingType = namingType;
  job->updateMode = updateMode;
  job->noSubfolder = noSubfolder;
  job->settings = settings;
  // A direct start watches only files matching "*.pdf", and the coordinate file path is stored in
  // secondPath.
  SplitCopyJobText(job->filePattern, "*.pdf");
  SplitCopyJobText(job->secondPath, coordinateFile);
  return WatchedFolderLaunch(instance, parent, job);
}

ErrorNumber WatchedFolderInteractive(UIModule instance, UIWindow parent, SplitJob** jobOut,
                                     WatchMode watchMode, const char* filePattern) {
  // jobOut stays null unless a job launches after its folders pass the check. Cancel or an empty
  // folder marks the job finished instead.
  if (jobOut != nullptr) *jobOut = nullptr;
  if (WatchedFolderCanAdd(instance, parent) == 0) return kErrUnsuccessful;
  SplitJob* job = SplitJobCreateWatch();
  if (job == nullptr) {
    ShowWarning("Out of memory", parent);
    return kErrNoMem;
  }
  job->watchMode = watchMode;
  SplitCopyJobText(job->filePattern, filePattern);
  // showGlobal 1 opens the dialog on the global record. Cancelling returns 0, which is not an
  // error.
  if (WatchedFolderSetUp(instance, parent, job, 1) == 0) {
    SplitJobMarkFinished(job);
    return 0;
  }
  if (const ErrorNumber bad = CheckFolders(job->settings, parent); bad != 0) {
    SplitJobMarkFinished(job);
    return bad;
  }
  if (jobOut != nullptr) *jobOut = job;
  // The global coordinate file is copied in only when it is non-empty. Otherwise secondPath keeps
  // what SplitJobCreateWatch set.
  if (gWatchedFolderCoordinateFile[0] != '\0') {
    SplitCopyJobText(job->secondPath, gWatchedFolderCoordinateFile);
  }
  return WatchedFolderLaunch(instance, parent, job);
}
