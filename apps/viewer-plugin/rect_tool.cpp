/*
 * Keeps a fixed-size table of rectangles and the viewer tool that draws, selects, moves, resizes,
 * creates and deletes them on the active page view. Records are kept in a turned frame.
 * RectangleToDevice and StoredFromDevice convert between that frame and device units through the
 * active page's rotation and media box, RectStoredToPage or RectPageToStored, and the view's
 * page-device conversions. The tool handlers change records through RectangleAdd, RectangleDelete
 * and RectangleDragged, and refresh the command view when one exists. RectangleToolRegister must
 * run first, because it allocates the table and registers the tool; until then record lookups give
 * null and RectangleAdd gives -1.
 */
#include "apps/viewer-plugin/rect_tool.h"

#include <cstring>

// Number of records in use. They occupy indices 0 to gRectCount-1, and deletion closes gaps, so no
// free slot lies below the count.
int32_t gRectCount = 0;
// Index of the selected rectangle, or -1 for none; clearing the table or deleting through ToolKey
// resets it to -1.
int32_t gSelectedRect = -1;

namespace {

// Null until RectangleToolRegister allocates it.
CPCoordinateRect* gTable = nullptr;
// Cursor shown over the page where no rectangle is hit; it is fetched at registration.
VwCursor gDefaultCursor = nullptr;
// Its address identifies the tool, which is what RectangleToolIsActive compares with the viewer's
// active tool.
VwTool gTool{};

// A quarter turn with extent E: (L, T, R, B) -> (B, E - L, T, E - R).
VwFixedRect Turn(const VwFixedRect& r, Fixed extent) {
  // For instance, with E = 100 the rectangle (10, 50, 30, 20) becomes (20, 90, 50, 70). Four turns
  // with the same extent give back the rectangle, which the three-turn cases below rely on.
  return VwFixedRect{r.bottom, extent - r.left, r.top, extent - r.right};
}

// Width and height of the media box of the page shown in the active page view, and its rotation.
bool ActivePage(VwPageView view, int32_t* rotation, Fixed* width, Fixed* height) {
  // Without a page view no geometry can be read, so the outputs are left untouched.
  if (view == nullptr) return false;
  bool ok = false;
  // If the viewer raises inside the frame, ok stays false and callers get false.
  Frame([&] {
    VwPage page = gView->PageViewPage(view);
    *rotation = gModel->PageRotation(page);
    VwFixedRect media{};
    gModel->PageMediaBox(page, &media);
    // The page is released before the sizes are computed; only the copied media box is used
    // afterwards.
    gModel->ReleasePage(page);
    *width = media.right - media.left;
    *height = media.top - media.bottom;
    ok = true;
  });
  return ok;
}

VwPageView ActivePageView() {
  // With no active document view there is no page view, so callers skip invalidation or
  // conversion.
  VwDocView doc = gView->ActiveDocView();
  return doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
}

// Which rectangle (the first in table order) is hit at (x, y), and the part.
int32_t HitRectangle(VwPageView view, int32_t x, int32_t y, int32_t* part) {
  // The scan runs in table order, so where rectangles overlap the lower index wins, both for the
  // cursor and for clicks.
  for (int32_t i = 0; i < gRectCount; ++i) {
    VwDevRect device{};
    // A rectangle that cannot be converted, because there is no page geometry or the conversion
    // fails, is never hit.
    if (!RectangleToDevice(view, i, &device)) continue;
    // A non-negative answer names the part hit, which ToolCursor maps to a cursor and DragRectPart
    // drags.
    const int32_t hit = gView->HitTestHandles(view, &device, 0, x, y);
    if (hit >= 0) {
      *part = hit;
      return i;
    }
  }
  return -1;
}

void ToolActivate(VwTool*, VwBool) {
  // Redraws so the selected rectangle gains or loses its handles, which RectangleToolDrawAll draws
  // only while this tool is active.
  if (VwPageView view = ActivePageView()) gView->InvalidateView(view);
}
void ToolDeactivate(VwTool*) {
  if (VwPageView view = ActivePageView()) gView->InvalidateView(view);
}

VwBool ToolClick(VwTool*, VwPageView view, int32_t x, int32_t y, int32_t, int32_t clicks) {
  // Answers 0 for a click with no page view or document view; every other path answers 1.
  if (view == nullptr || gView->PageViewDocView(view) == nullptr) return 0;
  int32_t part = -1;
  const int32_t hit = HitRectangle(view, x, y, &part);
  if (hit >= 0) {
    // A single click on a rectangle sets the cursor first. A double click instead opens the
    // properties of the rectangle hit, whether or not it is selected.
    if (clicks == 1) gView->SetCursor(gView->GetCursor(1206));
    if (clicks == 2) {
      RectanglePropertiesOpen(hit);
      return 1;
    }
    // A click on a rectangle that is not the selected one only selects it, so dragging takes
    // another press once it is selected.
    if (hit != gSelectedRect) {
      RectangleToolSelect(view, hit);
      if (CommandViewExists()) CommandViewSelect(hit);
      return 1;
    }
    VwDevRect start{}, moved{};
    // start is the rectangle's current device rectangle. DragRectPart fills moved with the result
    // of dragging that part from (x, y), and RectangleDragged turns the difference into stored
    // coordinates.
    RectangleToDevice(view, hit, &start);
    gView->DragRectPart(view, x, y, &start, part, &moved);
    RectangleDragged(hit, start, moved);
    gView->InvalidateView(view);
    if (CommandViewExists()) {
      CommandViewRefresh();
      CommandViewSelect(hit);
    }
    return 1;
  }
  // A double click on empty space does nothing, so it cannot start a new rectangle.
  if (clicks == 2) return 1;
  VwDevRect drawn{};
  gView->DragNewRect(view, x, y, &drawn);
  // A drag is dropped only when it is under 11 device units in both directions; one 5 wide and 40
  // tall still makes a rectangle.
  if (drawn.right - drawn.left < 11 && drawn.bottom - drawn.top < 11) return 1;
  // RectangleAdd answers -1 when the table is full or missing, and then nothing is selected or
  // opened.
  const int32_t index = RectangleAdd(drawn);
  if (index >= 0) {
    RectangleToolSelect(view, index);
    RectanglePropertiesOpen(index);
  }
  return 1;
}

VwBool ToolCursor(VwTool*, VwPageView view, int32_t x, int32_t y) {
  // Over an annotation the tool sets no cursor and answers 0.
  if (gView->PointIsAnnot(view, x, y)) return 0;
  int32_t part = -1;
  if (HitRectangle(view, x, y, &part) < 0) {
    gView->SetCursor(gDefaultCursor);
    return 1;
  }
  // Parts 1 and 3, parts 2 and 4, and parts 5 to 8 each share a cursor; any other part, such as 0,
  // asks for cursor number 0.
  int32_t number = 0;
  if (part == 1 || part == 3) number = 1204;
  if (part == 2 || part == 4) number = 1205;
  if (part >= 5 && part <= 8) number = 35;
  gView->SetCursor(gView->GetCursor(number));
  return 1;
}

VwBool ToolKey(VwTool*, int32_t key, int32_t) {
  // Only key code 127 with a selection acts, and the handler answers 0 whether or not it deleted.
  if (key == 127 && gSelectedRect >= 0) {
    RectangleDelete(gSelectedRect);
    VwPageView view = ActivePageView();
    // The selection is cleared after the delete because later rectangles have shifted down one
    // index, so the old index would name another rectangle or none.
    gSelectedRect = -1;
    if (view != nullptr) gView->InvalidateView(view);
    if (CommandViewExists()) CommandViewRefresh();
  }
  return 0;
}

VwAtom ToolType(VwTool*) { return Atom("ZNKT:CoordinatorTool"); }
VwBool AnswerTrue(VwTool*) { return 1; }
VwBool AnswerFalse(VwTool*) { return 0; }
VwBool ToolEnabled(VwTool*, void*) { return 1; }
void DoNothing(VwTool*, VwPageView) {}

}  // namespace

// Converts page space to the stored frame. Rotation 90 is one turn with the width, 270 is three
// turns with the height, and 180 is a turn with each; any other rotation, including 0, keeps the
// page rectangle. With W = 600, H = 800 and rotation 180, (10, 50, 30, 20) becomes (570, 780, 590,
// 750).
VwFixedRect RectPageToStored(const VwFixedRect& page, int32_t rotation, Fixed width, Fixed height) {
  switch (rotation) {
    case 90: return Turn(page, width);
    case 180: return Turn(Turn(page, width), height);
    case 270: return Turn(Turn(Turn(page, height), height), height);
    default: return page;
  }
}

// The inverse of RectPageToStored: three turns undo one turn with the same extent, and the 180
// case undoes itself, so (570, 780, 590, 750) goes back to (10, 50, 30, 20) with W = 600 and H =
// 800.
VwFixedRect RectStoredToPage(const VwFixedRect& stored, int32_t rotation, Fixed width,
                             Fixed height) {
  switch (rotation) {
    case 90: return Turn(Turn(Turn(stored, width), width), width);
    case 180: return Turn(Turn(stored, width), height);
    case 270: return Turn(stored, height);
    default: return stored;
  }
}

// Bounds are checked against kRectangleMax, not the count; RectangleInUse adds the check against
// gRectCount.
CPCoordinateRect* RectangleTableAt(int32_t index) {
  if (gTable == nullptr || index < 0 || index >= kRectangleMax) return nullptr;
  return &gTable[index];
}
CPCoordinateRect* RectangleTableBase() { return gTable; }
CPCoordinateRect* RectangleInUse(int32_t index) {
  return index >= 0 && index < gRectCount ? RectangleTableAt(index) : nullptr;
}
// Gives callers direct access to the count, so it can change without RectangleAdd or
// RectangleDelete.
int32_t* RectangleTableCountRef() { return &gRectCount; }

// Empties the records and the selection but keeps the allocation, then refreshes the command view
// to show no rectangles.
void RectangleTableClear() {
  gSelectedRect = -1;
  gRectCount = 0;
  if (gTable != nullptr) std::memset(gTable, 0, sizeof(CPCoordinateRect) * kRectangleMax);
  if (CommandViewExists()) CommandViewRefresh();
}

int32_t RectangleAdd(const VwDevRect& device) {
  if (gTable == nullptr) return -1;
  // At kRectangleMax records the person is told, and nothing is added.
  if (gRectCount >= kRectangleMax) {
    gView->AlertNote("Maximum number of rectangles has been reached.  Cannot make any more.");
    return -1;
  }
  // New records go at the end, so existing indices keep naming the same rectangles.
  const int32_t index = gRectCount;
  std::memset(&gTable[index], 0, sizeof(CPCoordinateRect));
  ++gRectCount;
  // The record is counted before conversion because RectangleFromDevice ignores indices at or
  // above gRectCount.
  RectangleFromDevice(device, index);
  return index;
}

int32_t RectangleDelete(int32_t index) {
  // An index outside 0 to gRectCount-1 is refused with a note, and -1 is returned instead of the
  // new count.
  if (gTable == nullptr || index < 0 || index >= gRectCount) {
    gView->AlertNote("This rectangle is out of range. Could not delete");
    return -1;
  }
  // Shifts later records down one slot and zeroes the freed last slot. With 3 records, deleting
  // index 0 moves 2 records, clears slot 2 and returns 2.
  std::memmove(&gTable[index], &gTable[index + 1],
               sizeof(CPCoordinateRect) * static_cast<size_t>(gRectCount - index - 1));
  std::memset(&gTable[gRectCount - 1], 0, sizeof(CPCoordinateRect));
  --gRectCount;
  return gRectCount;
}

void RectangleToolSelect(VwPageView view, int32_t index) {
  VwDevRect device{};
  // Both the old and the new selection are invalidated, since only the selected rectangle is drawn
  // with handles; passing index -1 just clears the selection.
  if (gSelectedRect >= 0 && RectangleToDevice(view, gSelectedRect, &device)) {
    gView->InvalidateRect(view, &device);
  }
  gSelectedRect = index;
  if (index >= 0 && RectangleToDevice(view, index, &device)) gView->InvalidateRect(view, &device);
}

bool RectangleToDevice(VwPageView view, int32_t index, VwDevRect* out) {
  CPCoordinateRect* record = RectangleTableAt(index);
  if (record == nullptr) return false;
  if (view == nullptr) {
    gView->AlertNote("zero");
    return false;
  }
  int32_t rotation = 0;
  Fixed width = 0, height = 0;
  if (!ActivePage(view, &rotation, &width, &height)) return false;
  // The record's sides are turned back to page space with the page's current rotation before the
  // view converts them to device units.
  const VwFixedRect stored{record->left, record->top, record->right, record->bottom};
  const VwFixedRect page = RectStoredToPage(stored, rotation, width, height);
  // Any nonzero result from Frame counts as failure.
  return Frame([&] { gView->PageRectToDevice(view, &page, out); }) == 0;
}

namespace {

// A device rectangle of the active page view in the stored frame; false when there is none to
// convert on (after the note "zero" without a page view).
bool StoredFromDevice(const VwDevRect& device, VwFixedRect* stored) {
  // Always converts on the active page view, so the device rectangle must come from that view.
  VwPageView view = ActivePageView();
  if (view == nullptr) {
    gView->AlertNote("zero");
    return false;
  }
  int32_t rotation = 0;
  Fixed width = 0, height = 0;
  if (!ActivePage(view, &rotation, &width, &height)) return false;
  VwFixedRect page{};
  // A failed conversion leaves *stored untouched.
  if (Frame([&] { gView->DeviceRectToPage(view, &device, &page); }) != 0) return false;
  *stored = RectPageToStored(page, rotation, width, height);
  return true;
}

// 16.16 sums wrap as unsigned.
Fixed Plus(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
Fixed Minus(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

void RectangleFromDevice(const VwDevRect& device, int32_t index) {
  // Indices outside the rectangles in use are ignored, and a failed conversion leaves the record
  // as it was.
  if (index < 0 || index >= gRectCount) return;
  CPCoordinateRect* record = RectangleTableAt(index);
  VwFixedRect stored{};
  if (!StoredFromDevice(device, &stored)) return;
  record->left = stored.left;
  record->top = stored.top;
  record->right = stored.right;
  record->bottom = stored.bottom;
}

void RectangleDragged(int32_t index, const VwDevRect& start, const VwDevRect& moved) {
  CPCoordinateRect* record = RectangleInUse(index);
  if (record == nullptr) return;
  if (start.left == moved.left && start.top == moved.top && start.right == moved.right &&
      start.bottom == moved.bottom) {
    return;  // nothing moved: the stored rectangle is not taken through device pixels
  }
  VwFixedRect from{}, to{};
  // Both device rectangles go through the same conversion, so a side that did not move gives a
  // difference of exactly zero.
  if (!StoredFromDevice(start, &from) || !StoredFromDevice(moved, &to)) return;
  // Each side moves by the distance it was dragged, in points; the sides the drag left where
  // they were keep their stored values to the last bit, whatever the zoom. The stored frame is
  // the one shown, so its left and top follow the device rectangle's left and top.
  const Fixed left = Minus(to.left, from.left), top = Minus(to.top, from.top);
  Fixed right = Minus(to.right, from.right), bottom = Minus(to.bottom, from.bottom);
  // An unchanged device size means the drag was a move. For start (100, 100, 200, 150) and moved
  // (120, 110, 220, 160), right and bottom take the left and top differences, so rounding cannot
  // change the stored width or height.
  if (moved.right - moved.left == start.right - start.left &&
      moved.bottom - moved.top == start.bottom - start.top) {
    right = left;  // a move keeps the size
    bottom = top;
  }
  record->left = Plus(record->left, left);
  record->top = Plus(record->top, top);
  record->right = Plus(record->right, right);
  record->bottom = Plus(record->bottom, bottom);
}

void RectangleToolDrawAll(VwPageView view) {
  if (view == nullptr || gView->PageViewDocView(view) == nullptr) return;
  for (int32_t i = 0; i < gRectCount; ++i) {
    // The colour is saved before each rectangle and restored after it, so the page view's colour
    // is the same after drawing as before.
    VwColor saved{};
    gView->GetColor(view, &saved);
    const VwColor blue{1, {0, 0, 1.0f}};
    gView->SetColor(view, &blue);
    VwDevRect device{};
    if (RectangleToDevice(view, i, &device)) {
      // Handles are drawn only for the selected rectangle while this tool is active; otherwise it
      // goes through DrawRect like the rest.
      if (i == gSelectedRect && RectangleToolIsActive()) {
        gView->DrawRectHandles(view, &device, 0, 1);
      } else {
        gView->DrawRect(view, &device, 1, nullptr);
      }
    }
    gView->SetColor(view, &saved);
  }
}

// False while the viewer interface is not set.
bool RectangleToolIsActive() { return gView != nullptr && gView->ActiveTool() == &gTool; }
VwTool* RectangleTool() { return &gTool; }

void RectangleToolRegister() {
  // Fills gTool with the handlers above, registers it, fetches the default cursor and allocates
  // the table, all inside one frame.
  Frame([] {
    gTool = VwTool{sizeof(VwTool), ToolActivate, ToolDeactivate, ToolClick, ToolCursor, ToolKey,
                   ToolType, AnswerTrue, nullptr, ToolEnabled, nullptr, AnswerTrue, DoNothing,
                   AnswerFalse};
    gView->RegisterTool(&gTool);
    gDefaultCursor = gView->GetCursor(1000);
    gTable = static_cast<CPCoordinateRect*>(
        gSupport->Malloc(sizeof(CPCoordinateRect) * kRectangleTableRecords));
    if (gTable != nullptr) std::memset(gTable, 0, sizeof(CPCoordinateRect) * kRectangleMax);
  });
}

