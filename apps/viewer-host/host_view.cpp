// The viewer's documents, page views, drawing, input, tools, alerts, menus and toolbars
// ("AcroView" and "Win"), and the host's own API for its front ends and tests.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/host_internal.h"
#include "apps/viewer-host/host_menu_titles.h"
#include "pdflib/errors/report.h"
#include "platform/ui/ui_modal.h"

// VHOpenDoc hands its record to the caller, who takes ownership: VHOpenDocument and
// VHOpenDocumentChecked wrap it in a unique_ptr at once, and a refused one is passed to VHCloseDoc
// before it is dropped.
VwDocRec* VHOpenDoc(const std::string& path);
void VHCloseDoc(VwDocRec* doc);
// These two go straight into the last two slots of the view table, so plug-ins register for
// notifications through it.
void VHRegisterNotification(int32_t selector, uint32_t extensionId, VwCallback proc, void* data);
void VHUnregisterNotification(int32_t selector, uint32_t extensionId, VwCallback proc, void* data);

// An item with a submenu is how a menu hangs in the menubar or inside another menu. The three
// procedures are set by ViewItemExecute, ViewItemEnabled and ViewItemMarked and run through
// RunCompute and RunExecute with their own data pointer; a null enabled procedure counts as
// enabled, a null marked one as unmarked.
struct VwMenuItemRec {
  std::string title, name;
  VwMenu submenu = nullptr;
  VwCallback execute = nullptr, enabled = nullptr, marked = nullptr;
  void *executeData = nullptr, *enabledData = nullptr, *markedData = nullptr;
};
// The items are pointers, not owners: every item record lives in State::items, so one item may sit
// in several menus.
struct VwMenuRec {
  std::string title, name;
  std::vector<VwMenuItem> items;
};
struct VwMenubarRec {
  std::vector<VwMenuItem> items;  // top-level menus, each through an item
};
// The image is kept as the pointer given, not copied. A button with a fly-out lists that toolbar's
// buttons through VHToolbarButtons.
struct VwButtonRec {
  std::string name, tip;
  const char* const* image = nullptr;
  VwCallback execute = nullptr, enabled = nullptr, marked = nullptr;
  void *executeData = nullptr, *enabledData = nullptr, *markedData = nullptr;
  VwToolbar flyout = nullptr;
};
// Fly-outs have an empty name and title, which is what keeps them out of VHToolbarNames.
struct VwToolbarRec {
  std::string name, title;
  std::vector<VwButton> buttons;
};
// One record per cursor number, handed out by ViewGetCursor.
struct VwCursorRec {
  int32_t number;
};

namespace {

// The whole viewer's state, process-wide and reached only through S(). Records sit behind
// unique_ptr, so the raw handles given to plug-ins stay valid as the vectors grow; active is null
// or points into views.
struct State {
  std::vector<std::unique_ptr<VwDocViewRec>> views;
  VwDocViewRec* active = nullptr;
  std::vector<std::unique_ptr<VwMenuItemRec>> items;
  std::vector<std::unique_ptr<VwMenuRec>> menus;
  VwMenubarRec menubar;
  std::vector<std::unique_ptr<VwToolbarRec>> toolbars;  // named ones and fly-outs
  std::vector<std::unique_ptr<VwButtonRec>> buttons;
  // Per toolbar name, each 40-byte block ViewToolbarPosition was given, in call order.
  std::map<std::string, std::vector<std::vector<unsigned char>>> positions;
  std::map<int32_t, std::unique_ptr<VwCursorRec>> cursors;
  // The cursor number VHMouseMove reports; it falls back to 1000 when no tool sets one.
  int32_t cursor = 1000;
  std::vector<VwTool*> tools;
  VwTool* activeTool = nullptr;
  VwColor color{1, {0, 0, 0}};
  // A one-shot drag end set by VHSetDragEnd and used by the next DragEnd.
  int32_t dragX = 0, dragY = 0;
  bool dragSet = false;
  // Returns true when it has filled in the drag's end point itself.
  std::function<bool(int32_t*, int32_t*)> dragHook;
  // With no answerer, every alert answers 1 at once.
  std::function<int32_t(const VHAlert&)> answerer;
  std::vector<VHAlert> alerts;
  std::function<void()> invalidateHook;
  // How many answerer calls are in progress; while any is, VHInputBlocked refuses input.
  int32_t alertsUp = 0;
  // Focus starts on the frame window, whose address is only a token.
  void* focus = VHFrameWindow();
  std::function<void(void*)> focusHook;
  bool started = false;
};
// A function-local static, built on first use; building it calls VHFrameWindow for the initial
// focus.
State& S() {
  static State state;
  return state;
}

// The viewer's own tool: the hand.
VwAtom HandType(VwTool*) { return VHAtom("Hand"); }
// Every slot but the type is null, and the code here checks each slot before calling it, so while
// the hand is active clicks, moves and keys reach no procedure and switching tools calls nothing
// for it.
VwTool gHand{sizeof(VwTool), nullptr, nullptr, nullptr, nullptr, nullptr, HandType, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The record is owned by State::menus; the handle stays valid for the life of the process, since
// nothing here frees menus.
VwMenu MakeMenu(const std::string& title, const std::string& name) {
  S().menus.push_back(std::make_unique<VwMenuRec>(VwMenuRec{title, name, {}}));
  return S().menus.back().get();
}
VwMenuItem MakeItem(const std::string& title, const std::string& name, VwMenu submenu) {
  auto item = std::make_unique<VwMenuItemRec>();
  item->title = title;
  item->name = name;
  item->submenu = submenu;
  S().items.push_back(std::move(item));
  return S().items.back().get();
}

// Builds the viewer's four menus in the order of kHostMenuTitles; Extensions starts empty for
// plug-ins to fill. Runs once, guarded by VHInit's started flag.
void BuildMenus() {
  State& s = S();
  VwMenu file = MakeMenu(kHostMenuFile, "File");
  file->items.push_back(MakeItem("Open...", "Open", nullptr));
  file->items.push_back(MakeItem("Close", "Close", nullptr));
  file->items.push_back(MakeItem("Quit", "Quit", nullptr));
  VwMenu view = MakeMenu(kHostMenuView, "View");
  view->items.push_back(MakeItem("Zoom In", "ZoomIn", nullptr));
  view->items.push_back(MakeItem("Zoom Out", "ZoomOut", nullptr));
  VwMenu extensions = MakeMenu(kHostMenuExtensions, "Extensions");
  VwMenu help = MakeMenu(kHostMenuHelp, "Help");
  VwMenu using_ = MakeMenu("Plug-in Help", "UsingExtensions");
  VwMenu about = MakeMenu("About Plug-ins", "AboutExtensions");
  // Each help item has the same name as its submenu, so FindItemIn finds the item and FindMenuIn
  // finds the menu under one name.
  help->items.push_back(MakeItem("Plug-in Help", "UsingExtensions", using_));
  help->items.push_back(MakeItem("About Plug-ins", "AboutExtensions", about));
  // Each top-level menu hangs in the bar through an item of its own title and name.
  for (VwMenu menu : {file, view, extensions, help}) {
    s.menubar.items.push_back(MakeItem(menu->title, menu->name, menu));
  }
}

// Depth-first over items in order, matching the submenu's name, not the item's; the first match
// wins. Example: for "UsingExtensions" the File and View items' submenus do not match and hold no
// submenus, Help's submenu does not match, and the search goes into Help and finds the first
// item's submenu.
VwMenu FindMenuIn(const std::vector<VwMenuItem>& items, const std::string& name) {
  for (VwMenuItem item : items) {
    if (item->submenu == nullptr) continue;
    if (item->submenu->name == name) return item->submenu;
    if (VwMenu inner = FindMenuIn(item->submenu->items, name)) return inner;
  }
  return nullptr;
}
// An item's own name is tested before its submenu is searched, so a top-level item wins over one
// of the same name inside it.
VwMenuItem FindItemIn(const std::vector<VwMenuItem>& items, const std::string& name) {
  for (VwMenuItem item : items) {
    if (item->name == name) return item;
    if (item->submenu != nullptr) {
      if (VwMenuItem inner = FindItemIn(item->submenu->items, name)) return inner;
    }
  }
  return nullptr;
}

// The first button created with that name, whether or not it is on a toolbar.
VwButton FindButton(const std::string& name) {
  for (auto& b : S().buttons) {
    if (b->name == name) return b.get();
  }
  return nullptr;
}

// Conversions between page space (points) and device pixels of a page view: the displayed box
// turned clockwise by the rotation, scaled by the zoom, its top left corner at (0, 0).
struct Mapping {
  // Geometry of the view's current page; scale is the zoom percent over 100.
  VHPageGeometry g;
  double scale;
};
// Raises kErrNullParameter for a null view or one with no document view, and reads the page's
// geometry on every call.
Mapping MappingOf(VwPageView view) {
  if (view == nullptr || view->docView == nullptr) VHRaise(kErrNullParameter);
  VwDocViewRec* dv = view->docView;
  return Mapping{VHGeometry(dv->doc.get(), dv->page), VHZoomPercent(dv->zoom) / 100.0};
}
// Example, crop box (0, 0, 612, 792), no rotation, zoom 200: the point (100, 700) gives dx = 100 ×
// 2 = 200 and dy = (792 − 700) × 2 = 184, so y runs downward on the device. A rotation other than
// 90, 180 or 270 is taken as 0.
void ToDevice(const Mapping& m, double x, double y, double* dx, double* dy) {
  const auto& g = m.g;
  switch (g.rotation) {
    case 90: *dx = y - g.y0, *dy = x - g.x0; break;
    case 180: *dx = g.x1 - x, *dy = y - g.y0; break;
    case 270: *dx = g.y1 - y, *dy = g.x1 - x; break;
    default: *dx = x - g.x0, *dy = g.y1 - y; break;
  }
  *dx *= m.scale;
  *dy *= m.scale;
}
// Undoes ToDevice: divides by the scale first, then inverts the rotation's case. At 90 degrees
// ToDevice set dx = y − y0 and dy = x − x0, so here y = dx + y0 and x = dy + x0.
void ToPage(const Mapping& m, double dx, double dy, double* x, double* y) {
  const auto& g = m.g;
  dx /= m.scale;
  dy /= m.scale;
  switch (g.rotation) {
    case 90: *y = dx + g.y0, *x = dy + g.x0; break;
    case 180: *x = g.x1 - dx, *y = dy + g.y0; break;
    case 270: *y = g.y1 - dx, *x = g.x1 - dy; break;
    default: *x = dx + g.x0, *y = g.y1 - dy; break;
  }
}
// Fixed values are read as 16.16: 65536 is one point, so ToFixed(1.5) gives 98304, rounded to the
// nearest unit.
double Points(Fixed v) { return static_cast<double>(v) / 65536.0; }
Fixed ToFixed(double v) { return static_cast<Fixed>(std::lround(v * 65536.0)); }

// Orders the corners so left ≤ right and top ≤ bottom: (10, 50, 4, 20) gives {4, 20, 10, 50}.
VwDevRect Normalized(int32_t a, int32_t b, int32_t c, int32_t d) {
  return VwDevRect{std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

// A null view, or one with no document view, drops the item without an error.
void Record(VwPageView view, VHDrawItem item) {
  if (view != nullptr && view->docView != nullptr) view->docView->display.push_back(std::move(item));
}
// Packs the first three values as 0xRRGGBB, each clamped to [0, 1] and rounded: 0.5 gives 128;
// nothing else in the colour is read.
uint32_t ColorRgb(const VwColor& c) {
  const auto byte = [](float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return (byte(c.value[0]) << 16) | (byte(c.value[1]) << 8) | byte(c.value[2]);
}

// AcroView.
int32_t ShowAlert(int32_t icon, const char* message, const char* b1, const char* b2) {
  // Null strings become empty ones.
  VHAlert alert{icon, message != nullptr ? message : "", b1 != nullptr ? b1 : "",
                b2 != nullptr ? b2 : ""};
  // Every alert is recorded, answered or not, so tests can read them from VHAlerts.
  S().alerts.push_back(alert);
  // An alert covers the page view: it is drawn again when the alert goes away.
  if (S().active != nullptr) S().active->invalid = true;
  // With no answerer the alert is taken as answered with 1, the first button.
  if (!S().answerer) return 1;
  // Counted while the answerer runs so that input is refused during the alert; nested alerts count
  // up.
  ++S().alertsUp;
  const int32_t answer = S().answerer(alert);
  --S().alertsUp;
  return answer;
}
void ViewAlertNote(const char* message) { ShowAlert(kVwIconNote, message, "OK", nullptr); }
// 1 is the first button, Yes; any other answer is No.
VwBool ViewAlertConfirm(const char* message) {
  return ShowAlert(kVwIconQuestion, message, "Yes", "No") == 1 ? 1 : 0;
}
int32_t ViewAlert(int32_t icon, const char* message, const char* b1, const char* b2, VwBool) {
  return ShowAlert(icon, message, b1, b2);
}
VwDocView ViewActiveDocView() { return S().active; }
VwPageView ViewDocViewPageView(VwDocView view) { return view != nullptr ? &view->pageView : nullptr; }
VwDocView ViewPageViewDocView(VwPageView view) { return view != nullptr ? view->docView : nullptr; }
VwDoc ViewDocViewDoc(VwDocView view) { return view != nullptr ? view->doc.get() : nullptr; }
// -1 when there is no page view or no document view.
int32_t ViewPageNumber(VwPageView view) {
  return view != nullptr && view->docView != nullptr ? view->docView->page : -1;
}
// Raises instead of returning null; the page comes from the model table for the document's current
// page.
VwPage ViewPageViewPage(VwPageView view) {
  if (view == nullptr || view->docView == nullptr) VHRaise(kErrNullParameter);
  return VHModelTable()->AcquirePage(view->docView->doc.get(), view->docView->page);
}
// Both corners go through the rotation, which can swap which corner lands top left, so Normalized
// sorts them; each coordinate is rounded to the nearest pixel.
void ViewPageRectToDevice(VwPageView view, const VwFixedRect* rect, VwDevRect* out) {
  const Mapping m = MappingOf(view);
  double ax, ay, bx, by;
  ToDevice(m, Points(rect->left), Points(rect->top), &ax, &ay);
  ToDevice(m, Points(rect->right), Points(rect->bottom), &bx, &by);
  *out = Normalized(static_cast<int32_t>(std::lround(ax)), static_cast<int32_t>(std::lround(ay)),
                    static_cast<int32_t>(std::lround(bx)), static_cast<int32_t>(std::lround(by)));
}
// Device y runs down and page y up, so the larger page y becomes the top and the smaller the
// bottom.
void ViewDeviceRectToPage(VwPageView view, const VwDevRect* rect, VwFixedRect* out) {
  const Mapping m = MappingOf(view);
  double ax, ay, bx, by;
  ToPage(m, rect->left, rect->top, &ax, &ay);
  ToPage(m, rect->right, rect->bottom, &bx, &by);
  *out = VwFixedRect{ToFixed(std::min(ax, bx)), ToFixed(std::max(ay, by)), ToFixed(std::max(ax, bx)),
                     ToFixed(std::min(ay, by))};
}
// The view is marked for drawing again, and the front end's hook runs even for a null view.
void ViewInvalidate(VwPageView view) {
  if (view != nullptr && view->docView != nullptr) view->docView->invalid = true;
  if (S().invalidateHook) S().invalidateHook();
}
// The rectangle is ignored: the whole view is invalidated.
void ViewInvalidateRect(VwPageView view, const VwDevRect*) { ViewInvalidate(view); }

// The end starts at the press point, a drag of nothing. The hook may supply the end and return
// true; otherwise a one-shot end from VHSetDragEnd is used and cleared. When the hook answers, a
// pending one-shot end stays for the next drag.
void DragEnd(int32_t x, int32_t y, int32_t* ex, int32_t* ey) {
  *ex = x;
  *ey = y;
  if (S().dragHook && S().dragHook(ex, ey)) return;
  if (S().dragSet) {
    *ex = S().dragX;
    *ey = S().dragY;
    S().dragSet = false;
  }
}
// Example: a press at (30, 40) ending at (10, 60) gives {10, 40, 30, 60}.
void ViewDragNewRect(VwPageView, int32_t x, int32_t y, VwDevRect* out) {
  int32_t ex, ey;
  DragEnd(x, y, &ex, &ey);
  *out = Normalized(x, y, ex, ey);
}
// Moves the sides that part names (numbered as ViewHitTest answers) by the drag's distance; 0
// moves the whole rectangle and an unknown part leaves it as it was. Example: start {10, 10, 50,
// 50}, part 3, drag from (50, 30) to (70, 35): dx = 20, so right becomes 70. A side dragged past
// its opposite is put back in order by Normalized.
void ViewDragRectPart(VwPageView, int32_t x, int32_t y, const VwDevRect* start, int32_t part,
                      VwDevRect* out) {
  int32_t ex, ey;
  DragEnd(x, y, &ex, &ey);
  const int32_t dx = ex - x, dy = ey - y;
  VwDevRect r = *start;
  switch (part) {
    case 0: r.left += dx, r.right += dx, r.top += dy, r.bottom += dy; break;
    case 1: r.left += dx; break;
    case 2: r.top += dy; break;
    case 3: r.right += dx; break;
    case 4: r.bottom += dy; break;
    case 5: r.left += dx, r.top += dy; break;
    case 6: r.right += dx, r.top += dy; break;
    case 7: r.right += dx, r.bottom += dy; break;
    case 8: r.left += dx, r.bottom += dy; break;
    default: break;
  }
  *out = Normalized(r.left, r.top, r.right, r.bottom);
}
// Parts: -1 a miss, 0 inside, 1-4 the left, top, right and bottom sides, 5-8 the corners from
// the top left clockwise.
int32_t ViewHitTest(VwPageView, const VwDevRect* r, int32_t, int32_t x, int32_t y) {
  // A point within 3 pixels of a side counts as on it.
  constexpr int32_t kNear = 3;
  const auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= kNear; };
  const bool inX = x >= r->left - kNear && x <= r->right + kNear;
  const bool inY = y >= r->top - kNear && y <= r->bottom + kNear;
  // Example for {10, 10, 50, 50}: (60, 30) is past 53, a miss.
  if (!inX || !inY) return -1;
  // Corners are tested before sides: (12, 9) is near both left and top and gives 5, while (30, 9)
  // gives 2 and (30, 30) gives 0. In a rectangle 6 pixels wide or less a point is near both sides,
  // and left and top win by being tested first.
  if (near(x, r->left) && near(y, r->top)) return 5;
  if (near(x, r->right) && near(y, r->top)) return 6;
  if (near(x, r->right) && near(y, r->bottom)) return 7;
  if (near(x, r->left) && near(y, r->bottom)) return 8;
  if (near(x, r->left)) return 1;
  if (near(y, r->top)) return 2;
  if (near(x, r->right)) return 3;
  if (near(y, r->bottom)) return 4;
  return 0;
}
// Drawn in the colour last set by ViewSetColor; the dash pattern is ignored.
void ViewDrawRect(VwPageView view, const VwDevRect* rect, int32_t width, const int32_t*) {
  Record(view, VHDrawItem{VHDrawItem::kRect, *rect, ColorRgb(S().color), width, {}});
}
// Width 1; both flags are ignored.
void ViewDrawHandles(VwPageView view, const VwDevRect* rect, VwBool, VwBool) {
  Record(view, VHDrawItem{VHDrawItem::kHandles, *rect, ColorRgb(S().color), 1, {}});
}
// One colour for the whole process, shared by all views.
void ViewGetColor(VwPageView, VwColor* color) { *color = S().color; }
void ViewSetColor(VwPageView, const VwColor* color) { S().color = *color; }
// No point is ever reported as on an annotation.
VwBool ViewPointIsAnnot(VwPageView, int32_t, int32_t) { return 0; }

// The drawing port: records text and lines in the page view's display list.
struct Port : VwDrawContext {
  // The view whose display list receives what is drawn.
  VwPageView view;
  uint32_t penRgb = 0, textRgb = 0;
  int32_t penWidth = 1, fontHeight = 12;
  int32_t transparent = 0;
};
// Returns the previous setting so the caller can put it back; the recorded items do not carry it.
int32_t PortBackground(VwDrawContext* c, int32_t transparent) {
  auto* p = static_cast<Port*>(c);
  const int32_t old = p->transparent;
  p->transparent = transparent;
  return old;
}
// The previous pen comes back packed in the pointer: its colour in the low 32 bits with bit 32
// set, which keeps even a black pen's handle non-null. PortRestorePen takes back only the colour;
// the width stays as last set.
void* PortPen(VwDrawContext* c, uint32_t rgb, int32_t width) {
  auto* p = static_cast<Port*>(c);
  auto* old = reinterpret_cast<void*>(static_cast<uintptr_t>(p->penRgb) | (uintptr_t{1} << 32));
  p->penRgb = rgb;
  p->penWidth = width;
  return old;
}
// The previous height comes back packed in the pointer; the width and face are ignored.
void* PortFont(VwDrawContext* c, int32_t height, int32_t, const char*) {
  auto* p = static_cast<Port*>(c);
  auto* old = reinterpret_cast<void*>(static_cast<uintptr_t>(p->fontHeight));
  p->fontHeight = height;
  return old;
}
void PortRestorePen(VwDrawContext* c, void* previous) {
  static_cast<Port*>(c)->penRgb = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(previous));
}
void PortRestoreFont(VwDrawContext* c, void* previous) {
  static_cast<Port*>(c)->fontHeight = static_cast<int32_t>(reinterpret_cast<uintptr_t>(previous));
}
void PortTextColor(VwDrawContext* c, uint32_t rgb) { static_cast<Port*>(c)->textRgb = rgb; }
// With kVwTextCalcRect nothing is recorded and only the rectangle is measured; otherwise the text
// is recorded in the text colour, not the pen's.
void PortDrawText(VwDrawContext* c, const char16_t* text, int32_t count, VwDevRect* rect,
                  uint32_t flags) {
  auto* p = static_cast<Port*>(c);
  // Headless metrics: every unit half the font's height wide.
  if (flags & kVwTextCalcRect) {
    // Example: 10 units at height 12 make the rectangle 60 pixels wide.
    rect->right = rect->left + count * p->fontHeight / 2;
    // Bottom-aligned text grows upward from the rectangle's bottom; otherwise it grows downward
    // from its top.
    if (flags & kVwTextBottom) {
      rect->top = rect->bottom - p->fontHeight;
    } else {
      rect->bottom = rect->top + p->fontHeight;
    }
    return;
  }
  Record(p->view, VHDrawItem{VHDrawItem::kText, *rect, p->textRgb, 0,
                             std::u16string(text, static_cast<size_t>(std::max(count, 0)))});
}
// The rectangle fields carry the two end points as given, unsorted.
void PortLine(VwDrawContext* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto* p = static_cast<Port*>(c);
  Record(p->view, VHDrawItem{VHDrawItem::kLine, VwDevRect{x1, y1, x2, y2}, p->penRgb, p->penWidth,
                             {}});
}
// The order must match the fields of VwDrawOps.
const VwDrawOps kPortOps{PortBackground, PortPen, PortFont, PortRestorePen, PortRestoreFont,
                         PortTextColor, PortDrawText, PortLine};

// Two heap objects, the context and the port, both freed by ViewReleasePort, so each acquire needs
// one release. Each port starts fresh: black pen of width 1, font height 12.
VwPort* ViewAcquirePort(VwPageView view) {
  auto* port = new Port;
  port->ops = &kPortOps;
  port->view = view;
  return new VwPort{view, port};
}
void ViewReleasePort(VwPageView, VwPort* port) {
  if (port == nullptr) return;
  delete static_cast<Port*>(port->context);
  delete port;
}

// Created on first ask and kept for the process, so one number always gives the same handle.
VwCursor ViewGetCursor(int32_t number) {
  auto& slot = S().cursors[number];
  if (!slot) slot = std::make_unique<VwCursorRec>(VwCursorRec{number});
  return slot.get();
}
// A null cursor restores the fallback that VHMouseMove also uses.
void ViewSetCursor(VwCursor cursor) { S().cursor = cursor != nullptr ? cursor->number : 1000; }

VwMenubar ViewMenubar() { return &S().menubar; }
VwMenu ViewFindMenu(VwMenubar bar, const char* name) {
  return bar != nullptr && name != nullptr ? FindMenuIn(bar->items, name) : nullptr;
}
VwMenuItem ViewFindItem(VwMenubar bar, const char* name) {
  return bar != nullptr && name != nullptr ? FindItemIn(bar->items, name) : nullptr;
}
VwMenu ViewNewMenu(const char* title, const char* name) { return MakeMenu(title, name); }
VwMenuItem ViewNewItem(const char* title, const char* name, VwMenu submenu, uint32_t) {
  return MakeItem(title, name, submenu);
}
// The position is clamped: negative inserts at the front, past the end appends. Example: with 3
// items, position 10 inserts at index 3. The same item may be added more than once.
void ViewAddItem(VwMenu menu, VwMenuItem item, int32_t position) {
  if (menu == nullptr || item == nullptr) return;
  const auto at = std::min<size_t>(static_cast<size_t>(std::max(position, 0)), menu->items.size());
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), item);
}
// A null procedure clears the one set before; the same holds for the enabled and marked setters.
void ViewItemExecute(VwMenuItem item, VwCallback proc, void* data) {
  if (item != nullptr) item->execute = proc, item->executeData = data;
}
void ViewItemEnabled(VwMenuItem item, VwCallback proc, void* data) {
  if (item != nullptr) item->enabled = proc, item->enabledData = data;
}
void ViewItemMarked(VwMenuItem item, VwCallback proc, void* data) {
  if (item != nullptr) item->marked = proc, item->markedData = data;
}
// Does nothing: menus stay owned by State::menus.
void ViewReleaseMenu(VwMenu) {}

// A name used twice makes two toolbars, and VHToolbarButtons lists the buttons of both.
VwToolbar ViewNewToolbar(const char* name, const char* title) {
  S().toolbars.push_back(std::make_unique<VwToolbarRec>(VwToolbarRec{name, title, {}}));
  return S().toolbars.back().get();
}
// Copies exactly 40 bytes from record, one block per call, appended under the name; the number is
// ignored.
void ViewToolbarPosition(const char* name, int32_t, const void* record) {
  if (name == nullptr || record == nullptr) return;
  const auto* bytes = static_cast<const unsigned char*>(record);
  S().positions[name].emplace_back(bytes, bytes + 40);
}
// Its empty name keeps it out of VHToolbarNames.
VwToolbar ViewNewFlyout() { return ViewNewToolbar("", ""); }
// The image array is kept by pointer and must outlive the button.
VwButton ViewNewButton(VwAtom name, const char* const* image) {
  auto button = std::make_unique<VwButtonRec>();
  button->name = VHAtomText(name);
  button->image = image;
  S().buttons.push_back(std::move(button));
  return S().buttons.back().get();
}
// A button may be appended to several toolbars, or twice to one.
void ViewAppend(VwToolbar bar, VwButton button) {
  if (bar != nullptr && button != nullptr) bar->buttons.push_back(button);
}
void ViewButtonExecute(VwButton b, VwCallback proc, void* data) {
  if (b != nullptr) b->execute = proc, b->executeData = data;
}
void ViewButtonEnabled(VwButton b, VwCallback proc, void* data) {
  if (b != nullptr) b->enabled = proc, b->enabledData = data;
}
void ViewButtonMarked(VwButton b, VwCallback proc, void* data) {
  if (b != nullptr) b->marked = proc, b->markedData = data;
}
void ViewButtonTip(VwButton b, const char* tip) {
  if (b != nullptr) b->tip = tip != nullptr ? tip : "";
}
void ViewButtonFlyout(VwButton b, VwToolbar flyout) {
  if (b != nullptr) b->flyout = flyout;
}

// Duplicates are kept; ViewFindTool returns the first registered of a type.
void ViewRegisterTool(VwTool* tool) {
  if (tool != nullptr) S().tools.push_back(tool);
}
VwTool* ViewActiveTool() { return S().activeTool; }
// Null, or the tool already active, changes nothing. The new tool is made active before the old
// one's Deactivate runs, so that procedure already sees the new tool active. What either raises
// becomes an alert, and the other still runs.
void ViewSetActiveTool(VwTool* tool, VwBool persistent) {
  State& s = S();
  if (tool == nullptr || tool == s.activeTool) return;
  VwTool* old = s.activeTool;
  s.activeTool = tool;
  if (old != nullptr && old->Deactivate != nullptr) {
    VHGuard("tool", [&] { old->Deactivate(old); return 0; });
  }
  if (tool->Activate != nullptr) VHGuard("tool", [&] { tool->Activate(tool, persistent); return 0; });
}
// The hand, which is never registered.
VwTool* ViewDefaultTool() { return &gHand; }
// Registered tools are searched first by their type's atom text; "Hand" reaches the viewer's own
// hand only when no registered tool claims that type.
VwTool* ViewFindTool(const char* type) {
  if (type == nullptr) return nullptr;
  for (VwTool* tool : S().tools) {
    if (tool->GetType != nullptr && std::strcmp(VHAtomText(tool->GetType(tool)), type) == 0) {
      return tool;
    }
  }
  return std::strcmp(type, "Hand") == 0 ? &gHand : nullptr;
}

VwDocView ViewOpenDoc(VwPath path);

// The order must match the fields of VwViewTable, whose first field is its size.
const VwViewTable kView{
    sizeof(VwViewTable), ViewAlertNote, ViewAlertConfirm, ViewAlert, ViewActiveDocView,
    ViewDocViewPageView, ViewPageViewDocView, ViewDocViewDoc, ViewPageNumber, ViewPageViewPage,
    ViewPageRectToDevice, ViewDeviceRectToPage, ViewInvalidate, ViewInvalidateRect,
    ViewDragNewRect, ViewDragRectPart, ViewHitTest, ViewDrawRect, ViewDrawHandles, ViewGetColor,
    ViewSetColor, ViewPointIsAnnot, ViewAcquirePort, ViewReleasePort, ViewGetCursor,
    ViewSetCursor, ViewMenubar, ViewFindMenu, ViewFindItem, ViewNewMenu, ViewNewItem, ViewAddItem,
    ViewItemExecute, ViewItemEnabled, ViewItemMarked, ViewReleaseMenu, ViewNewToolbar,
    ViewToolbarPosition, ViewNewFlyout, ViewNewButton, ViewAppend, ViewButtonExecute,
    ViewButtonEnabled, ViewButtonMarked, ViewButtonTip, ViewButtonFlyout, ViewRegisterTool,
    ViewActiveTool, ViewSetActiveTool, ViewDefaultTool, ViewFindTool, ViewOpenDoc,
    VHRegisterNotification, VHUnregisterNotification};

// Registered windows in order; unregistering removes the first match, so a window registered twice
// needs two unregisters.
std::vector<void*>& Floating() {
  static std::vector<void*> windows;
  return windows;
}
void WinRegister(void* window) {
  if (window != nullptr) Floating().push_back(window);
}
void WinUnregister(void* window) {
  auto& windows = Floating();
  auto found = std::find(windows.begin(), windows.end(), window);
  if (found != windows.end()) windows.erase(found);
}
void* WinFocusWindow() { return S().focus; }
// Any value is stored, null included, but the hook is told only of non-null ones, and the frame
// window reaches it as null.
void WinSetFocusWindow(void* window) {
  S().focus = window;
  if (S().focusHook && window != nullptr) S().focusHook(window == VHFrameWindow() ? nullptr : window);
}
const VwWinTable kWin{sizeof(VwWinTable), WinRegister, WinUnregister, WinFocusWindow,
                      WinSetFocusWindow};

// An unreadable path gives null with no exception. A readable file the library refuses is opened
// as a view, closed again (which sends the will-close notification) and then raised, with
// kErrBadParameter when the library gave no number.
VwDocView ViewOpenDoc(VwPath path) {
  if (path == nullptr) return nullptr;
  const std::string& text = path->text;
  if (access(text.c_str(), R_OK) != 0) return nullptr;
  VwDocView view = VHOpenDocument(text);
  if (view->doc->document == nullptr) {
    // A file the library refuses: the caller hears why.
    const ErrorNumber err = view->doc->openError != 0 ? view->doc->openError : kErrBadParameter;
    VHCloseDocument(view);
    VHRaise(err);
  }
  return view;
}

// With no procedure the default answers: true for enabled, false for marked. A procedure that
// raises shows an alert and counts as false.
bool RunCompute(VwCallback proc, void* data, bool absent) {
  if (proc == nullptr) return absent;
  return VHGuard("menu", [&] { return reinterpret_cast<VwComputeProc>(proc)(data) != 0; });
}
// True means the procedure was called, even if it raised.
bool RunExecute(VwCallback proc, void* data) {
  if (proc == nullptr) return false;
  VHGuard("command", [&] {
    reinterpret_cast<VwExecuteProc>(proc)(data);
    return 0;
  });
  return true;
}

}  // namespace

const VwViewTable* VHViewTable() { return &kView; }
const VwWinTable* VHWinTable() { return &kWin; }
const std::vector<void*>& VHRegisteredWindows() { return Floating(); }

// -1 comes from an escape that is not a VwException and carries no number. Example: "menu" with
// code 5 gives "A plug-in failed in its menu (error 5)."
void VHAlertEscaped(const char* what, int32_t code) {
  std::string message = std::string("A plug-in failed in its ") + what;
  if (code != -1) message += " (error " + std::to_string(code) + ")";
  message += ".";
  ShowAlert(kVwIconError, message.c_str(), "OK", nullptr);
}

// Runs its body once per process: VHShutdown does not clear started, so the menus are never built
// twice.
void VHInit() {
  State& s = S();
  if (s.started) return;
  s.started = true;
  BuildMenus();
  s.activeTool = &gHand;
}

// Order matters: floating dialogs go first, then views close from the last opened, each sending
// its will-close notification while registrations still exist, and only then are registrations
// forgotten.
void VHShutdown() {
  State& s = S();
  VHAdmDestroyFloatingDialogs();
  while (!s.views.empty()) VHCloseDocument(s.views.back().get());
  VHForgetRegistrations();
}

namespace {

// The page view points back at its owner, and the new view becomes the active one.
VwDocView AddView(std::unique_ptr<VwDocRec> doc) {
  auto view = std::make_unique<VwDocViewRec>();
  view->doc = std::move(doc);
  view->pageView.docView = view.get();
  S().views.push_back(std::move(view));
  S().active = S().views.back().get();
  return S().active;
}

// What the alert says of a file the library refused: the number with the library's text, what
// its report found, and for a structure the library does not read (a cross-reference stream,
// encryption) that the assistant cannot work on the file either.
VHOpenFailure Failure(const std::string& path, ErrorNumber number) {
  // lines make the alert, one per line; summary is the single line said on standard error.
  char text[300];
  GetErrorText(number, text);
  VHOpenFailure failure{path, number, {}, {}};
  const std::string head = "Error " + std::to_string(number) + ": " + text;
  failure.lines = {"Cannot open \"" + path + "\".", head};
  failure.summary = "\"" + path + "\": " + head;
  // The report's text for this number, empty when nothing was reported.
  const std::string reported = ReportedText(number);
  if (!reported.empty()) {
    failure.lines.push_back(reported);
    failure.summary += " (" + reported + ")";
  }
  // Only a not-implemented error gets the note about the assistant.
  if (number == kErrNotImplemented) {
    const std::string note =
        "The file's structure is one that VORN PDF Quorvex does not read, so the assistant "
        "cannot work on it.";
    failure.lines.push_back(note);
    failure.summary += " " + note;
  }
  return failure;
}

// The library's reports and warnings of this thread that would go to standard error are held
// back in a string for the life of the object.
class StandardErrorHeldBack {
 public:
  // CollectStandardErrorReports returns the previous destination, which the destructor puts back,
  // so holds can nest; copying is deleted so the restore happens once.
  explicit StandardErrorHeldBack(std::string* into) : before_(CollectStandardErrorReports(into)) {}
  ~StandardErrorHeldBack() { CollectStandardErrorReports(before_); }
  StandardErrorHeldBack(const StandardErrorHeldBack&) = delete;
  StandardErrorHeldBack& operator=(const StandardErrorHeldBack&) = delete;

 private:
  std::string* before_;
};

// Says on standard error what was held back, as the library would have said it.
void PassOnToStandardError(const std::string& said) {
  // Nothing is written when nothing was held back.
  if (said.empty()) return;
  std::fputs(said.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

// Always adds a view and makes it active, even for a file the library refused; callers check
// doc->document, as ViewOpenDoc does.
VwDocView VHOpenDocument(const std::string& path) {
  VHInit();
  return AddView(std::unique_ptr<VwDocRec>(VHOpenDoc(path)));
}

VwDocView VHOpenDocumentChecked(const std::string& path, VHOpenFailure* failure) {
  VHInit();
  // Cleared so that ReportedText in Failure sees only what this open reported.
  ReportedNumbersReset();
  // What the library's reports would say on standard error waits: a refused file is told there
  // in the one line of its failure, which carries the report's text; a file that opens lets
  // through what was said on the way, as it was said.
  std::string said;
  std::unique_ptr<VwDocRec> doc;
  {
    // The hold ends with this block, so standard error is restored before anything is passed on.
    const StandardErrorHeldBack held(&said);
    doc.reset(VHOpenDoc(path));
  }
  if (doc->document != nullptr) {
    PassOnToStandardError(said);
    return AddView(std::move(doc));
  }
  const ErrorNumber number = doc->openError != 0 ? doc->openError : kErrBadParameter;
  // A refused file adds no view and sends no notification; the held-back text is dropped, and the
  // caller chooses between VHSayOpenFailure and VHAlertOpenFailure.
  VHCloseDoc(doc.get());
  if (failure != nullptr) *failure = Failure(path, number);
  return nullptr;
}

void VHSayOpenFailure(const VHOpenFailure& failure) {
  std::fprintf(stderr, "quorvexviewer: %s\n", failure.summary.c_str());
  std::fflush(stderr);
}

void VHAlertOpenFailure(const VHOpenFailure& failure) {
  std::string message;
  // Lines are joined with carriage returns.
  for (const std::string& line : failure.lines) message += (message.empty() ? "" : "\r") + line;
  ShowAlert(kVwIconError, message.c_str(), "OK", nullptr);
}

// An unknown view is ignored. The will-close notification goes out while the view and its document
// are still whole; the active view then falls to the last one still open, or null.
void VHCloseDocument(VwDocView view) {
  State& s = S();
  auto found = std::find_if(s.views.begin(), s.views.end(),
                            [&](const auto& v) { return v.get() == view; });
  if (found == s.views.end()) return;
  VHNotifyDoc(kVwNotifyDocWillClose, view);
  VHCloseDoc(view->doc.get());
  s.views.erase(found);
  if (s.active == view) s.active = s.views.empty() ? nullptr : s.views.back().get();
}

// In the order the views were opened.
std::vector<VwDocView> VHDocuments() {
  std::vector<VwDocView> out;
  for (auto& v : S().views) out.push_back(v.get());
  return out;
}
// The view is not checked against the open ones.
void VHSetActive(VwDocView view) { S().active = view; }
int32_t VHPageCount(VwDocView view) { return view != nullptr ? view->doc->pageCount : 0; }
// Pages count from 0; a page outside [0, pageCount) is ignored without notifying.
void VHGoToPage(VwDocView view, int32_t page) {
  if (view == nullptr || page < 0 || page >= view->doc->pageCount) return;
  view->page = page;
  view->invalid = true;
  VHNotifyPageView(kVwNotifyPageChanged, &view->pageView);
}
// A percent outside the zoom limits is ignored; an accepted one resets the step count to 0.
void VHSetZoom(VwDocView view, int32_t percent) {
  if (view == nullptr || percent < kVHZoomMin || percent > kVHZoomMax) return;
  view->zoom = VHZoomState{percent, 0};
  view->invalid = true;
}
// When a step changes nothing, as at a limit, the view is not invalidated.
void VHStepZoom(VwDocView view, int32_t direction) {
  if (view == nullptr) return;
  const VHZoomState stepped = VHZoomStep(view->zoom, direction);
  if (stepped.steps == view->zoom.steps) return;
  view->zoom = stepped;
  view->invalid = true;
}
void VHZoomToStart(VwDocView view) {
  if (view == nullptr || view->zoom.steps == 0) return;
  view->zoom.steps = 0;
  view->invalid = true;
}
int32_t VHZoom(VwDocView view) { return view != nullptr ? VHZoomPercent(view->zoom) : 100; }
std::string VHDocumentPath(VwDocView view) { return view != nullptr ? view->doc->path : ""; }
// A quarter turn swaps width and height. Example: a 612 × 792 box at 90 degrees and 150 percent
// gives 1188 × 918.
void VHPageSize(VwDocView view, int32_t* width, int32_t* height) {
  const VHPageGeometry g = VHGeometry(view->doc.get(), view->page);
  double w = g.x1 - g.x0, h = g.y1 - g.y0;
  if (g.rotation == 90 || g.rotation == 270) std::swap(w, h);
  const double scale = VHZoomPercent(view->zoom) / 100.0;
  *width = static_cast<int32_t>(std::lround(w * scale));
  *height = static_cast<int32_t>(std::lround(h * scale));
}
int32_t VHPageRotation(VwDocView view) {
  return VHGeometry(view->doc.get(), view->page).rotation;
}

// Clears the list, marks the view drawn and starts it with the white page; the drawn notification
// then lets plug-ins append through ViewDrawRect and ports. Invalid is cleared first, so a plug-in
// invalidating while drawing leaves it set. The reference holds until the next VHDraw or close.
const std::vector<VHDrawItem>& VHDraw(VwDocView view) {
  static const std::vector<VHDrawItem> kNone;
  if (view == nullptr) return kNone;
  view->display.clear();
  view->invalid = false;
  int32_t w = 0, h = 0;
  VHPageSize(view, &w, &h);
  view->display.push_back(VHDrawItem{VHDrawItem::kPage, VwDevRect{0, 0, w, h}, 0xffffff, 0, {}});
  VHNotifyPageView(kVwNotifyPageViewDrawn, &view->pageView);
  return view->display;
}
bool VHIsInvalid(VwDocView view) { return view != nullptr && view->invalid; }
void VHSetInvalidateHook(std::function<void()> hook) { S().invalidateHook = std::move(hook); }

bool VHInputBlocked() { return S().alertsUp > 0 || UIModalRunCount() > 0; }

// The address of a static byte: a fixed non-null token standing for the frame window.
void* VHFrameWindow() {
  static char frame;
  return &frame;
}
void* VHFocusWindow() { return S().focus; }
void VHFocusMovedTo(void* window) { S().focus = window; }
void VHFocusWindowGone(void* window) {
  if (S().focus == window) S().focus = nullptr;
}
void VHSetFocusHook(std::function<void(void*)> hook) { S().focusHook = std::move(hook); }

// Ignored while input is blocked. Otherwise the click first moves focus to the frame window, even
// when no document or tool can take it; no modifiers are passed.
void VHClick(int32_t x, int32_t y, int32_t clickCount) {
  if (VHInputBlocked()) return;
  State& s = S();
  s.focus = VHFrameWindow();
  VwTool* tool = s.activeTool;
  if (s.active == nullptr || tool == nullptr || tool->DoClick == nullptr) return;
  VwPageView view = &s.active->pageView;
  VHGuard("tool", [&] { return tool->DoClick(tool, view, x, y, 0, clickCount); });
}
void VHSetDragEnd(int32_t x, int32_t y) {
  S().dragX = x;
  S().dragY = y;
  S().dragSet = true;
}
void VHSetDragHook(std::function<bool(int32_t*, int32_t*)> hook) { S().dragHook = std::move(hook); }
// While input is blocked the cursor stays as it was; when no tool handles the move, or the tool
// raises, it falls back to 1000.
int32_t VHMouseMove(int32_t x, int32_t y) {
  State& s = S();
  if (VHInputBlocked()) return s.cursor;
  VwTool* tool = s.activeTool;
  bool handled = false;
  if (s.active != nullptr && tool != nullptr && tool->AdjustCursor != nullptr) {
    handled = VHGuard("tool", [&] { return tool->AdjustCursor(tool, &s.active->pageView, x, y) != 0; });
  }
  if (!handled) s.cursor = 1000;
  return s.cursor;
}
// Unlike a click, a key needs no open document.
void VHKey(int32_t key) {
  if (VHInputBlocked()) return;
  VwTool* tool = S().activeTool;
  if (tool != nullptr && tool->DoKey != nullptr) {
    VHGuard("tool", [&] { return tool->DoKey(tool, key, 0); });
  }
}
int32_t VHCursor() { return S().cursor; }
std::string VHActiveToolType() {
  VwTool* tool = S().activeTool;
  return tool != nullptr && tool->GetType != nullptr ? VHAtomText(tool->GetType(tool)) : "";
}

void VHSetAlertAnswerer(std::function<int32_t(const VHAlert&)> answerer) {
  S().answerer = std::move(answerer);
}
// A mutable reference, so a test can read and clear the recorded alerts.
std::vector<VHAlert>& VHAlerts() { return S().alerts; }

VwMenubar VHMenubar() { return &S().menubar; }
// One menu per menubar item, in bar order.
std::vector<VwMenu> VHTopMenus() {
  std::vector<VwMenu> out;
  for (VwMenuItem item : S().menubar.items) out.push_back(item->submenu);
  return out;
}
std::string VHMenuTitle(VwMenu menu) { return menu != nullptr ? menu->title : ""; }
std::vector<VHMenuEntry> VHMenuEntries(VwMenu menu) {
  std::vector<VHMenuEntry> out;
  if (menu == nullptr) return out;
  for (VwMenuItem item : menu->items) out.push_back(VHMenuEntry{item->title, item->name, item->submenu});
  return out;
}
VwMenu VHFindMenu(const std::string& name) { return FindMenuIn(S().menubar.items, name); }
// False when the item is missing, input is blocked, it is disabled or it has no execute procedure;
// the enabled procedure runs before execute.
bool VHMenuItemRun(const std::string& name) {
  VwMenuItem item = FindItemIn(S().menubar.items, name);
  if (item == nullptr || VHInputBlocked() ||
      !RunCompute(item->enabled, item->enabledData, true)) {
    return false;
  }
  return RunExecute(item->execute, item->executeData);
}
bool VHMenuItemEnabled(const std::string& name) {
  VwMenuItem item = FindItemIn(S().menubar.items, name);
  return item != nullptr && !VHInputBlocked() && RunCompute(item->enabled, item->enabledData, true);
}
// Unlike enabled, the mark is read even while input is blocked.
bool VHMenuItemMarked(const std::string& name) {
  VwMenuItem item = FindItemIn(S().menubar.items, name);
  return item != nullptr && RunCompute(item->marked, item->markedData, false);
}
std::vector<std::string> VHToolbarNames() {
  std::vector<std::string> out;
  for (auto& bar : S().toolbars) {
    if (!bar->name.empty()) out.push_back(bar->name);
  }
  return out;
}
// Every toolbar with that name contributes, fly-outs listed by their buttons' names.
std::vector<VHButtonInfo> VHToolbarButtons(const std::string& toolbar) {
  std::vector<VHButtonInfo> out;
  for (auto& bar : S().toolbars) {
    if (bar->name != toolbar) continue;
    for (VwButton b : bar->buttons) {
      VHButtonInfo info{b->name, b->tip, b->flyout != nullptr, {}};
      if (b->flyout != nullptr) {
        for (VwButton inner : b->flyout->buttons) info.flyout.push_back(inner->name);
      }
      out.push_back(info);
    }
  }
  return out;
}
const char* const* VHButtonImage(const std::string& name) {
  VwButton b = FindButton(name);
  return b != nullptr ? b->image : nullptr;
}
std::string VHButtonTip(const std::string& name) {
  VwButton b = FindButton(name);
  return b != nullptr ? b->tip : "";
}
// Runs like a menu item: found, unblocked, enabled, then executed.
bool VHButtonRun(const std::string& name) {
  VwButton b = FindButton(name);
  if (b == nullptr || VHInputBlocked() || !RunCompute(b->enabled, b->enabledData, true)) {
    return false;
  }
  return RunExecute(b->execute, b->executeData);
}
bool VHButtonEnabled(const std::string& name) {
  VwButton b = FindButton(name);
  return b != nullptr && !VHInputBlocked() && RunCompute(b->enabled, b->enabledData, true);
}
bool VHButtonMarked(const std::string& name) {
  VwButton b = FindButton(name);
  return b != nullptr && RunCompute(b->marked, b->markedData, false);
}
// A copy of the blocks recorded under that name, empty when none were.
std::vector<std::vector<unsigned char>> VHToolbarPositions(const std::string& name) {
  auto found = S().positions.find(name);
  return found != S().positions.end() ? found->second : std::vector<std::vector<unsigned char>>{};
}
