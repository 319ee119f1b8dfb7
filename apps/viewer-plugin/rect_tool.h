// The rectangle tool "ZNKT:CoordinatorTool" and the rectangle table it edits. Rectangles are
// stored in the frame of the displayed page (a coordinate file describes what a person sees on a
// rotated page); every rectangle applies to every page.
#pragma once

#include "apps/viewer-plugin/plugin_state.h"
#include "pdflib/coord/coord_rect.h"

constexpr int32_t kRectangleTableRecords = 102;
constexpr int32_t kRectangleMax = 100;

extern int32_t gRectCount;
extern int32_t gSelectedRect;

CPCoordinateRect* RectangleTableAt(int32_t index);
CPCoordinateRect* RectangleTableBase();
// The record of a rectangle in use (index below the count), else null.
CPCoordinateRect* RectangleInUse(int32_t index);
int32_t* RectangleTableCountRef();
void RectangleTableClear();
int32_t RectangleAdd(const VwDevRect& device);
int32_t RectangleDelete(int32_t index);
void RectangleToolSelect(VwPageView view, int32_t index);
bool RectangleToDevice(VwPageView view, int32_t index, VwDevRect* out);
void RectangleFromDevice(const VwDevRect& device, int32_t index);
// After a drag of a rectangle's part from start to moved (device rectangles of the active page
// view): each stored side moves by what it was dragged; a drag that moved nothing stores nothing.
void RectangleDragged(int32_t index, const VwDevRect& start, const VwDevRect& moved);
void RectangleToolDrawAll(VwPageView view);
bool RectangleToolIsActive();
VwTool* RectangleTool();

// The conversions between page space and the stored frame for a rotation and a media box of
// width W and height H (points as 16.16). Exposed for tests.
VwFixedRect RectPageToStored(const VwFixedRect& page, int32_t rotation, Fixed width, Fixed height);
VwFixedRect RectStoredToPage(const VwFixedRect& stored, int32_t rotation, Fixed width,
                             Fixed height);

// The command view (floating, at most one) and the rectangle properties dialog (modal).
bool CommandViewExists();
void CommandViewCreate();
void CommandViewClose();
void CommandViewSelect(int32_t index);
void CommandViewRefresh();
void RectanglePropertiesOpen(int32_t index);
