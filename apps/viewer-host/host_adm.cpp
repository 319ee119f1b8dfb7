// The viewer's dialog manager over the user-interface layer: the suites that "AcroViewSweetPea"
// hands out by name and version, dialogs and items as the layer's windows and items, and the
// text objects of "ASExtra".
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/host_internal.h"
#include "platform/text/utf8.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

// One entry of a list item, owned by that item's entries vector, with list pointing back at the
// owner. The entry's text lives only in the layer's list, while userValue and enabled live only
// here: EntryEnable sets the flag and tells the layer nothing.
struct AdmEntryRec {
  AdmItemRec* list = nullptr;
  int32_t userValue = 0;
  bool enabled = true;
};

// The record behind an AdmItem, owned by its dialog's items map under id and made on first request
// by ItemRecord. For a list box or combo box, entries mirrors the layer's list index for index,
// because ListInsert and ListRemove change both at the same position. lastActive is the entry
// EntrySelect chose last, reset by ListRemove when that entry goes.
struct AdmItemRec {
  AdmDialogRec* dialog = nullptr;
  int32_t id = 0;
  AdmItemNotifyProc notify = nullptr;
  AdmItemDrawProc draw = nullptr;
  AdmItemTrackProc track = nullptr;
  AdmItemDestroyProc destroy = nullptr;
  void* userData = nullptr;
  std::vector<std::unique_ptr<AdmEntryRec>> entries;  // in list order
  AdmEntryRec* lastActive = nullptr;
};

// The record behind an AdmDialog: made by NewDialog, listed in LiveDialogs until Free, and checked
// with Live by the suite calls that take a dialog. window is set by DialogProc on the init
// message, not at creation. destroyPending marks a destroy asked for while depth is above zero,
// which Unwind then performs. torndown limits Teardown's procedures to a single run.
struct AdmDialogRec {
  UIWindow window = nullptr;
  int32_t kind = kAdmModal;
  AdmDialogInitProc init = nullptr;
  void* userData = nullptr;
  AdmDialogNotifyProc notify = nullptr;
  AdmDialogDrawProc draw = nullptr;
  AdmDialogTrackProc track = nullptr;
  AdmDialogDestroyProc destroy = nullptr;
  std::map<int32_t, std::unique_ptr<AdmItemRec>> items;
  int depth = 0;              // procedures of the dialog running
  bool initialised = false;
  bool destroyPending = false;
  bool torndown = false;
};

// Built on the stack by Dispatch, so a notifier is valid only during the notify call it is passed
// to; type is compared by strcmp, not by pointer.
struct AdmNotifierRec {
  AdmDialogRec* dialog;
  AdmItemRec* item;
  const char* type;
};

// The ASExtra text object: UTF-16 text made by TextFromUtf8 and freed by TextDestroy.
struct VwTextRec {
  std::u16string text;
};

namespace {

// Every dialog record not yet freed; the function-local static is created on first use.
std::set<AdmDialogRec*>& LiveDialogs() {
  static std::set<AdmDialogRec*> dialogs;
  return dialogs;
}
// Outstanding AcquireSuite calls per "name/version" key, lowered by ReleaseSuite.
std::map<std::string, int32_t>& Acquired() {
  static std::map<std::string, int32_t> counts;
  return counts;
}
// Counts of text objects made and destroyed, read by VHTextObjectsMade and VHTextObjectsDestroyed.
int32_t gTextsMade = 0;
int32_t gTextsDestroyed = 0;
// Set only through the win host suite. When a caller passes no plug-in reference, dialogs load
// from this module.
void* gResourceModule = nullptr;
void* gHostWindow = nullptr;
int gMainWindow = 0;  // its address stands for the viewer's main window

// Free removes a record from the set, so a call with a dialog already freed finds it absent and
// does nothing.
bool Live(AdmDialog dialog) { return dialog != nullptr && LiveDialogs().count(dialog) != 0; }
// An item counts as live when its dialog does; the item itself is not looked up in the dialog's
// map.
bool LiveItem(AdmItem item) { return item != nullptr && Live(item->dialog); }

// ---- Dialogs -------------------------------------------------------------------------------

void DialogDefaultNotify(AdmDialog dialog, AdmNotifier notifier);

// The record is unlisted before it is deleted, so Live rejects its address from then on.
void Free(AdmDialogRec* dialog) {
  LiveDialogs().erase(dialog);
  delete dialog;
}

// Runs the destroy procedures once; a floating dialog's window goes with them.
void Teardown(AdmDialogRec* dialog) {
  if (dialog->torndown) return;
  dialog->torndown = true;
  // depth is raised while the destroy procedures run, so a DialogDestroy called from inside one of
  // them only sets destroyPending. The dialog's own procedure runs only when init ran. The items'
  // procedures run in ascending id order, as the map keeps them.
  ++dialog->depth;
  if (dialog->initialised && dialog->destroy != nullptr) dialog->destroy(dialog);
  for (auto& [id, item] : dialog->items) {
    if (item->destroy != nullptr) item->destroy(item.get());
  }
  --dialog->depth;
  // Clearing the user data makes DialogProc find no record for any later message and return 0. A
  // modal window is not destroyed here, because its run in the layer ends it.
  if (dialog->window != nullptr) {
    VHFocusWindowGone(dialog->window);
    UISetWindowUserData(dialog->window, 0);
    if (dialog->kind != kAdmModal) UIDestroyWindowFromAnyThread(dialog->window);
  }
}

// After a procedure of the dialog returned: a destroy asked for inside it happens now.
void Unwind(AdmDialogRec* dialog) {
  // Only the outermost procedure, when depth returns to 0, performs a pending destroy; nested
  // calls just decrement. Example: a notify procedure calls DialogDestroy at depth 1, which sets
  // destroyPending; the Unwind after it drops depth to 0, tears the dialog down and frees it.
  if (--dialog->depth > 0 || !dialog->destroyPending) return;
  Teardown(dialog);
  Free(dialog);
}

// A dialog without its own notify procedure gets DialogDefaultNotify, which acts only on a modal
// dialog's close box.
void CallDialogNotify(AdmDialogRec* dialog, AdmNotifier notifier) {
  if (dialog->notify != nullptr) {
    dialog->notify(dialog, notifier);
  } else {
    DialogDefaultNotify(dialog, notifier);
  }
}

// Dialog-level events (close, move, bounds) go to the dialog. Item events go to the item's
// procedure, or else to AdmHostItemDefaultNotify, which also passes them on to the dialog.
void Dispatch(AdmDialogRec* dialog, AdmItemRec* item, const char* type) {
  AdmNotifierRec notifier{dialog, item, type};
  if (item == nullptr) {
    CallDialogNotify(dialog, &notifier);
  } else if (item->notify != nullptr) {
    item->notify(item, &notifier);
  } else {
    AdmHostItemDefaultNotify(item, &notifier);
  }
}

// Item records are made lazily. The first request for an id the dialog's window has creates and
// keeps a record, and later requests return the same one. An id the window lacks, or a dialog with
// no window yet, gives null.
AdmItemRec* ItemRecord(AdmDialogRec* dialog, int32_t itemId) {
  auto found = dialog->items.find(itemId);
  if (found != dialog->items.end()) return found->second.get();
  if (dialog->window == nullptr || !UIHasItem(dialog->window, itemId)) return nullptr;
  auto item = std::make_unique<AdmItemRec>();
  item->dialog = dialog;
  item->id = itemId;
  AdmItemRec* raw = item.get();
  dialog->items.emplace(itemId, std::move(item));
  return raw;
}

// The layer's procedure for each dialog made here. On the init message the record arrives as
// lParam, the value given to UIDialogBoxParam or UICreateDialogParam, and is stored as the
// window's user data. Each later message reads it back from there. A record no longer live yields
// 0, not handled.
intptr_t DialogProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* dialog = reinterpret_cast<AdmDialogRec*>(
      message == kUIMsgInitDialog ? lParam : UIGetWindowUserData(window));
  if (!Live(dialog)) return 0;
  if (message == kUIMsgInitDialog) {
    dialog->window = window;
    UISetWindowUserData(window, lParam);
    VHFocusMovedTo(window);
  }
  // depth covers the whole handling, so any destroy asked for by a procedure waits for the Unwind
  // below.
  ++dialog->depth;
  intptr_t handled = 1;
  switch (message) {
    case kUIMsgInitDialog: {
      dialog->initialised = true;
      // A failing init ends a modal run with -1 at once. A floating dialog is only marked, and
      // DialogCreate sees the mark when creation returns and frees the record.
      const AdmErr err = dialog->init != nullptr ? dialog->init(dialog) : 0;
      if (err != 0 && dialog->kind == kAdmModal) UIEndDialog(window, -1);
      if (err != 0 && dialog->kind != kAdmModal) dialog->destroyPending = true;
      break;
    }
    case kUIMsgClose:
      Dispatch(dialog, nullptr, kAdmCloseHit);
      break;
    case kUIMsgCommand: {
      const uint16_t code = UICommandNotify(wParam);
      // Focus changes are left to the layer's default handling and reach no procedure.
      if (code == kUINotifySetFocus || code == kUINotifyKillFocus) {
        handled = 0;
        break;
      }
      const int32_t itemId = UICommandItem(wParam);
      // An edit's change while typing is an intermediate change; every other command, buttons
      // included, is a user change.
      const char* type = code == kUINotifyEditChanged ? kAdmIntermediateChanged : kAdmUserChanged;
      if (AdmItemRec* item = ItemRecord(dialog, itemId)) {
        Dispatch(dialog, item, type);
      } else {
        // A number without an item (Escape's 2, the viewer's 8): the notification still names it.
        AdmItemRec numbered;
        numbered.dialog = dialog;
        numbered.id = itemId;
        Dispatch(dialog, &numbered, type);
      }
      break;
    }
    default:
      handled = 0;
      break;
  }
  Unwind(dialog);
  return handled;
}

// The record is listed before its window exists, because DialogProc ignores any record that is not
// live.
AdmDialogRec* NewDialog(int32_t kind, AdmDialogInitProc init, void* userData) {
  auto* dialog = new AdmDialogRec;
  dialog->kind = kind;
  dialog->init = init;
  dialog->userData = userData;
  LiveDialogs().insert(dialog);
  return dialog;
}

// A null plug-in reference falls back to the module set through WinSetResourceModule.
UIModule ModuleOf(void* pluginRef) {
  return static_cast<UIModule>(pluginRef != nullptr ? pluginRef : gResourceModule);
}

UIWindow OwnerWindow() {
  // The host window is a dialog's owner when it is one of the layer's windows.
  auto* window = static_cast<UIWindow>(gHostWindow);
  return UIGetDialogTemplateId(window) != 0 ? window : nullptr;
}

// Runs the modal dialog to its end and returns its result, -1 when init failed. depth is held at 1
// for the whole run, so nothing during it frees the record, and DialogDestroy on a modal dialog
// ends the run instead. Only after UIDialogBoxParam returns is the record torn down and freed.
// Clearing window first keeps Teardown away from the destroyed window.
int32_t DialogModal(void* pluginRef, const char*, int32_t resourceId, int32_t,
                    AdmDialogInitProc init, void* userData, int32_t) {
  AdmDialogRec* dialog = NewDialog(kAdmModal, init, userData);
  ++dialog->depth;  // the record stays until the run is over
  const intptr_t result = UIDialogBoxParam(ModuleOf(pluginRef), resourceId, OwnerWindow(),
                                           DialogProc, reinterpret_cast<intptr_t>(dialog));
  VHFocusWindowGone(dialog->window);
  dialog->window = nullptr;  // the layer has destroyed it
  --dialog->depth;
  Teardown(dialog);
  Free(dialog);
  return static_cast<int32_t>(result);
}

AdmDialog DialogCreate(void* pluginRef, const char*, int32_t resourceId, int32_t kind,
                       AdmDialogInitProc init, void* userData, int32_t) {
  // A modal style asked of DialogCreate becomes floating, since no run would own the window.
  AdmDialogRec* dialog = NewDialog(kind == kAdmModal ? kAdmFloating : kind, init, userData);
  ++dialog->depth;
  UIWindow window = UICreateDialogParam(ModuleOf(pluginRef), resourceId, OwnerWindow(),
                                        DialogProc, reinterpret_cast<intptr_t>(dialog));
  // When creation fails, the record is freed without teardown, so no destroy procedure runs.
  if (window == nullptr) {
    Free(dialog);
    return nullptr;
  }
  // depth is still 1 from this function's own increment, so a floating init that failed is handled
  // here. Unwind drops depth to 0, and teardown runs and destroys the window. The record is freed
  // and the caller gets null.
  if (dialog->depth == 1 && dialog->destroyPending) {
    Unwind(dialog);
    return nullptr;
  }
  --dialog->depth;
  return dialog;
}

void DialogDestroy(AdmDialog dialog) {
  if (!Live(dialog)) return;
  // Only the run itself frees a modal record; this call merely ends the run.
  if (dialog->kind == kAdmModal) {
    // A modal record belongs to its run; destroying it ends the run.
    if (dialog->window != nullptr && !UIIsDialogEnded(dialog->window)) {
      UIEndDialog(dialog->window, -1);
    }
    return;
  }
  // The call came from one of the dialog's own procedures, so the destroy waits for Unwind.
  if (dialog->depth > 0) {
    dialog->destroyPending = true;
    return;
  }
  Teardown(dialog);
  Free(dialog);
}

void* DialogWindowRef(AdmDialog dialog) { return Live(dialog) ? dialog->window : nullptr; }
AdmItem DialogGetItem(AdmDialog dialog, int32_t itemId) {
  return Live(dialog) ? ItemRecord(dialog, itemId) : nullptr;
}
// A dead dialog leaves the zeroed result. Sides are built from position and size: a window at x
// 10, y 20, 100 wide and 50 high gives left 10, top 20, right 110 and bottom 70.
void DialogGetBounds(AdmDialog dialog, AdmSideRect* bounds) {
  if (bounds == nullptr) return;
  *bounds = {};
  if (!Live(dialog)) return;
  const UIRect r = UIGetWindowRect(dialog->window);
  *bounds = {r.x, r.y, r.x + r.width, r.y + r.height};
}
// The inverse of DialogGetBounds, followed by a bounds-changed notification. DialogMove below
// keeps the size and sends a window-moved notification instead.
void DialogSetBounds(AdmDialog dialog, const AdmSideRect* bounds) {
  if (!Live(dialog) || bounds == nullptr) return;
  UIMoveWindow(dialog->window, {bounds->left, bounds->top, bounds->right - bounds->left,
                                bounds->bottom - bounds->top});
  Dispatch(dialog, nullptr, kAdmBoundsChanged);
}
void DialogMove(AdmDialog dialog, int32_t left, int32_t top) {
  if (!Live(dialog)) return;
  UIRect r = UIGetWindowRect(dialog->window);
  r.x = left;
  r.y = top;
  UIMoveWindow(dialog->window, r);
  Dispatch(dialog, nullptr, kAdmWindowMoved);
}
// Gives 0 for a dialog that is not live.
int32_t DialogStyle(AdmDialog dialog) { return Live(dialog) ? dialog->kind : 0; }
void DialogShow(AdmDialog dialog, AdmBool show) {
  if (Live(dialog)) UIShowWindow(dialog->window, show != 0 ? 1 : 0);
}
AdmBool DialogForcedFront(AdmDialog) { return 0; }
// Floating dialogs ignore this call, and the third argument is not used.
void DialogEndModal(AdmDialog dialog, int32_t result, AdmBool) {
  if (Live(dialog) && dialog->kind == kAdmModal) UIEndDialog(dialog->window, result);
}
void* DialogUserData(AdmDialog dialog) { return Live(dialog) ? dialog->userData : nullptr; }
void DialogSetNotify(AdmDialog dialog, AdmDialogNotifyProc proc) {
  if (Live(dialog)) dialog->notify = proc;
}
void DialogSetDraw(AdmDialog dialog, AdmDialogDrawProc proc) {
  if (Live(dialog)) dialog->draw = proc;
}
void DialogSetTrack(AdmDialog dialog, AdmDialogTrackProc proc) {
  if (Live(dialog)) dialog->track = proc;
}
void DialogSetDestroy(AdmDialog dialog, AdmDialogDestroyProc proc) {
  if (Live(dialog)) dialog->destroy = proc;
}
// Any other notification, including a floating dialog's close box, is ignored.
void DialogDefaultNotify(AdmDialog dialog, AdmNotifier notifier) {
  if (!Live(dialog) || notifier == nullptr) return;
  // The close box of a modal dialog cancels it; a floating dialog's owner decides.
  if (dialog->kind == kAdmModal && std::strcmp(notifier->type, kAdmCloseHit) == 0) {
    UIEndDialog(dialog->window, kUIIdCancel);
  }
}
void DialogDefaultDraw(AdmDialog, void*) {}
AdmBool DialogDefaultTrack(AdmDialog, void*) { return 0; }

// Aggregate initialisation fills fields in declaration order, so this list must follow
// AdmDialogSuite's members exactly, starting with the structure's size.
const AdmDialogSuite kDialogSuite{
    sizeof(AdmDialogSuite), DialogModal,       DialogCreate,      DialogDestroy,
    DialogWindowRef,        DialogGetItem,     DialogGetBounds,   DialogSetBounds,
    DialogMove,             DialogStyle,       DialogShow,        DialogForcedFront,
    DialogEndModal,         DialogUserData,    DialogSetNotify,   DialogSetDraw,
    DialogSetTrack,         DialogSetDestroy,  DialogDefaultNotify, DialogDefaultDraw,
    DialogDefaultTrack};

// ---- Items ---------------------------------------------------------------------------------

UIWindow WindowOf(AdmItem item) { return LiveItem(item) ? item->dialog->window : nullptr; }

int32_t ItemID(AdmItem item) { return LiveItem(item) ? item->id : 0; }
AdmDialog ItemDialog(AdmItem item) { return LiveItem(item) ? item->dialog : nullptr; }
// The item's own record serves as its list handle, but only for a list box or combo box; other
// items give null.
AdmList ItemList(AdmItem item) {
  if (!LiveItem(item)) return nullptr;
  const UIItemKind kind = UIGetItemKind(WindowOf(item), item->id);
  return kind == UIItemKind::kListBox || kind == UIItemKind::kComboBox ? item : nullptr;
}
AdmBool ItemIsEnabled(AdmItem item) { return UIIsItemEnabled(WindowOf(item), ItemID(item)); }
// Returns the state from before the change.
AdmBool ItemEnable(AdmItem item, AdmBool enable) {
  const AdmBool before = ItemIsEnabled(item);
  UIEnableItem(WindowOf(item), ItemID(item), enable != 0 ? 1 : 0);
  return before;
}
// Deactivating moves the focus off only when this item holds it.
void ItemActivate(AdmItem item, AdmBool activate) {
  UIWindow window = WindowOf(item);
  if (window == nullptr) return;
  if (activate != 0) {
    UISetFocusItem(window, item->id);
  } else if (UIGetFocusItem(window) == item->id) {
    UISetFocusItem(window, 0);
  }
}
AdmBool ItemIsActive(AdmItem item) {
  UIWindow window = WindowOf(item);
  return window != nullptr && UIGetFocusItem(window) == item->id ? 1 : 0;
}
// A negative length means the text runs to its terminator; null text makes the item empty.
void ItemSetTextW(AdmItem item, const char16_t* text, int32_t length) {
  std::u16string value;
  if (text != nullptr) {
    value = length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length));
  }
  UISetItemTextUnits(WindowOf(item), ItemID(item), value);
}
void ItemSetText(AdmItem item, const char* text) {
  UISetItemText(WindowOf(item), ItemID(item), text != nullptr ? text : "");
}
// Copies at most size - 1 units and always terminates, but returns the full length so a caller can
// tell the text was cut. Example: "Hello" into a buffer of 4 gives "Hel" and returns 5. A null
// buffer or a size of 0 only gives the length.
int32_t ItemGetTextW(AdmItem item, char16_t* buffer, int32_t size) {
  const std::u16string text = UIItemTextWide(WindowOf(item), ItemID(item));
  if (buffer != nullptr && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
  }
  return static_cast<int32_t>(text.size());
}
void ItemGetBounds(AdmItem item, AdmSideRect* bounds) {
  if (bounds == nullptr) return;
  *bounds = {};
  if (auto r = UIGetItemRect(WindowOf(item), ItemID(item))) {
    *bounds = {r->x, r->y, r->x + r->width, r->y + r->height};
  }
}
void ItemSetBounds(AdmItem item, const AdmSideRect* bounds) {
  if (bounds == nullptr) return;
  UIMoveItem(WindowOf(item), ItemID(item),
             {bounds->left, bounds->top, bounds->right - bounds->left,
              bounds->bottom - bounds->top});
}

// Only these three types can be created; any other name makes ItemCreate give null.
bool KindOfType(const char* typeName, UIItemKind* kind) {
  if (typeName == nullptr) return false;
  if (std::strcmp(typeName, kAdmPopupListType) == 0) {
    *kind = UIItemKind::kComboBox;
  } else if (std::strcmp(typeName, kAdmTextEditType) == 0) {
    *kind = UIItemKind::kEdit;
  } else if (std::strcmp(typeName, kAdmTextStaticType) == 0) {
    *kind = UIItemKind::kStatic;
  } else {
    return false;
  }
  return true;
}

// The bounds are narrowed to 16 bits for the layer's template, so they must fit in int16_t. The
// record is fetched after UIAddItem, once the window has the id. An id that already has a record
// reuses it, keeping its procedures and replacing userData.
AdmItem ItemCreate(AdmDialog dialog, int32_t itemId, const char* typeName,
                   const AdmSideRect* bounds, AdmItemInitProc init, void* userData, int32_t) {
  UIItemKind kind;
  if (!Live(dialog) || dialog->window == nullptr || bounds == nullptr ||
      !KindOfType(typeName, &kind)) {
    return nullptr;
  }
  UIItemTemplate item;
  item.id = itemId;
  item.kind = kind;
  item.x = static_cast<int16_t>(bounds->left);
  item.y = static_cast<int16_t>(bounds->top);
  item.width = static_cast<int16_t>(bounds->right - bounds->left);
  item.height = static_cast<int16_t>(bounds->bottom - bounds->top);
  if (UIAddItem(dialog->window, item) == 0) return nullptr;
  AdmItemRec* record = ItemRecord(dialog, itemId);
  record->userData = userData;
  if (init != nullptr) init(record);
  return record;
}

// The record leaves the map before its destroy procedure runs and is kept alive by owned until the
// function ends; its list entries go with it. A handle that is not the record stored under its id
// is left alone.
void ItemDestroy(AdmItem item) {
  if (!LiveItem(item)) return;
  AdmDialogRec* dialog = item->dialog;
  auto found = dialog->items.find(item->id);
  if (found == dialog->items.end() || found->second.get() != item) return;
  std::unique_ptr<AdmItemRec> owned = std::move(found->second);
  dialog->items.erase(found);
  if (owned->destroy != nullptr) owned->destroy(owned.get());
  UIRemoveItem(dialog->window, owned->id);
}

void ItemSetNotify(AdmItem item, AdmItemNotifyProc proc) {
  if (LiveItem(item)) item->notify = proc;
}
void ItemSetDraw(AdmItem item, AdmItemDrawProc proc) {
  if (LiveItem(item)) item->draw = proc;
}
void ItemSetTrack(AdmItem item, AdmItemTrackProc proc) {
  if (LiveItem(item)) item->track = proc;
}
void ItemSetDestroy(AdmItem item, AdmItemDestroyProc proc) {
  if (LiveItem(item)) item->destroy = proc;
}
void ItemSetUserData(AdmItem item, void* data) {
  if (LiveItem(item)) item->userData = data;
}
void* ItemUserData(AdmItem item) { return LiveItem(item) ? item->userData : nullptr; }
// The limit is in text units and is passed straight to the layer.
void ItemSetMaxText(AdmItem item, int32_t units) {
  UISetItemTextLimit(WindowOf(item), ItemID(item), units);
}

const AdmItemSuite kItemSuite{
    sizeof(AdmItemSuite), ItemID,         ItemDialog,       ItemList,        ItemEnable,
    ItemIsEnabled,        ItemActivate,   ItemIsActive,     ItemSetTextW,    ItemSetText,
    ItemGetTextW,         ItemGetBounds,  ItemSetBounds,    AdmHostItemDefaultNotify,
    ItemCreate,           ItemDestroy,    ItemSetNotify,    ItemSetDraw,     ItemSetTrack,
    ItemSetDestroy,       ItemSetUserData, ItemUserData,    ItemSetMaxText};

// ---- Lists and entries ---------------------------------------------------------------------

int32_t IndexOf(AdmEntry entry) {
  // A linear search that doubles as the liveness test for every entry call. It gives -1 when the
  // entry is null, its item's dialog is gone, or it is no longer in the list.
  if (entry == nullptr || !LiveItem(entry->list)) return -1;
  const auto& entries = entry->list->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].get() == entry) return static_cast<int32_t>(i);
  }
  return -1;
}

AdmEntry ListInsert(AdmList list, int32_t index) {
  if (!LiveItem(list)) return nullptr;
  auto& entries = list->entries;
  const auto count = static_cast<int32_t>(entries.size());
  // An index below 0 or past the end appends, so with 3 entries, index 7 inserts at 3. The layer's
  // entry starts with empty text until EntrySetText.
  const int32_t at = index < 0 || index > count ? count : index;
  auto entry = std::make_unique<AdmEntryRec>();
  entry->list = list;
  AdmEntryRec* raw = entry.get();
  entries.insert(entries.begin() + at, std::move(entry));
  UIInsertListEntry(WindowOf(list), list->id, at, "");
  return raw;
}
void ListRemove(AdmList list, int32_t index) {
  // Out-of-range indexes are ignored. Both lists drop the same position, so later entries shift
  // down by one in each.
  if (!LiveItem(list) || index < 0 || index >= static_cast<int32_t>(list->entries.size())) return;
  if (list->lastActive == list->entries[static_cast<size_t>(index)].get()) {
    list->lastActive = nullptr;
  }
  list->entries.erase(list->entries.begin() + index);
  UIRemoveListEntry(WindowOf(list), list->id, index);
}
AdmEntry ListIndexEntry(AdmList list, int32_t index) {
  if (!LiveItem(list) || index < 0 || index >= static_cast<int32_t>(list->entries.size())) {
    return nullptr;
  }
  return list->entries[static_cast<size_t>(index)].get();
}
AdmEntry ListActive(AdmList list) {
  if (!LiveItem(list)) return nullptr;
  // The entry a person or the program selected last; the layer holds the selection.
  const int32_t selected = UIGetListSelection(WindowOf(list), list->id);
  // When nothing is selected (-1), ListIndexEntry gives null. The last entry EntrySelect chose is
  // then returned, as long as it is still in the list.
  if (AdmEntry entry = ListIndexEntry(list, selected)) return entry;
  return IndexOf(list->lastActive) >= 0 ? list->lastActive : nullptr;
}
int32_t ListCount(AdmList list) {
  return LiveItem(list) ? static_cast<int32_t>(list->entries.size()) : 0;
}

const AdmListSuite kListSuite{sizeof(AdmListSuite), ListInsert, ListRemove, ListIndexEntry,
                              ListActive, ListCount};

int32_t EntryIndex(AdmEntry entry) { return IndexOf(entry); }
AdmList EntryList(AdmEntry entry) { return IndexOf(entry) >= 0 ? entry->list : nullptr; }
int32_t EntryUserValue(AdmEntry entry) { return IndexOf(entry) >= 0 ? entry->userValue : 0; }
void EntrySetUserValue(AdmEntry entry, int32_t value) {
  if (IndexOf(entry) >= 0) entry->userValue = value;
}
// Selecting records the entry as lastActive. Deselecting clears the layer's selection only when
// this entry holds it and keeps lastActive, so ListActive can still return the entry afterwards.
void EntrySelect(AdmEntry entry, AdmBool select) {
  const int32_t index = IndexOf(entry);
  if (index < 0) return;
  UIWindow window = WindowOf(entry->list);
  if (select != 0) {
    UISetListSelection(window, entry->list->id, index);
    entry->list->lastActive = entry;
  } else if (UIGetListSelection(window, entry->list->id) == index) {
    UISetListSelection(window, entry->list->id, -1);
  }
}
AdmBool EntryIsSelected(AdmEntry entry) {
  const int32_t index = IndexOf(entry);
  return index >= 0 && UIGetListSelection(WindowOf(entry->list), entry->list->id) == index;
}
// Only the record's flag changes; the layer's list is not told.
void EntryEnable(AdmEntry entry, AdmBool enable) {
  if (IndexOf(entry) >= 0) entry->enabled = enable != 0;
}
void EntrySetText(AdmEntry entry, const char* text) {
  const int32_t index = IndexOf(entry);
  if (index < 0) return;
  UISetListEntryText(WindowOf(entry->list), entry->list->id, index, text != nullptr ? text : "");
}

// As with the other suites, the order must follow AdmEntrySuite's members.
const AdmEntrySuite kEntrySuite{sizeof(AdmEntrySuite), EntryIndex,     EntryList,
                                EntryUserValue,        EntrySetUserValue, EntrySelect,
                                EntryIsSelected,       EntryEnable,    EntrySetText};

// ---- Notifiers, host, win host -------------------------------------------------------------

AdmItem NotifierItem(AdmNotifier notifier) { return notifier != nullptr ? notifier->item : nullptr; }
AdmDialog NotifierDialog(AdmNotifier notifier) {
  return notifier != nullptr ? notifier->dialog : nullptr;
}
// Types are compared as text, so any string equal to one of the kAdm type constants matches.
AdmBool NotifierIsType(AdmNotifier notifier, const char* type) {
  return notifier != nullptr && type != nullptr && std::strcmp(notifier->type, type) == 0;
}
const AdmNotifierSuite kNotifierSuite{sizeof(AdmNotifierSuite), NotifierItem, NotifierDialog,
                                      NotifierIsType};

// Does nothing; the suite only needs the entry to exist.
void HostPrepareOK() {}
const AdmHostSuite kHostSuite{sizeof(AdmHostSuite), HostPrepareOK};

void* WinGetResourceModule() { return gResourceModule; }
void WinSetResourceModule(void* module) { gResourceModule = module; }
void* WinGetHostWindow() { return gHostWindow; }
void WinSetHostWindow(void* window) { gHostWindow = window; }
// The last window in VHRegisteredWindows counts as the front one. With none registered, the main
// window's reference from VHMainWindowRef is returned.
void* WinFrontWindow() {
  const auto& floating = VHRegisteredWindows();
  return floating.empty() ? VHMainWindowRef() : floating.back();
}
void* WinPlugInRef(void* module) { return module; }
const AdmWinHostSuite kWinHostSuite{sizeof(AdmWinHostSuite), WinGetResourceModule,
                                    WinSetResourceModule,    WinGetHostWindow,
                                    WinSetHostWindow,        WinFrontWindow,
                                    WinPlugInRef};

// A suite with only its size: the names mapped to it below are served but offer no functions.
const AdmEmptySuite kEmptySuite{sizeof(AdmEmptySuite)};

struct SuiteOffer {
  const char* name;
  int32_t version;
  const void* suite;
};
// A request must match both name and version exactly: "ADM Item Suite" version 5 gives null, while
// version 6 gives kItemSuite.
const SuiteOffer kSuites[] = {
    {"ADM Basic Suite", 7, &kEmptySuite},
    {"ADM Dialog Suite", 7, &kDialogSuite},
    {"ADM Item Suite", 6, &kItemSuite},
    {"ADM List Suite", 3, &kListSuite},
    {"ADM Entry Suite", 5, &kEntrySuite},
    {"ADM Image Suite", 2, &kEmptySuite},
    {"ADM Drawer Suite", 4, &kEmptySuite},
    {"ADM Notifier Suite", 2, &kNotifierSuite},
    {"ADM Tracker Suite", 1, &kEmptySuite},
    {"ADM Hierarchy List Suite", 3, &kEmptySuite},
    {"ADM List Entry Suite", 4, &kEmptySuite},
    {"ADM Win Host Suite", 4, &kWinHostSuite},
    {"ADM Host Suite", 6, &kHostSuite},
};

// For example, "ADM Dialog Suite" version 7 becomes "ADM Dialog Suite/7".
std::string Key(const char* name, int32_t version) {
  return std::string(name) + "/" + std::to_string(version);
}

// Each success raises that key's count; failed requests are not counted.
const void* AcquireSuite(const char* name, int32_t version) {
  if (name == nullptr) return nullptr;
  for (const SuiteOffer& offer : kSuites) {
    if (std::strcmp(offer.name, name) == 0 && offer.version == version) {
      ++Acquired()[Key(name, version)];
      return offer.suite;
    }
  }
  return nullptr;
}

// A release without a matching acquire, or for an unknown key, changes nothing, so counts never go
// below 0.
void ReleaseSuite(const char* name, int32_t version) {
  if (name == nullptr) return;
  auto found = Acquired().find(Key(name, version));
  if (found != Acquired().end() && found->second > 0) --found->second;
}

const VwSweetPeaTable kSweetPea{sizeof(VwSweetPeaTable), AcquireSuite, ReleaseSuite};

// ---- ASExtra text objects ------------------------------------------------------------------

VwText TextFromUtf8(const char* text) {
  // The two counters let a caller compare objects made against objects destroyed.
  ++gTextsMade;
  return new VwTextRec{PlatformUtf8ToUtf16(text != nullptr ? text : "")};
}
// The pointer lives inside the record and stays valid until TextDestroy; null gives an empty
// string.
const char16_t* TextUnicode(VwText text) { return text != nullptr ? text->text.c_str() : u""; }
void TextDestroy(VwText text) {
  if (text == nullptr) return;
  ++gTextsDestroyed;
  delete text;
}
const VwExtraTable kExtra{sizeof(VwExtraTable), TextFromUtf8, TextUnicode, TextDestroy};

}  // namespace

void AdmHostItemDefaultNotify(AdmItem item, AdmNotifier notifier) {
  if (!LiveItem(item) || notifier == nullptr) return;
  AdmDialogRec* dialog = item->dialog;
  // OK and Cancel end a modal dialog with their number.
  if (dialog->kind == kAdmModal && std::strcmp(notifier->type, kAdmUserChanged) == 0 &&
      (item->id == kUIIdOk || item->id == kUIIdCancel)) {
    UIEndDialog(dialog->window, item->id);
  }
  // Every notification is passed on to the dialog's notify, including the one that just ended the
  // dialog.
  CallDialogNotify(dialog, notifier);
}

void VHAdmDestroyFloatingDialogs() {
  // A destroy procedure may destroy other dialogs: each is looked up again before it goes.
  const std::vector<AdmDialogRec*> dialogs(LiveDialogs().begin(), LiveDialogs().end());
  for (AdmDialogRec* dialog : dialogs) {
    // Modal dialogs are skipped, because their runs own them. A dialog whose procedure is running
    // at the time is only marked for destroy.
    if (Live(dialog) && dialog->kind != kAdmModal) DialogDestroy(dialog);
  }
}

const VwSweetPeaTable* VHSweetPeaTable() { return &kSweetPea; }
const VwExtraTable* VHExtraTable() { return &kExtra; }

// The sum of outstanding acquires over all suites, which is 0 when every acquire has had its
// release.
int32_t VHAdmSuitesHeld() {
  int32_t held = 0;
  for (const auto& [key, count] : Acquired()) held += count;
  return held;
}
int32_t VHAdmLiveDialogs() { return static_cast<int32_t>(LiveDialogs().size()); }
int32_t VHTextObjectsMade() { return gTextsMade; }
int32_t VHTextObjectsDestroyed() { return gTextsDestroyed; }
void* VHAdmResourceModule() { return gResourceModule; }
void* VHAdmHostWindow() { return gHostWindow; }
// The address of a static int serves as the main window's reference; the shown code only returns
// and compares it.
void* VHMainWindowRef() { return &gMainWindow; }
