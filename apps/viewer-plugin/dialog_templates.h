// The plug-in's two dialogs: their templates (registered under the plug-in's module), item
// numbers, and what they share (the page rotation and the found text of the page in view).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

constexpr int32_t kPropertiesTemplateId = 114;
constexpr int32_t kCommandViewTemplateId = 116;

enum : int32_t {
  // Rectangle properties.
  kItemCommandList = 1002,
  kItemFoundText = 1003,
  kItemCounter = 1004,
  kItemParameter = 1005,
  kItemHelpText = 1010,
  kItemPosition = 1015,
  kItemRotation = 1016,
  // Command view (1003 is its found text too).
  kItemViewMoveUp = 3,
  kItemViewMoveDown = 4,
  kItemViewClose = 8,
  kItemViewList = 1019,
  kItemViewEdit = 1020,
  kItemViewRemove = 1021,
  kItemViewOk = 1026,
};

UIDialogTemplate RectanglePropertiesTemplate();
UIDialogTemplate CommandViewTemplate();
// Registers both templates under the plug-in's module (again replaces them).
void RegisterDialogTemplates();

// Rotation of the page shown in the active page view (0 without one), as the viewer reads it.
int32_t ActivePageRotation();
// Clears and fills the found text of every rectangle for the page in view: 0, the library's
// error, or -1 when there is no page view or the page could not be parsed.
int32_t GatherFoundText();
// Item 1003 for a rectangle: gathers the page's text first ("error!" when that fails).
std::u16string FoundTextOfRectangle(int32_t index, int32_t rotation);
// Runs the properties dialog: 1 for OK, 2 for Cancel, 0 without the rectangle, -1 when the
// dialog could not be shown.
int32_t RectanglePropertiesRun(int32_t index);
