// The windowed program's application: profile settings, status log, window title, and the run
// from start to end.
#pragma once

#include <memory>
#include <string>

#include "core/types.h"

class EndSignalWatch;

class CSplitMainDlg;

inline constexpr const char* kProfileSection = "UserSettings";

// The program's module for templates, strings and pictures (null: the program itself).
extern UIModule gGuiInstance;

// quorvexgui.INI in the per-user settings folder.
std::string GuiProfilePath();
// The status log beside the other per-user state: the program file's name with its extension
// (inside the name only) replaced by ".txt", in the state folder.
std::string GuiStatusLogPath(const std::string& programPath);
// "VORN PDF Quorvex " and the version in the title style.
std::string GuiTitle();

// Opens the status log (making its folder) and writes the first record; closes it.
void OpenGuiStatusLog();
void CloseGuiStatusLog();

void GuiLoadSettings(CSplitMainDlg& dialog);
void GuiStoreSettings(CSplitMainDlg& dialog);

// 1 while a job of the table has not finished.
bool GuiAnyJobRunning();

// Stops every running job (as their Stop buttons do) and serves the windows until none runs.
void GuiEndJobs();

// The whole run: settings loaded, the main dialog run modally, settings stored on Exit, the
// watched-folder settings stored, jobs ended. Returns 0, or after a signal the exit status of
// the first error number (104 when it stopped a split). Help looks for the guide from
// programFolder (by default the running program's folder).
int GuiRun();
int GuiRun(const std::string& programFolder);

// What the first SIGINT or SIGTERM does, from any thread: the program ends as closing its main
// dialog ends it. Every dialog, box and chooser ends at once, as its close box or Escape ends it,
// and none opens any more; running jobs are then stopped and waited for.
void GuiAskForTheEnd();
// Takes SIGINT and SIGTERM while the watch it returns lives (the first as GuiAskForTheEnd, the
// second stops the running jobs again, as a second Stop, a third ends the program at once after
// saying what it leaves); call it before any other thread exists, and end the watch
// before what GuiAskForTheEnd touches goes.
std::unique_ptr<EndSignalWatch> GuiWatchEndSignals();
