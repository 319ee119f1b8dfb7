// The viewer's window as the graphical back end sees it: a model the viewer host fills with
// callbacks (menus, toolbars, documents, drawing, input, alerts). The back end (platform/ui/qt/viewer)
// knows nothing of the host; the host knows nothing of Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct VwWinMenuItem {
  std::string title, name;
  std::vector<VwWinMenuItem> children;  // a submenu when not empty
  bool isMenu = false;
};

struct VwWinButton {
  std::string name, tip;
  const char* const* image = nullptr;  // XPM rows
  std::vector<VwWinButton> flyout;
};

struct VwWinDrawItem {
  enum Kind { kPage, kRect, kHandles, kText, kLine } kind;
  int32_t left, top, right, bottom;  // kLine: x1 y1 x2 y2
  uint32_t rgb;
  std::u16string text;
};

struct VwWinModel {
  std::function<std::vector<VwWinMenuItem>()> menus;  // top-level menus
  std::function<bool(const std::string&)> menuEnabled, menuMarked;
  std::function<void(const std::string&)> runMenu;
  std::function<std::vector<VwWinButton>()> buttons;
  std::function<bool(const std::string&)> buttonEnabled, buttonMarked;
  std::function<void(const std::string&)> runButton;
  // Documents: their paths, the active one, its page and zoom.
  std::function<std::vector<std::string>()> documents;
  std::function<int()> activeDocument;
  std::function<void(int)> activate;
  std::function<void(const std::string&)> open;
  std::function<void()> closeActive;
  std::function<int()> pageCount, page, zoom;
  std::function<void(int)> goToPage;
  std::function<void(int direction)> stepZoom;  // the View menu's Zoom In (1) and Zoom Out (-1)
  std::function<void()> startZoom;              // back to the zoom the view started at
  std::function<int()> rotation;  // of the active page, clockwise degrees
  // Displayed size in pixels of a page of the active document at the view's zoom.
  std::function<void(int page, int* width, int* height)> pageSize;
  // The active page view: what to draw over the page (page first), input, cursor.
  std::function<std::vector<VwWinDrawItem>()> draw;
  std::function<bool()> invalid;
  std::function<void(int32_t x, int32_t y, int32_t clicks)> click;
  std::function<int32_t(int32_t x, int32_t y)> mouseMove;  // cursor number
  std::function<void(int32_t key)> key;
  // The back end gives these to the host: the drag loop and the alerts.
  std::function<void(std::function<bool(int32_t*, int32_t*)>)> setDragLoop;
  std::function<void(std::function<int32_t(int32_t icon, const std::string& message,
                                           const std::string& b1, const std::string& b2)>)>
      setAlerts;
  std::function<void(std::function<void()>)> setInvalidate;
  // Gives the keyboard focus to a window: null for the viewer's own, else one of the
  // user-interface layer's windows.
  std::function<void(std::function<void(void* window)>)> setFocus;
  // The window is closing and the program ends with it: the host ends what the plug-ins keep
  // open beside it (their floating dialogs).
  std::function<void()> closing;
  // Runs once the window shows and its event loop runs (what has to be said over the window,
  // such as the alerts of files that did not open); not in a scripted run.
  std::function<void()> started;
};

// What a scripted run does instead of waiting for a person (tests and screenshots).
struct VwWinShots {
  std::string window;  // the whole window into this PNG
  std::string page;    // the page view alone into this PNG (pixels are device coordinates)
  // Compares every page's displayed size with QPdfDocument's at the view's zoom; a mismatch is
  // said on standard error and the run ends with 2.
  bool checkSizes = false;
  // Writes the window's menus and toolbar, as the window shows them, to standard output.
  bool dumpMenus = false;
  // Keys sent to a child of the window ("tabs", "scroll", "page", "toolbar") with the key's
  // name ("PgDown", "End", "Ctrl++"); after each, the status bar's text goes to standard output.
  // The screenshots are taken after the keys.
  std::vector<std::pair<std::string, std::string>> keys;
  // The keys all at once, as typed faster than the window takes them: every key is queued before
  // the first is taken, and the status bar's text goes out once, after the last.
  bool keysAtOnce = false;
  // Not a scripted run's: each new text of the status bar is appended to this file as a line
  // while the window shows (tests of a window driven as a person drives it wait on it).
  std::string statusLog;
};

// Shows the window until it is closed: 0, or 1 with a line on standard error when there is no
// display or no graphical back end. With shots, draws them and ends.
int VwRunWindow(int argc, char** argv, VwWinModel& model, const VwWinShots& shots);

// From any thread (a signal's): the window ends as its Quit ends it, asking nothing, with every
// alert and nested loop up ended too; a window not shown yet ends as soon as it is made.
void VwEndWindow();
