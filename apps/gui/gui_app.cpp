#include "engine/version/module_version.h"
#include "apps/gui/gui_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "apps/common/end_signals.h"
#include "apps/common/job_ending.h"
#include "apps/common/product.h"
#include "apps/gui/main_dialog.h"
#include "apps/gui/gui_engine_calls.h"
#include "engine/job/split_job_table.h"
#include "pdflib/errors/report.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_files.h"
#include "platform/sys/thread.h"
#include "platform/sys/user_dirs.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_modal.h"
#include "platform/ui/ui_profile.h"

UIModule gGuiInstance = nullptr;

namespace {

std::atomic<bool> gEndAsked{false};
// A second signal asked for a second Stop of the jobs.
std::atomic<bool> gStopAgainAsked{false};

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool GuiAnyJobRunning() {
  for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
    if (SplitJob* job = SplitJobAllGet(i); job != nullptr && job->finished.load() == 0) {
      return true;
    }
  }
  return false;
}

std::string GuiProfilePath() { return PlatformSettingsFolder() + "/quorvexgui.INI"; }

std::string GuiStatusLogPath(const std::string& programPath) {
  std::string name = programPath;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.empty()) name = "quorvexgui";
  return PlatformStateFolder() + "/" + name + ".txt";
}

std::string GuiTitle() {
  return std::string(kProductName) + " " + FormatModuleVersionString(kVersionStyleShort);
}

void OpenGuiStatusLog() {
  // The name is fixed, so a test program's log is the program's own.
  const std::string path = GuiStatusLogPath("quorvexgui");
  MakeFolders(PlatformStateFolder());
  OpenStatusLog(path.c_str());
  const struct tm now = PlatformLocalTime();
  char record[128];
  std::snprintf(record, sizeof record, "VORN Quorvex status log\r\n%ld/%ld/%ld %.2ld:%.2ld:%.2ld\r\n",
                static_cast<long>(now.tm_mon + 1), static_cast<long>(now.tm_mday),
                static_cast<long>(now.tm_year + 1900), static_cast<long>(now.tm_hour),
                static_cast<long>(now.tm_min), static_cast<long>(now.tm_sec));
  WriteStatusLog(record);
}

void CloseGuiStatusLog() { CloseStatusLog(); }

void GuiLoadSettings(CSplitMainDlg& d) {
  const std::string path = GuiProfilePath();
  const char* s = kProfileSection;
  d.controlFile = UIProfileGetString(path, s, "ControlFile", "");
  d.destination = UIProfileGetString(path, s, "DestinationFolder", "");
  d.source = UIProfileGetString(path, s, "SourcePDF", "");
  d.destinationChoice = UIProfileGetInt(path, s, "Destination", 0);
  d.method = UIProfileGetString(path, s, "SplitMethod", "");
  d.baseName = UIProfileGetString(path, s, "BaseFilename", "");
  d.lowestLevel = UIProfileGetInt(path, s, "BookmarkSplitStart", 1);
  d.highestLevel = UIProfileGetInt(path, s, "BookmarkSplitEnd", 9999);
  d.fragmentSize = UIProfileGetInt(path, s, "FragmentSize", 100);
  d.logging = UIProfileGetInt(path, s, "Logging", 1);
  d.silentMode = UIProfileGetInt(path, s, "SilentMode", 0);
  d.overwriteOutput = UIProfileGetInt(path, s, "OverwriteOutput", 0);
  d.updateNavigation = UIProfileGetInt(path, s, "UpdateNavigationalElements", 0);
}

void GuiStoreSettings(CSplitMainDlg& d) {
  const std::string path = GuiProfilePath();
  const char* s = kProfileSection;
  UIProfileWriteString(path, s, "ControlFile", d.controlFile);
  UIProfileWriteString(path, s, "DestinationFolder", d.destination);
  UIProfileWriteString(path, s, "SourcePDF", d.source);
  UIProfileWriteInt(path, s, "Destination", d.destinationChoice);
  UIProfileWriteString(path, s, "SplitMethod", d.method);
  UIProfileWriteString(path, s, "BaseFilename", d.baseName);
  UIProfileWriteInt(path, s, "BookmarkSplitEnd", d.highestLevel);
  UIProfileWriteInt(path, s, "BookmarkSplitStart", d.lowestLevel);
  UIProfileWriteInt(path, s, "FragmentSize", d.fragmentSize);
  UIProfileWriteInt(path, s, "Logging", d.logging);
  UIProfileWriteInt(path, s, "SilentMode", d.silentMode);
  UIProfileWriteInt(path, s, "OverwriteOutput", d.overwriteOutput);
  UIProfileWriteInt(path, s, "UpdateNavigationalElements", d.updateNavigation);
}

void GuiEndJobs() {
  // Workers may still need this thread (their dialogs, an error report), so it keeps serving.
  // The Stop is given again while waiting: a split forgets one that comes before its document
  // is open.
  UICurrentBackend()->WaitServing(
      [] {
        for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
          SplitJobStopIfRunning(SplitJobAllGet(i));
        }
        if (gEndAsked.load() && gStopAgainAsked.exchange(false)) StopRunningJobsAgain();
        return !GuiAnyJobRunning();
      },
      kPlatformWaitForever);
  // Freeing a job waits for the very end of its thread (each job removed its empty folder as
  // it ended).
  SplitJobTableReap();
}

int GuiRun() { return GuiRun(PlatformProgramFolder()); }

int GuiRun(const std::string& programFolder) {
  ModuleVersionSetFromBuild();
  WatchedFolderLoadSettings();
  CSplitMainDlg dialog(gGuiInstance);
  dialog.title = GuiTitle();
  dialog.programFolder = programFolder;
  GuiLoadSettings(dialog);
  if (dialog.DoModal() == kUIIdOk) GuiStoreSettings(dialog);
  WatchedFolderSaveSettings();
  // Splits a signal cut short are reported as stopped: the status log and the exit status say
  // so.
  if (gEndAsked.load()) StopRunningJobs();
  GuiEndJobs();
  // The run is over: another one in this process (a test's) starts afresh.
  gStopAgainAsked.store(false);
  return gEndAsked.exchange(false) ? ExitStatusOf(GetFirstErrorCode()) : 0;
}

void GuiAskForTheEnd() {
  gEndAsked.store(true);
  UIEndModalRuns();
}

std::unique_ptr<EndSignalWatch> GuiWatchEndSignals() {
  // The second signal is a second Stop, taken up where the jobs are waited for; the third ends
  // the program at once, after saying what it leaves, with the error line of its number last.
  return std::make_unique<EndSignalWatch>(
      GuiAskForTheEnd, [] { gStopAgainAsked.store(true); },
      [] { return EndAtOnceStatus("quorvexgui", ""); });
}
