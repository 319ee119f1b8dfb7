// Item and window state beyond texts and visibility, kept in the window record so that tests and
// both back ends see one thing: enabled, checked, list entries and selection, text limit, focus,
// font attributes, colour, tool tip, cursor, picture, position. Also the notifications a
// procedure receives for what a user does, the user actions themselves (shared by tests and the
// graphical back end), child dialogs placed on a tab item, and strings and pictures per module.
// Included by ui.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "platform/ui/ui.h"

// Notification codes, in the high 16 bits of a command's wParam (the item id in the low 16).
enum : uint16_t {
  kUINotifyClicked = 0,           // a button, check box or radio button was clicked
  kUINotifySelChange = 1,         // a list's selection was changed by the user
  kUINotifyEditChanged = 0x0300,  // the user changed an edit's text (never a program's set)
  kUINotifyTabChanged = 0x0551,   // the user picked another tab
  kUINotifySetFocus = 0x0100,     // the item took the focus
  kUINotifyKillFocus = 0x0200,    // the item lost the focus
};

inline uintptr_t UICommandParam(int32_t itemId, uint16_t notify) {
  return (static_cast<uintptr_t>(notify) << 16) | (static_cast<uint32_t>(itemId) & 0xFFFFu);
}
inline int32_t UICommandItem(uintptr_t wParam) { return static_cast<int32_t>(wParam & 0xFFFFu); }
inline uint16_t UICommandNotify(uintptr_t wParam) {
  return static_cast<uint16_t>((wParam >> 16) & 0xFFFFu);
}

// Colours are 0x00BBGGRR; kUIColourDefault leaves the item's usual colour.
inline constexpr uint32_t kUIColourDefault = 0xFFFFFFFFu;
inline constexpr uint32_t UIRgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

enum class UICursor : uint8_t { kDefault, kHand };

// Rectangle in dialog units.
struct UIRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Item state. Every setter does nothing (0) for a null or closed window or a missing item, and
// tells the back end of the change; every getter gives the neutral value then.
int UIEnableItem(UIWindow window, int32_t itemId, int enable);
int UIIsItemEnabled(UIWindow window, int32_t itemId);
int UISetItemChecked(UIWindow window, int32_t itemId, int checked);
int UIIsItemChecked(UIWindow window, int32_t itemId);
// Radio group: the consecutive radio buttons of the template from firstId on. The index of the
// checked one, or -1.
int32_t UIGetRadioGroup(UIWindow window, int32_t firstId);
int UISetRadioGroup(UIWindow window, int32_t firstId, int32_t index);
// List and combo entries; the selection is an index or -1.
int UIAddListEntry(UIWindow window, int32_t itemId, const std::string& text);
int UIClearList(UIWindow window, int32_t itemId);
std::vector<std::string> UIGetListEntries(UIWindow window, int32_t itemId);
// An entry put in at index (-1 or past the end: at the end), removed, or given a new text; the
// selection stays on the entry it was on (none when that entry goes). 0 for a bad index.
int UIInsertListEntry(UIWindow window, int32_t itemId, int32_t index, const std::string& text);
int UIRemoveListEntry(UIWindow window, int32_t itemId, int32_t index);
int UISetListEntryText(UIWindow window, int32_t itemId, int32_t index, const std::string& text);

int UISetListSelection(UIWindow window, int32_t itemId, int32_t index);
int32_t UIGetListSelection(UIWindow window, int32_t itemId);
// The first entry, searching from the top, that begins with prefix without regard to ASCII case;
// -1 when none does. An empty prefix finds the first entry.
int32_t UIFindListEntryByPrefix(UIWindow window, int32_t itemId, const std::string& prefix);
// Most characters (UTF-16 units) a user may type; 0: no limit.
int UISetItemTextLimit(UIWindow window, int32_t itemId, int32_t limit);
int32_t UIGetItemTextLimit(UIWindow window, int32_t itemId);
// Focus: one item per window (0: none). UISetFocusItem sends the kill/set focus notifications
// of edits and statics (buttons and lists send none).
int UISetFocusItem(UIWindow window, int32_t itemId);
int32_t UIGetFocusItem(UIWindow window);
int UISetItemFont(UIWindow window, int32_t itemId, int bold, int underline);
int UIIsItemBold(UIWindow window, int32_t itemId);
int UIIsItemUnderlined(UIWindow window, int32_t itemId);
int UISetItemColour(UIWindow window, int32_t itemId, uint32_t colour);
uint32_t UIGetItemColour(UIWindow window, int32_t itemId);
int UISetItemToolTip(UIWindow window, int32_t itemId, const std::string& text);
std::string UIGetItemToolTip(UIWindow window, int32_t itemId);
int UISetItemCursor(UIWindow window, int32_t itemId, UICursor cursor);
UICursor UIGetItemCursor(UIWindow window, int32_t itemId);
int UISetItemPicture(UIWindow window, int32_t itemId, int32_t pictureId);
int32_t UIGetItemPicture(UIWindow window, int32_t itemId);
int UIMoveItem(UIWindow window, int32_t itemId, UIRect rect);
std::optional<UIRect> UIGetItemRect(UIWindow window, int32_t itemId);
// Items made and destroyed while the dialog is up (a dialog manager builds some at run time):
// the new item goes after the template's, with the template item's fields; its id must be new
// (not 0 or -1). Removing the focused item leaves no focus. 1 when done, else 0.
int UIAddItem(UIWindow window, const UIItemTemplate& item);
int UIRemoveItem(UIWindow window, int32_t itemId);
UIItemKind UIGetItemKind(UIWindow window, int32_t itemId);
bool UIIsItemReadOnly(UIWindow window, int32_t itemId);
// The item ids of the window in template order (ids below 0, unnamed labels, included).
std::vector<int32_t> UIGetItemIds(UIWindow window);

// Window state.
int UIShowWindow(UIWindow window, int show);
int UIIsWindowVisible(UIWindow window);
int UIEnableWindow(UIWindow window, int enable);
int UIIsWindowEnabled(UIWindow window);
int UISetWindowCaption(UIWindow window, const std::string& caption);
int UISetWindowIcon(UIWindow window, int32_t pictureId);
int32_t UIGetWindowIcon(UIWindow window);
// Position of a child dialog inside its host item, in dialog units.
int UIMoveWindow(UIWindow window, UIRect rect);
UIRect UIGetWindowRect(UIWindow window);  // size from the template until moved
// Entries of the window's context menu (in place of the system menu): choosing one sends the
// command with its id.
int UIAddWindowMenuEntry(UIWindow window, int32_t commandId, const std::string& text);
std::vector<std::pair<int32_t, std::string>> UIGetWindowMenuEntries(UIWindow window);
// The tab item a child dialog sits on (0 for a top-level window).
int32_t UIGetHostItem(UIWindow window);
std::vector<UIWindow> UIGetChildWindows(UIWindow parent);

// Tabs: labels of a tab item (its list entries) and the picked one (its selection).
int UIInsertTab(UIWindow window, int32_t tabItemId, int32_t index, const std::string& label);

// What a user does. Each acts only on a visible, enabled item of an enabled window and returns
// 1 then, else 0; the procedure gets the notification on the window's thread.
// Types text into an edit (cut at its limit): the text is replaced, then edit changed.
int UIUserType(UIWindow window, int32_t itemId, const std::string& text);
// Clicks a button, check box (toggles) or radio button (checks it, unchecks its group).
int UIUserClick(UIWindow window, int32_t itemId);
// Selects a list entry, then selection changed.
int UIUserSelect(UIWindow window, int32_t itemId, int32_t index);
// Picks a tab, then tab changed.
int UIUserPickTab(UIWindow window, int32_t tabItemId, int32_t index);
// Moves the focus to the item (kill focus to the old one, set focus to the new).
int UIUserFocus(UIWindow window, int32_t itemId);

// A child dialog on a tab item of parent: created on the calling thread, initialised with param,
// shown by the back end inside the item. Destroyed with UIDestroyWindowFromAnyThread or with its
// parent's destruction by the caller. Null when there is no such template.
UIWindow UICreateChildDialog(UIModule module, int32_t templateId, UIWindow parent,
                             int32_t tabItemId, UIDialogProc proc, intptr_t param);

// Strings and pictures per module (null: the main program). Pictures are XPM images, given as
// the lines of an XPM array; the data must outlive the registration.
void UIRegisterString(UIModule module, int32_t stringId, const std::string& text);
std::optional<std::string> UILoadString(UIModule module, int32_t stringId);
void UIRegisterPicture(UIModule module, int32_t pictureId, const char* const* xpm, int32_t lines);
// A picture drawn from parts, on a canvas of its own size in pixels that a back end scales to
// the item: filled and framed rectangles, text in the dialog font (left-aligned and centred
// vertically in its box) and XPM images; later parts over earlier ones.
struct UIPicturePart {
  enum class Kind { kFill, kFrame, kText, kImage } kind = Kind::kFill;
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t rgb = 0;  // 0xRRGGBB
  std::string text;  // kText, UTF-8
  const char* const* xpm = nullptr;  // kImage, drawn at its own size at (x, y)
};
struct UIPictureSketch {
  int32_t width = 0, height = 0;
  std::vector<UIPicturePart> parts;
};
void UIRegisterPictureSketch(UIModule module, int32_t pictureId, UIPictureSketch sketch);

struct UIPicture {
  const char* const* xpm = nullptr;
  int32_t lines = 0;
  std::shared_ptr<const UIPictureSketch> sketch;  // instead of xpm
};
std::optional<UIPicture> UIFindPicture(UIModule module, int32_t pictureId);
