// quorvexviewer: a small PDF viewer that hosts plug-ins through the host interface of
// platform/viewer. Documents in tabs, one page view each, menus, toolbars, tools, alerts and
// notifications. Without a window system it runs headless: a script plays the user and every
// drawing goes to a display list that tests read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/viewer/viewer_api.h"

// What was drawn on a page view, in order.
struct VHDrawItem {
  enum Kind { kPage, kRect, kHandles, kText, kLine } kind;
  VwDevRect rect;        // kPage: the page; kRect/kHandles/kText: the rectangle; kLine: x1 y1 x2 y2
  uint32_t rgb;          // 0xRRGGBB
  int32_t width;
  std::u16string text;
};

struct VHAlert {
  int32_t icon;
  std::string message;
  std::string button1, button2;  // empty when absent
};

struct VHMenuEntry {
  std::string title, name;
  VwMenu submenu;  // null for a plain item
};

struct VHButtonInfo {
  std::string name, tip;
  bool hasFlyout;
  std::vector<std::string> flyout;  // names of the fly-out's buttons
};

struct VHPlugInResult {
  std::string path;
  bool loaded;          // handshake done and initialised
  std::string failure;  // why not
};

// Starts the host's tables (idempotent); ends everything (documents, plug-ins' registrations).
void VHInit();
void VHShutdown();

// Tables offered to a handshake: by default every table at 0x50001 down to its lowest version.
// A test can withdraw a table or offer only some versions.
void VHOfferTable(const char* name, std::vector<uint32_t> versions);
void VHResetOffers();

// Plug-ins: every "*.api" of folder, loaded in name order.
std::vector<VHPlugInResult> VHLoadPlugIns(const std::string& folder);
// "plug_ins" beside the running program when it exists (the build tree), else the installed
// tree's plug-in folder relative to the program.
std::string VHDefaultPlugInFolder();

// Documents. A file the library refuses is still shown (its object calls raise the error).
VwDocView VHOpenDocument(const std::string& path);
// Why a file a person asked for did not open: the library's number, what the viewer's alert says
// (a line each) and the same in one line for standard error.
struct VHOpenFailure {
  std::string path;
  uint32_t number = 0;
  std::vector<std::string> lines;
  std::string summary;
};
// Opens a file a person asked for (the command line, File > Open): a file the library refuses
// gets no tab; then null, and failure says why.
VwDocView VHOpenDocumentChecked(const std::string& path, VHOpenFailure* failure);
// The failure's one line on standard error ("quorvexviewer: " and its summary).
void VHSayOpenFailure(const VHOpenFailure& failure);
// The viewer's alert (an error, one button "OK") with the failure's lines.
void VHAlertOpenFailure(const VHOpenFailure& failure);
void VHCloseDocument(VwDocView view);
std::vector<VwDocView> VHDocuments();
void VHSetActive(VwDocView view);
int32_t VHPageCount(VwDocView view);
void VHGoToPage(VwDocView view, int32_t page);
// Sets the zoom (10 to 1600 percent; others are ignored); the View menu's steps start from it.
void VHSetZoom(VwDocView view, int32_t percent);
// The View menu's Zoom In (direction 1) and Zoom Out (-1): see zoom_steps.h.
void VHStepZoom(VwDocView view, int32_t direction);
// Back to the zoom the view started at (the last one set), undoing every step since.
void VHZoomToStart(VwDocView view);
int32_t VHZoom(VwDocView view);
std::string VHDocumentPath(VwDocView view);
// Displayed size of the page in device pixels at the view's zoom.
void VHPageSize(VwDocView view, int32_t* width, int32_t* height);
// Rotation in degrees (0, 90, 180, 270) of the view's page and its displayed box in points.
int32_t VHPageRotation(VwDocView view);

// Drawing: the display list of the last drawing of the view's page (page, then what the
// page-view-drawn notification drew). Drawing also clears the view's invalid flag.
const std::vector<VHDrawItem>& VHDraw(VwDocView view);
bool VHIsInvalid(VwDocView view);
// Called by a graphical back end to draw what the display list holds after each drawing.
void VHSetInvalidateHook(std::function<void()> hook);

// True while a modal dialog, a message box, a chooser or an alert runs: then the viewer's window
// takes no input (clicks, keys, the mouse, menu items and buttons are refused, and menu items and
// buttons read as disabled), so nothing changes what the modal one works on.
bool VHInputBlocked();

// The keyboard focus: the viewer's own window (VHFrameWindow, which has it at the start and
// after a click on the page view), a dialog's window (a dialog takes it when it shows), or none
// (the window that had it went). A graphical back end is told when a plug-in gives the focus to
// a window (null: the viewer's own).
void* VHFrameWindow();
void* VHFocusWindow();
void VHSetFocusHook(std::function<void(void*)> hook);

// Input on the active view (device coordinates of its page view); none while input is blocked.
void VHClick(int32_t x, int32_t y, int32_t clickCount);
// The end point of the next drag (what the mouse does until the button is released).
void VHSetDragEnd(int32_t x, int32_t y);
void VHSetDragHook(std::function<bool(int32_t* x, int32_t* y)> hook);
int32_t VHMouseMove(int32_t x, int32_t y);  // the cursor number afterwards
void VHKey(int32_t key);
int32_t VHCursor();
std::string VHActiveToolType();

// Alerts: an answerer (the button number) and the log of what was shown.
void VHSetAlertAnswerer(std::function<int32_t(const VHAlert&)> answerer);
std::vector<VHAlert>& VHAlerts();

// Menus and toolbars, for a front end and tests.
VwMenubar VHMenubar();
std::vector<VwMenu> VHTopMenus();
std::string VHMenuTitle(VwMenu menu);
std::vector<VHMenuEntry> VHMenuEntries(VwMenu menu);
VwMenu VHFindMenu(const std::string& name);
// By item name: run, enabled, marked (false for an unknown name).
bool VHMenuItemRun(const std::string& name);
bool VHMenuItemEnabled(const std::string& name);
bool VHMenuItemMarked(const std::string& name);
std::vector<std::string> VHToolbarNames();
std::vector<VHButtonInfo> VHToolbarButtons(const std::string& toolbar);
const char* const* VHButtonImage(const std::string& name);
std::string VHButtonTip(const std::string& name);
bool VHButtonRun(const std::string& name);
bool VHButtonEnabled(const std::string& name);
bool VHButtonMarked(const std::string& name);
// The dock position records handed over for a toolbar (layout 0 and 1), 40 bytes each.
std::vector<std::vector<unsigned char>> VHToolbarPositions(const std::string& name);
