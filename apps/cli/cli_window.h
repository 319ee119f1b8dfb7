// The command-line program's own window: its class, menu and accelerators, and its procedure.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "platform/ui/ui_toplevel.h"

inline constexpr const char* kCliWindowTitle = "VORN Quorvex";       // string 103
inline constexpr const char* kCliPaintedText = "VORN Quorvex";       // string 106
inline constexpr const char* kCliWindowClassName = "QUORVEX";        // string 109
inline constexpr const char* kTextTooManyWatched =
    "Too many folders are currently being watched.  Cannot add another.";

// Menu commands.
enum : int32_t {
  kCliCmdAbout = 104,
  kCliCmdExit = 105,
  kCliCmdWatchPages = 32771,
  kCliCmdControlFile = 32772,
  kCliCmdStartLogging = 32773,
  kCliCmdMemoryStats = 32774,
  kCliCmdParseFirstPage = 32776,
  kCliCmdSinglePages = 32777,
  kCliCmdControlFileFullPath = 32778,
  kCliCmdCoordinateFile = 32779,
  kCliCmdBookmarks = 32780,
  kCliCmdWatchControlFile = 32781,
  kCliCmdParseEveryPage = 32782,
  kCliCmdLogFirstPage = 32784,
  kCliCmdOpenFile = 32785,
  kCliCmdParsePage = 32786,
  kCliCmdLogPage = 32787,
};

UIWindowClass CliMainWindowClass();
intptr_t MainWndProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The developer command "Open a file": opens two fixed test paths and logs the outcome.
void DebugOpenTestFile(UIModule module, UIWindow window);
