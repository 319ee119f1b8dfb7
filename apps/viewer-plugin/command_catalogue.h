// The editor's list of coordinate-file commands a person can give a rectangle: keyword, code,
// help text and whether the command takes a string parameter. Constant data, so it exists before
// the first Open or dialog (a Save right after New needs it too).
#pragma once

#include <cstdint>

constexpr int32_t kCommandSlotCount = 50;
constexpr int32_t kCommandKeywordBytes = 60;
constexpr int32_t kCommandHelpBytes = 400;
// The keyword shown for a separator slot.
inline constexpr const char kCommandSeparator[] = "----------------------------";

struct CommandSlot {
  int32_t code;          // 0 the empty command, -1 a separator
  const char* keyword;
  const char* help;
  int16_t rectangleFlag;  // stored for the dialogs; nothing reads it
  int16_t firstInteger;   // 1 when the command takes at least one integer parameter
  int16_t secondInteger;  // 1 when it takes two
  int16_t stringFlag;     // 1 when it takes a string parameter
  int16_t fifthFlag;      // stored for the dialogs; nothing reads it
};

// Slots in use (always kCommandSlotCount).
int32_t CommandTableCount();
// The slot, or null outside 0..count-1.
const CommandSlot* CommandTableSlot(int32_t slot);
// The first slot holding code; -1 when none (also for codes with a keyword but no slot).
int32_t CommandTableIndexOf(int32_t code);
// The keyword of a command code: the catalogue's spelling where it has a slot, else the
// coordinate-file reader's keyword, else "noop".
const char* CommandKeyword(int32_t code);

// Per slot, for the properties dialog: code (0 outside the table), help text copied into a
// buffer of size bytes (empty outside the table), string flag (0 outside the table).
int32_t CommandTableCode(int32_t slot);
void CommandTableHelp(int32_t slot, char* buffer, int32_t size);
int CommandTableTakesString(int32_t slot);
