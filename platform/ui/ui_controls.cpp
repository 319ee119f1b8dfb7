// Item and window state of ui_controls.h over the window record, and the user actions.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/sys/thread.h"
#include "platform/text/utf8.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_queue.h"

namespace {

using Fn = std::function<void(UIItemKind, std::u16string&, bool&, UIItemExtra&)>;

// Changes an item and tells the back end; 1 when the item exists.
int Change(UIWindow window, int32_t itemId, const Fn& fn) {
  // UIWithItem gives false for an unknown window or item. When it succeeds the back end is told
  // even if fn changed nothing, as UIRemoveListEntry does for a bad index.
  if (!UIWithItem(window, itemId, fn)) return 0;
  UINotifyItemChanged(window, itemId);
  return 1;
}

// Runs fn on the item and returns fallback when the window or item is unknown, so each getter
// picks its own absent value (0, -1, kStatic, kUIColourDefault).
template <typename T>
T Read(UIWindow window, int32_t itemId, T fallback,
       const std::function<T(UIItemKind, const std::u16string&, bool, const UIItemExtra&)>& fn) {
  T value = fallback;
  UIWithItem(window, itemId, [&](UIItemKind kind, std::u16string& text, bool& visible,
                                 UIItemExtra& extra) { value = fn(kind, text, visible, extra); });
  return value;
}

// Only ASCII A–Z are folded. Every other character must match exactly, so prefix searches ignore
// case for ASCII letters alone.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  // An empty prefix matches every text, so searching for "" gives 0 whenever the list has entries.
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

// The ids of the radio group that starts at firstId: consecutive radio buttons of the template.
std::vector<int32_t> RadioGroup(UIWindow window, int32_t firstId) {
  std::vector<int32_t> group;
  bool inGroup = false;
  for (const auto& [id, kind] : UIListItems(window)) {
    // The group starts only when firstId itself is a radio button and stops at the first later
    // item of another kind. With items 10 radio, 11 radio, 12 edit, 13 radio: firstId 10 gives
    // {10, 11}, and firstId 12 gives an empty group.
    if (!inGroup && id == firstId && kind == UIItemKind::kRadioButton) inGroup = true;
    if (!inGroup) continue;
    if (kind != UIItemKind::kRadioButton) break;
    group.push_back(id);
  }
  return group;
}

bool WindowTakesInput(UIWindow window) {
  // Starts false, so an unknown or closed window never takes input.
  bool enabled = false;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { enabled = extra.enabled; });
  return enabled;
}

bool ItemTakesInput(UIWindow window, int32_t itemId) {
  if (!WindowTakesInput(window)) return false;
  // An item takes input only when its window is enabled and the item is both visible and enabled;
  // an unknown item reads as false.
  return Read<bool>(window, itemId, false,
                    [](UIItemKind, const std::u16string&, bool visible, const UIItemExtra& e) {
                      return visible && e.enabled;
                    });
}

// A user action never waits for another thread: the notification of a window served by
// another thread is posted to it.
void Notify(UIWindow window, int32_t itemId, uint16_t code) {
  // Item id and notification code are combined into the one wParam that kUIMsgCommand receivers
  // read.
  const uintptr_t wParam = UICommandParam(itemId, code);
  // Sending to another thread would block until that thread serves its queue, while posting
  // returns at once.
  if (UIGetWindowThreadId(window) != PlatformThreadCurrentId()) {
    UIPostMessage(window, kUIMsgCommand, wParam, 0);
    return;
  }
  UISendMessage(window, kUIMsgCommand, wParam, 0);
}

// One lock guards both resource tables, each keyed by module and id; registering an existing key
// replaces the old value.
std::mutex gResourcesLock;
std::map<std::pair<UIModule, int32_t>, std::string>& Strings() {
  static std::map<std::pair<UIModule, int32_t>, std::string> strings;
  return strings;
}
std::map<std::pair<UIModule, int32_t>, UIPicture>& Pictures() {
  static std::map<std::pair<UIModule, int32_t>, UIPicture> pictures;
  return pictures;
}

}  // namespace

// Like every setter built on Change, this returns 1 for any existing item whatever its kind.
int UIEnableItem(UIWindow window, int32_t itemId, int enable) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.enabled = enable != 0;
  });
}

int UIIsItemEnabled(UIWindow window, int32_t itemId) {
  return Read<int>(window, itemId, 0,
                   [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                     return e.enabled ? 1 : 0;
                   });
}

int UISetItemChecked(UIWindow window, int32_t itemId, int checked) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.checked = checked != 0;
  });
}

int UIIsItemChecked(UIWindow window, int32_t itemId) {
  return Read<int>(window, itemId, 0,
                   [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                     return e.checked ? 1 : 0;
                   });
}

// Returns the position within the group, not an item id, of the first checked button. For group
// {10, 11, 12} with 11 checked it gives 1; it gives -1 when none is checked or the group is empty.
int32_t UIGetRadioGroup(UIWindow window, int32_t firstId) {
  const auto group = RadioGroup(window, firstId);
  for (size_t i = 0; i < group.size(); ++i) {
    if (UIIsItemChecked(window, group[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

// Checks only the button at index and clears all others. An index outside the group clears every
// button and still returns 1; only an empty group gives 0.
int UISetRadioGroup(UIWindow window, int32_t firstId, int32_t index) {
  const auto group = RadioGroup(window, firstId);
  if (group.empty()) return 0;
  for (size_t i = 0; i < group.size(); ++i) {
    UISetItemChecked(window, group[i], static_cast<int32_t>(i) == index);
  }
  return 1;
}

int UIAddListEntry(UIWindow window, int32_t itemId, const std::string& text) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.entries.push_back(PlatformUtf8ToUtf16(text));
  });
}

int UIClearList(UIWindow window, int32_t itemId) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.entries.clear();
    // No entry remains to be selected.
    e.selection = -1;
  });
}

int UIInsertListEntry(UIWindow window, int32_t itemId, int32_t index, const std::string& text) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    const auto count = static_cast<int32_t>(e.entries.size());
    // A negative or too large index appends. With 3 entries, index 7 inserts at 3.
    const int32_t at = index < 0 || index > count ? count : index;
    e.entries.insert(e.entries.begin() + at, PlatformUtf8ToUtf16(text));
    // Keeps the same entry selected: with selection 2, inserting at 1 moves the selection to 3.
    if (e.selection >= at) ++e.selection;
  });
}

int UIRemoveListEntry(UIWindow window, int32_t itemId, int32_t index) {
  int done = 0;
  Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    // An out-of-range index leaves the list as it was and the call returns 0.
    if (index < 0 || index >= static_cast<int32_t>(e.entries.size())) return;
    e.entries.erase(e.entries.begin() + index);
    // Removing the selected entry clears the selection, and removing one before it shifts the
    // selection down: selection 4 with entry 1 removed becomes 3.
    if (e.selection == index) {
      e.selection = -1;
    } else if (e.selection > index) {
      --e.selection;
    }
    done = 1;
  });
  return done;
}

int UISetListEntryText(UIWindow window, int32_t itemId, int32_t index, const std::string& text) {
  int done = 0;
  Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    if (index < 0 || index >= static_cast<int32_t>(e.entries.size())) return;
    e.entries[static_cast<size_t>(index)] = PlatformUtf8ToUtf16(text);
    done = 1;
  });
  return done;
}

std::vector<std::string> UIGetListEntries(UIWindow window, int32_t itemId) {
  std::vector<std::string> entries;
  // An unknown item gives an empty vector, the same as an empty list.
  UIWithItem(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    for (const auto& entry : e.entries) entries.push_back(PlatformUtf16ToUtf8(entry));
  });
  return entries;
}

int UISetListSelection(UIWindow window, int32_t itemId, int32_t index) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    // Any index outside the list clears the selection rather than failing, so this still returns 1
    // for an existing item.
    e.selection = index >= 0 && index < static_cast<int32_t>(e.entries.size()) ? index : -1;
  });
}

int32_t UIGetListSelection(UIWindow window, int32_t itemId) {
  return Read<int32_t>(window, itemId, -1,
                       [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                         return e.selection;
                       });
}

// Compares in UTF-16 and returns the first matching entry in list order; -1 when none matches or
// the item is unknown.
int32_t UIFindListEntryByPrefix(UIWindow window, int32_t itemId, const std::string& prefix) {
  const std::u16string wide = PlatformUtf8ToUtf16(prefix);
  return Read<int32_t>(window, itemId, -1,
                       [&](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                         for (size_t i = 0; i < e.entries.size(); ++i) {
                           if (StartsWithNoCase(e.entries[i], wide)) {
                             return static_cast<int32_t>(i);
                           }
                         }
                         return int32_t{-1};
                       });
}

int UISetItemTextLimit(UIWindow window, int32_t itemId, int32_t limit) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    // A negative limit is stored as 0, which UIUserType treats as no limit.
    e.textLimit = std::max<int32_t>(limit, 0);
  });
}

int32_t UIGetItemTextLimit(UIWindow window, int32_t itemId) {
  return Read<int32_t>(window, itemId, 0,
                       [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                         return e.textLimit;
                       });
}

int UISetFocusItem(UIWindow window, int32_t itemId) {
  // itemId 0 means no focus and is accepted without an item check. Any other id must name an
  // existing item.
  if (itemId != 0 && !UIHasItem(window, itemId)) return 0;
  int32_t previous = 0;
  if (!UIWithWindowExtra(window, [&](UIWindowExtra& extra) {
        previous = extra.focus;
        extra.focus = itemId;
      })) {
    return 0;
  }
  // Setting the focus it already has tells neither the back end nor the procedure.
  if (previous == itemId) return 1;
  // Item id 0 is the one the window-level setters use here to report a change to the window
  // itself.
  UINotifyItemChanged(window, 0);
  // As on Windows, only edits and statics (links) tell of the focus: buttons and lists do not,
  // so procedures that read a command's item id alone never take a focus change for a click.
  auto tellsFocus = [&](int32_t id) {
    const UIItemKind kind = UIGetItemKind(window, id);
    return kind == UIItemKind::kStatic || kind == UIItemKind::kEdit;
  };
  // The old item's kill-focus goes out before the new item's set-focus.
  if (previous != 0 && tellsFocus(previous)) Notify(window, previous, kUINotifyKillFocus);
  if (itemId != 0 && tellsFocus(itemId)) Notify(window, itemId, kUINotifySetFocus);
  return 1;
}

int32_t UIGetFocusItem(UIWindow window) {
  int32_t focus = 0;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { focus = extra.focus; });
  return focus;
}

int UISetItemFont(UIWindow window, int32_t itemId, int bold, int underline) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.bold = bold != 0;
    e.underline = underline != 0;
  });
}

int UIIsItemBold(UIWindow window, int32_t itemId) {
  return Read<int>(window, itemId, 0,
                   [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                     return e.bold ? 1 : 0;
                   });
}

int UIIsItemUnderlined(UIWindow window, int32_t itemId) {
  return Read<int>(window, itemId, 0,
                   [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                     return e.underline ? 1 : 0;
                   });
}

int UISetItemColour(UIWindow window, int32_t itemId, uint32_t colour) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.colour = colour;
  });
}

uint32_t UIGetItemColour(UIWindow window, int32_t itemId) {
  // An unknown item reads as kUIColourDefault.
  return Read<uint32_t>(window, itemId, kUIColourDefault,
                        [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                          return e.colour;
                        });
}

int UISetItemToolTip(UIWindow window, int32_t itemId, const std::string& text) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.toolTip = text;
  });
}

std::string UIGetItemToolTip(UIWindow window, int32_t itemId) {
  return Read<std::string>(window, itemId, {},
                           [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                             return e.toolTip;
                           });
}

int UISetItemCursor(UIWindow window, int32_t itemId, UICursor cursor) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.cursor = cursor;
  });
}

UICursor UIGetItemCursor(UIWindow window, int32_t itemId) {
  return Read<UICursor>(window, itemId, UICursor::kDefault,
                        [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                          return e.cursor;
                        });
}

int UISetItemPicture(UIWindow window, int32_t itemId, int32_t pictureId) {
  return Change(window, itemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    e.picture = pictureId;
  });
}

int32_t UIGetItemPicture(UIWindow window, int32_t itemId) {
  return Read<int32_t>(window, itemId, 0,
                       [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                         return e.picture;
                       });
}

int UIMoveItem(UIWindow window, int32_t itemId, UIRect rect) {
  return Change(window, itemId,
                [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) { e.rect = rect; });
}

std::optional<UIRect> UIGetItemRect(UIWindow window, int32_t itemId) {
  return Read<std::optional<UIRect>>(
      window, itemId, std::nullopt,
      [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) { return e.rect; });
}

UIItemKind UIGetItemKind(UIWindow window, int32_t itemId) {
  // An unknown item reads as kStatic, so this alone cannot show whether an item exists.
  return Read<UIItemKind>(window, itemId, UIItemKind::kStatic,
                          [](UIItemKind kind, const std::u16string&, bool, const UIItemExtra&) {
                            return kind;
                          });
}

bool UIIsItemReadOnly(UIWindow window, int32_t itemId) {
  return Read<bool>(window, itemId, false,
                    [](UIItemKind, const std::u16string&, bool, const UIItemExtra& e) {
                      return e.readOnly;
                    });
}

std::vector<int32_t> UIGetItemIds(UIWindow window) {
  std::vector<int32_t> ids;
  for (const auto& [id, kind] : UIListItems(window)) ids.push_back(id);
  return ids;
}

int UIShowWindow(UIWindow window, int show) {
  // Each window-level setter returns 0 when the window is unknown; otherwise it reports the change
  // with item id 0.
  if (!UIWithWindowExtra(window, [&](UIWindowExtra& extra) { extra.visible = show != 0; })) {
    return 0;
  }
  UINotifyItemChanged(window, 0);
  return 1;
}

int UIIsWindowVisible(UIWindow window) {
  bool visible = false;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { visible = extra.visible; });
  return visible ? 1 : 0;
}

int UIEnableWindow(UIWindow window, int enable) {
  if (!UIWithWindowExtra(window, [&](UIWindowExtra& extra) { extra.enabled = enable != 0; })) {
    return 0;
  }
  UINotifyItemChanged(window, 0);
  return 1;
}

int UIIsWindowEnabled(UIWindow window) { return WindowTakesInput(window) ? 1 : 0; }

int UISetWindowIcon(UIWindow window, int32_t pictureId) {
  if (!UIWithWindowExtra(window, [&](UIWindowExtra& extra) { extra.icon = pictureId; })) return 0;
  UINotifyItemChanged(window, 0);
  return 1;
}

int32_t UIGetWindowIcon(UIWindow window) {
  int32_t icon = 0;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { icon = extra.icon; });
  return icon;
}

int UIMoveWindow(UIWindow window, UIRect rect) {
  if (!UIWithWindowExtra(window, [&](UIWindowExtra& extra) { extra.rect = rect; })) return 0;
  UINotifyItemChanged(window, 0);
  return 1;
}

UIRect UIGetWindowRect(UIWindow window) {
  UIRect rect;
  // An unknown window leaves rect as default-constructed.
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { rect = extra.rect; });
  return rect;
}

int UIAddWindowMenuEntry(UIWindow window, int32_t commandId, const std::string& text) {
  if (!UIWithWindowExtra(window,
                         [&](UIWindowExtra& extra) { extra.menu.emplace_back(commandId, text); })) {
    return 0;
  }
  UINotifyItemChanged(window, 0);
  return 1;
}

std::vector<std::pair<int32_t, std::string>> UIGetWindowMenuEntries(UIWindow window) {
  std::vector<std::pair<int32_t, std::string>> menu;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { menu = extra.menu; });
  return menu;
}

// 0 means the window is not hosted on a tab item; UICreateChildDialog sets it.
int32_t UIGetHostItem(UIWindow window) {
  int32_t host = 0;
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { host = extra.hostItem; });
  return host;
}

std::vector<UIWindow> UIGetChildWindows(UIWindow parent) {
  std::vector<UIWindow> children;
  // Scans every live window. A child is one with a host item whose owner is parent, so a top-level
  // window owned by parent is left out.
  for (UIWindow window : UILiveWindows()) {
    if (UIGetHostItem(window) != 0 && UIGetWindowOwner(window) == parent) {
      children.push_back(window);
    }
  }
  return children;
}

int UIInsertTab(UIWindow window, int32_t tabItemId, int32_t index, const std::string& label) {
  return Change(window, tabItemId, [&](UIItemKind, std::u16string&, bool&, UIItemExtra& e) {
    // The index is clamped, so -1 inserts at the front, whereas UIInsertListEntry appends for -1.
    // Tab labels share the entries list with list items.
    const auto at = std::clamp<int32_t>(index, 0, static_cast<int32_t>(e.entries.size()));
    e.entries.insert(e.entries.begin() + at, PlatformUtf8ToUtf16(label));
  });
}

int UIUserType(UIWindow window, int32_t itemId, const std::string& text) {
  // A disabled, hidden or read-only item refuses typed text with 0, and no notification is sent.
  if (!ItemTakesInput(window, itemId) || UIIsItemReadOnly(window, itemId)) return 0;
  std::u16string wide = PlatformUtf8ToUtf16(text);
  if (!Change(window, itemId, [&](UIItemKind, std::u16string& current, bool&, UIItemExtra& e) {
        // Text beyond a positive limit is cut in UTF-16 units: limit 5 with "abcdefg" stores
        // "abcde". The typed text replaces the whole current text.
        if (e.textLimit > 0 && wide.size() > static_cast<size_t>(e.textLimit)) {
          wide.resize(static_cast<size_t>(e.textLimit));
        }
        current = wide;
      })) {
    return 0;
  }
  // Sent after the record holds the new text, so the procedure reads what was typed.
  Notify(window, itemId, kUINotifyEditChanged);
  return 1;
}

int UIUserClick(UIWindow window, int32_t itemId) {
  if (!ItemTakesInput(window, itemId)) return 0;
  const UIItemKind kind = UIGetItemKind(window, itemId);
  // A check box toggles. A radio button checks itself and clears its neighbours; any other kind
  // changes no state and only notifies.
  if (kind == UIItemKind::kCheckBox) {
    UISetItemChecked(window, itemId, UIIsItemChecked(window, itemId) ? 0 : 1);
  } else if (kind == UIItemKind::kRadioButton) {
    // The group is every consecutive radio button around this one.
    const auto items = UIListItems(window);
    // ItemTakesInput has already refused unknown items, so itemId is among items here.
    auto at = std::find_if(items.begin(), items.end(),
                           [&](const auto& item) { return item.first == itemId; });
    auto first = at;
    while (first != items.begin() && std::prev(first)->second == UIItemKind::kRadioButton) --first;
    for (auto it = first; it != items.end() && it->second == UIItemKind::kRadioButton; ++it) {
      UISetItemChecked(window, it->first, it->first == itemId);
    }
  }
  // The click notification goes out for every kind, after the checked states have changed.
  Notify(window, itemId, kUINotifyClicked);
  return 1;
}

int UIUserSelect(UIWindow window, int32_t itemId, int32_t index) {
  if (!ItemTakesInput(window, itemId)) return 0;
  // Unlike UISetListSelection, an index outside the list gives 0 and no notification.
  if (index < 0 || index >= static_cast<int32_t>(UIGetListEntries(window, itemId).size())) {
    return 0;
  }
  UISetListSelection(window, itemId, index);
  Notify(window, itemId, kUINotifySelChange);
  return 1;
}

int UIUserPickTab(UIWindow window, int32_t tabItemId, int32_t index) {
  if (!ItemTakesInput(window, tabItemId)) return 0;
  // Same rules as UIUserSelect, but for tab labels and with a tab-changed notification.
  if (index < 0 || index >= static_cast<int32_t>(UIGetListEntries(window, tabItemId).size())) {
    return 0;
  }
  UISetListSelection(window, tabItemId, index);
  Notify(window, tabItemId, kUINotifyTabChanged);
  return 1;
}

int UIUserFocus(UIWindow window, int32_t itemId) {
  // Also refuses itemId 0, which names no item, so the user cannot clear focus through this call.
  if (!ItemTakesInput(window, itemId)) return 0;
  return UISetFocusItem(window, itemId);
}

UIWindow UICreateChildDialog(UIModule module, int32_t templateId, UIWindow parent,
                             int32_t tabItemId, UIDialogProc proc, intptr_t param) {
  auto dialogTemplate = UIFindDialogTemplate(module, templateId);
  // An unknown template gives nullptr and creates no window.
  if (!dialogTemplate) return nullptr;
  UIWindow window = UICreateDialogWindow(module, *dialogTemplate, parent, proc);
  // The host item is set before kUIMsgInitDialog, so during init UIGetHostItem already gives
  // tabItemId and UIGetChildWindows already lists the window.
  UIWithWindowExtra(window, [&](UIWindowExtra& extra) { extra.hostItem = tabItemId; });
  UIInitDialogWindow(window, param);
  // The back end is told only after the procedure has initialised the window.
  UICurrentBackend()->ChildDialogCreated(window);
  return window;
}

void UIRegisterString(UIModule module, int32_t stringId, const std::string& text) {
  std::lock_guard<std::mutex> lock(gResourcesLock);
  Strings()[{module, stringId}] = text;
}

std::optional<std::string> UILoadString(UIModule module, int32_t stringId) {
  std::lock_guard<std::mutex> lock(gResourcesLock);
  auto found = Strings().find({module, stringId});
  if (found == Strings().end()) return std::nullopt;
  return found->second;
}

void UIRegisterPicture(UIModule module, int32_t pictureId, const char* const* xpm,
                       int32_t lines) {
  std::lock_guard<std::mutex> lock(gResourcesLock);
  Pictures()[{module, pictureId}] = UIPicture{xpm, lines, nullptr};
}

void UIRegisterPictureSketch(UIModule module, int32_t pictureId, UIPictureSketch sketch) {
  std::lock_guard<std::mutex> lock(gResourcesLock);
  UIPicture picture;
  // Held in a shared_ptr, so each copy that UIFindPicture returns shares one sketch.
  picture.sketch = std::make_shared<const UIPictureSketch>(std::move(sketch));
  Pictures()[{module, pictureId}] = std::move(picture);
}

std::optional<UIPicture> UIFindPicture(UIModule module, int32_t pictureId) {
  std::lock_guard<std::mutex> lock(gResourcesLock);
  auto found = Pictures().find({module, pictureId});
  if (found == Pictures().end()) return std::nullopt;
  // Returns a copy of the record, taken while the lock is held.
  return found->second;
}
