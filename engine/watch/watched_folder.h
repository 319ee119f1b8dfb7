// Watched folders: a thread of its own takes each matching file dropped into an input folder,
// moves it to a busy folder, splits it by the folder's WatchMode and files it in a done or an
// error folder. The settings record is process-wide, loaded at start and stored at exit.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/job/split_job.h"
#include "engine/job/watched_folder_settings.h"
#include "core/types.h"
#include "platform/ui/ui.h"

inline constexpr size_t kWatchedFolderSettingsBytes = 1572;
static_assert(sizeof(WatchedFolderSettings) == kWatchedFolderSettingsBytes);

// The registry value of the settings, with its header's first and second values.
inline constexpr const char* kWatchedFolderValueName = "ZNKTQuorvexWF";
inline constexpr int32_t kWatchedFolderBlobFirst = 1;
inline constexpr int32_t kWatchedFolderBlobSecond = 3;

inline constexpr int32_t kWatchedFolderSetUpTemplate = 129;
inline constexpr int32_t kWatchedFolderDialogTemplate = 138;

// Items of the set-up dialog (template 129).
enum : int32_t {
  kSetUpInput = 1000,
  kSetUpBusy = 1006,
  kSetUpOutput = 1008,
  kSetUpDone = 1001,
  kSetUpError = 1002,
  kSetUpSuffix = 1010,
  kSetUpBrowseInput = 1003,
  kSetUpBrowseBusy = 1007,
  kSetUpBrowseOutput = 1009,
  kSetUpBrowseDone = 1004,
  kSetUpBrowseError = 1005,
  kSetUpSubfolders = 1039,     // placement 0
  kSetUpDirectly = 1038,       // placement 1
  kSetUpOverwrite = 1046,      // namingType 2
  kSetUpUpdateMode = 1057,
};

// Items the watcher dialog adds to the progress dialog's, hidden until an input fails.
enum : int32_t {
  kWatcherItemErrorPicture = 1042,
  kWatcherItemErrorText = 1043,
};
// The picture item 1042 shows, registered in each module that carries the watcher's template.
inline constexpr int32_t kWatcherErrorPicture = 142;
void WatchedFolderRegisterPictures(UIModule module);
inline constexpr const char* kTextWatcherErrors =
    "Errors were encountered during processing. The errant files have been moved to the error "
    "folder.";

// Reported (409, with the folder's path) when the input folder cannot be read; the watched
// folder goes on looking for it. The report names the folder as the one that failed, as
// "input folder: <path>".
inline constexpr const char* kTextInputFolderMissing =
    "Input folder of the watched folder not found; still watching for it";
inline constexpr const char* kTextInputFolderLabel = "input folder";

// Every report made while a watched folder has an input in hand names it:
// "Input file: <its path where it is now>" (ReportSetThreadSubject).
inline constexpr const char* kTextInputFileLabel = "Input file";

// Process-wide values.
extern WatchedFolderSettings gWatchedFolderSettings;
extern char gWatchedFolderCoordinateFile[kWatchedFolderTextSize];
extern std::atomic<int32_t> gWatchedFolderCascade;  // starts at 1

// Settings: defaults (the five folders below the per-user state folder, namingType 1), then the
// stored value; placement always starts at 0. Text fields come back terminated, a namingType
// other than 2 as 1 and an updateMode other than 1 as 0.
void WatchedFolderLoadSettings();
void WatchedFolderSaveSettings();

// Registry blobs: a 12-byte header (first, second, the tag "sLEQ") and the data, as one binary
// value under the per-user key "Software\Kestrine". The two unnamed arguments play no part.
void RegStoreBlob(const char* valueName, const void* unused1, const void* unused2, int32_t first,
                  int32_t second, const void* data, int32_t size);
// Copies the data out only when the stored value is size + 12 bytes with the same header.
void RegLoadBlob(const char* valueName, const void* unused1, const void* unused2, int32_t first,
                 int32_t second, void* dataOut, int32_t size);
// A DWORD under the machine key "Software\Kestrine\VORN Quorvex"; 0 when missing or not a DWORD.
int32_t RegReadProductDword(const char* valueName);

// Starts a watched folder without a dialog. 102 when the table refuses it, 503 when no job can
// be made, 101 when a folder is empty (a watched folder never works in the file system's root),
// 404 when a path does not fit; else 0 once its thread runs.
ErrorNumber WatchedFolderStart(UIModule instance, UIWindow parent, const char* coordinateFile,
                               const char* busyFolder, const char* inputFolder,
                               const char* outputFolder, const char* doneFolder,
                               const char* errorFolder, WatchMode watchMode,
                               uint32_t noSubfolder, uint32_t reserved, NamingType namingType,
                               uint32_t updateMode);

// Starts a watched folder after the set-up dialog; jobOut gets the job (null when none runs).
ErrorNumber WatchedFolderInteractive(UIModule instance, UIWindow parent, SplitJob** jobOut,
                                     WatchMode watchMode, const char* filePattern);

// The set-up dialog over gWatchedFolderSettings (the job's copy first, when showGlobal is 0).
// 1 on OK, else 0.
int WatchedFolderSetUp(UIModule instance, UIWindow parent, SplitJob* job, int showGlobal);
intptr_t WatchedFolderSetUpDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam);

// The folder chooser titled "Select a folder", opening at path; 1 when a folder was chosen,
// which then replaces path (kWatchedFolderTextSize bytes; a longer choice is refused).
int WatchedFolderBrowse(UIWindow owner, char* path);

// Launches the job's poll thread and, unless silent, its watcher dialog, placed in the cascade.
ErrorNumber WatchedFolderLaunch(UIModule instance, UIWindow parent, SplitJob* job);
intptr_t WatchedFolderDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);

// The poll thread; its argument is the job. A move that fails is reported once: the same
// failure of the same file into the same place is not reported again at the next pass, only
// after a move into that folder has worked (so a busy folder that cannot be made does not fill
// the log at every pass).
uint32_t WatchedFolderPoll(void* job);

// Called on a poll thread each time it has looked through its input folder, found nothing more
// to take and is about to sleep until the next pass; null (the default) calls nothing. A test
// counts passes with it where it would otherwise sleep for the poll interval and hope a pass
// came. Returns the previous hook.
using WatchedFolderIdleHook = void (*)(const SplitJob* job);
WatchedFolderIdleHook WatchedFolderSetIdleHook(WatchedFolderIdleHook hook);
// One input of modes 301 and 302, on the poll thread.
ErrorNumber WatchedFolderSplitPages(SplitJob* job);
ErrorNumber WatchedFolderSplitControlFile(SplitJob* job);

// Templates 129 and 138 for the front ends to register.
UIDialogTemplate WatchedFolderSetUpTemplate();
UIDialogTemplate WatchedFolderDialogTemplate();
