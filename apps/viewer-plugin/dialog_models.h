// What the rectangle properties dialog and the command view show and change, apart from the
// dialog manager that draws them: item texts, enabling, and the edits they make to the rectangle
// table. Kept free of the viewer so it can be checked without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/coord/coord_rect.h"

// Shown instead of found text when the page in view is rotated.
inline constexpr const char kRotatedPageText[] =
    "This page is rotated. The text cannot be extracted by VORN Quorvex Assistant, however, VORN "
    "Quorvex will function as normal.";
// A parameter keeps at most this many UTF-16 units (the rest of its field stays zero).
constexpr int32_t kParameterMaxUnits = kCPRectTextUnits - 1;

// Item 1015: the rectangle in the stored frame, in points.
std::string RectanglePositionText(const CPCoordinateRect& record);
// Item 1016: the rotation of the page in view; empty for a value other than 0, 90, 180, 270.
std::string PageRotationText(int32_t rotation);
// Units of the record's parameter before its terminator (at most kParameterMaxUnits).
size_t ParameterUnits(const CPCoordinateRect& record);
// Item 1003: a rotated page's note, else the record's found text (whole units only).
std::u16string FoundTextForItem(const CPCoordinateRect& record, int32_t rotation);

// Help text and string field by the selected catalogue slot (-1: none selected, which leaves the
// field enabled so a code without a slot keeps its parameter editable).
struct SlotFields {
  std::string help;
  bool stringEnabled = true;
};
SlotFields FieldsForSlot(int32_t slot);

// OK of the properties dialog: the selected slot's code (kept without a selection or for a
// separator) and the parameter text, cut to kParameterMaxUnits units with the rest zeroed. A
// disabled string field stores an empty parameter.
void ApplyRectangleProperties(CPCoordinateRect* record, int32_t slot, const std::u16string& text,
                              bool stringEnabled);

// The command view's entries: the keyword of each rectangle's code in table order.
std::vector<std::string> CommandViewEntries(const CPCoordinateRect* table, int32_t count);

// Which of Edit, Remove, Move Up and Move Down are enabled for a selection (-1: none).
struct CommandViewButtons {
  bool edit = false;
  bool remove = false;
  bool up = false;
  bool down = false;
};
CommandViewButtons CommandViewButtonsFor(int32_t selection, int32_t count);

// Moves record index one place (delta -1 up, +1 down) by swapping whole records; the moved
// record's new index, or -1 when the move would leave the table (nothing changes then).
int32_t CommandViewMove(CPCoordinateRect* table, int32_t count, int32_t index, int32_t delta);

// The selection after removing entry index from a list that had count entries: the one before
// when the last went, else the same index; -1 when the list is empty.
int32_t CommandViewSelectionAfterRemove(int32_t index, int32_t count);
