/*
 * Computes the texts, button states and record edits for the properties dialog and the command
 * view, with no dialog-manager calls. Coordinates are 16.16 fixed values, so each is divided by
 * 65536 to get points. The view reads entries and buttons from these functions, then applies moves
 * and removal through them.
 */
#include "apps/viewer-plugin/dialog_models.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "apps/viewer-plugin/command_catalogue.h"

std::string RectanglePositionText(const CPCoordinateRect& record) {
  const double l = record.left / 65536.0;
  const double t = record.top / 65536.0;
  const double r = record.right / 65536.0;
  const double b = record.bottom / 65536.0;
  char text[512];
  // Width is right minus left and height is top minus bottom, since top lies above bottom; left
  // 655360 and right 1310720 print as 10.000000 and 20.000000 with width 10.000000.
  std::snprintf(text, sizeof text, " L [%lf] T [%lf] R [%lf] B [%lf]\nW [%lf] H [%lf]", l, t, r, b,
                r - l, t - b);
  return text;
}

std::string PageRotationText(int32_t rotation) {
  switch (rotation) {
    case 0: return "Page is not rotated";
    case 90: return "Page is rotated 90 degrees";
    case 180: return "Page is rotated 180 degrees";
    case 270: return "Page is rotated 270 degrees";
    default: return "";
  }
}

size_t ParameterUnits(const CPCoordinateRect& record) {
  size_t units = 0;
  while (units < kParameterMaxUnits && record.parameter[units] != 0) ++units;
  return units;
}

std::u16string FoundTextForItem(const CPCoordinateRect& record, int32_t rotation) {
  // Any rotated page shows the note whatever the record holds; other values, 0 included, show the
  // found text.
  if (rotation == 90 || rotation == 180 || rotation == 270) {
    const std::string note = kRotatedPageText;
    return std::u16string(note.begin(), note.end());
  }
  // A record read from outside may claim more than its field holds.
  const int32_t units = std::clamp(record.foundLength / 2, 0, kCPRectTextUnits - 1);
  return std::u16string(record.foundText, static_cast<size_t>(units));
}

SlotFields FieldsForSlot(int32_t slot) {
  SlotFields fields;
  if (CommandTableSlot(slot) == nullptr) return fields;
  char help[kCommandHelpBytes + 1];
  CommandTableHelp(slot, help, sizeof help);
  fields.help = help;
  fields.stringEnabled = CommandTableTakesString(slot) != 0;
  return fields;
}

void ApplyRectangleProperties(CPCoordinateRect* record, int32_t slot, const std::u16string& text,
                              bool stringEnabled) {
  if (record == nullptr) return;
  const CommandSlot* entry = CommandTableSlot(slot);
  if (entry != nullptr && entry->code >= 0) record->code = entry->code;
  // Zeroing first means the copied text, at most kParameterMaxUnits units, always ends before a
  // zero unit.
  std::memset(record->parameter, 0, sizeof record->parameter);
  if (!stringEnabled) return;
  const size_t units = std::min<size_t>(text.size(), kParameterMaxUnits);
  std::memcpy(record->parameter, text.data(), units * sizeof(char16_t));
}

std::vector<std::string> CommandViewEntries(const CPCoordinateRect* table, int32_t count) {
  std::vector<std::string> entries;
  for (int32_t i = 0; table != nullptr && i < count; ++i) {
    entries.emplace_back(CommandKeyword(table[i].code));
  }
  return entries;
}

CommandViewButtons CommandViewButtonsFor(int32_t selection, int32_t count) {
  CommandViewButtons buttons;
  if (selection < 0 || selection >= count) return buttons;
  buttons.edit = buttons.remove = true;
  // With count 3, selection 0 enables only down, selection 2 only up, and selection 1 both.
  buttons.up = selection > 0;
  buttons.down = selection < count - 1;
  return buttons;
}

int32_t CommandViewMove(CPCoordinateRect* table, int32_t count, int32_t index, int32_t delta) {
  const int32_t target = index + delta;
  if (table == nullptr || index < 0 || index >= count || target < 0 || target >= count) return -1;
  std::swap(table[index], table[target]);
  return target;
}

int32_t CommandViewSelectionAfterRemove(int32_t index, int32_t count) {
  const int32_t remaining = count - 1;
  if (remaining <= 0) return -1;
  // With count 3, removing index 2 selects 1, while removing 0 keeps 0; with count 1 nothing stays
  // selected.
  return index >= remaining ? remaining - 1 : index;
}
