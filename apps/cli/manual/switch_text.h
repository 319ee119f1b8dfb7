// The one text of quorvexcl's switches. Its --help, its manual page and the user guide's switch
// tables are all made from it (switch_render.h), so that the three never disagree.
#pragma once

#include <span>

// In the texts, `...` marks what is typed or named as it stands (switches, file names).
struct CliSwitchLine {
  const char* switches;  // as typed: example names, and the numbers chosen in capitals ("A-B")
  const char* text;      // what they do
};

struct CliSwitchGroup {
  const char* title;                     // "Actions"
  const char* switchesHead;              // the guide table's head: "switches"
  const char* textHead;                  // "action"
  int usageColumn;                       // where --help starts the texts
  std::span<const CliSwitchLine> lines;
};

inline constexpr const char* kCliProgram = "quorvexcl";
inline constexpr const char* kCliSynopsis = "[SWITCH [VALUE]]...";
inline constexpr const char* kCliPurpose = "split PDF files as the switches say";

// What the program does, how a switch is written, and what paths may hold.
extern const char* const kCliDescription;
extern const char* const kCliPathLimit;
// The exit status and where the whole error number is.
extern const char* const kCliExitStatus;

// Actions, then modifiers.
std::span<const CliSwitchGroup> CliSwitchGroups();
