// The graphical back end over Qt is a module of its own (quorvex-ui-qt.so), opened only when a
// program is about to show a window: a run that shows none (a quiet split, --help, no display)
// maps no Qt library. The module uses the program's own platform layer, which the program
// exports (one user-interface state, one set of queues and window records). It is looked for
// beside the program, then in the installed tree's module folder relative to the program; the
// build tree keeps it at that same place relative to the programs' folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The module's file name and the one symbol it exports, which hands out UIQtModuleTable.
inline constexpr const char* kUIQtModuleFile = "quorvex-ui-qt.so";
inline constexpr const char* kUIQtModuleEntry = "QuorvexUIQtModule";
// Changes whenever the table does: a module of another version is refused, not called.
inline constexpr uint32_t kUIQtModuleVersion = 1;

// What the module gives the program: UIQtRun and UIQtRunBeside of platform/ui/qt/qt_backend.h.
struct UIQtModuleTable {
  uint32_t version;
  int (*run)(int argc, char** argv, const std::function<int()>& body);
  int (*runBeside)(const char* programName, const std::function<int()>& body);
};

// True when a Qt platform can be opened: QT_QPA_PLATFORM names one that needs no display server
// (offscreen, minimal, ...), or DISPLAY or WAYLAND_DISPLAY is set. Needs no Qt.
bool UIQtDisplayAvailable();

// Opens the module (once per process; it stays loaded) and returns its table. Null when it is
// missing or cannot be loaded: *why (may be null) then says so in one line naming the module.
const UIQtModuleTable* UIQtModuleLoad(std::string* why);
