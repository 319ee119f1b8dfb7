// Window records. Every field lives under one lock because item texts are set from worker
// threads while the dialog's own thread reads them; procedures are always called unlocked.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/sys/thread.h"
#include "platform/text/utf8.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_internal.h"

// One item of a window. Text is kept in UTF-16; the narrow calls convert it on every access.
struct UIItemState {
  int32_t id;
  UIItemKind kind;
  std::u16string text;
  bool visible;
  UIItemExtra extra;
};

// A UIWindow handle is a pointer to one of these. It is allocated by UICreateDialogWindow and
// freed only by UIDestroyWindow.
struct UIWindowRec {
  UIModule module = nullptr;
  int32_t templateId = 0;
  std::string caption;
  UIWindow owner = nullptr;
  uint32_t threadId = 0;  // the creating thread, which serves the window's messages
  UIDialogProc proc = nullptr;
  std::vector<UIItemState> items;
  intptr_t userData = 0;
  bool ended = false;
  // Stays -1 until UIEndDialog; UIDialogResult answers -1 while ended is false in any case.
  intptr_t result = -1;
  void* backendData = nullptr;
  UIWindowExtra extra;
  std::shared_ptr<void> layerData;  // a top-level window's class, menu and painted text
  int32_t x = 0, y = 0;             // top-left corner, once placed
  // Until UISetWindowPosition sets this, UIGetWindowPosition answers 0 and leaves its outputs
  // alone.
  bool placed = false;
};

namespace {

// Guards the live set and every field of every live record.
std::mutex gWindowsLock;

// Handles of windows that exist; calls with any other handle do nothing, so a worker that sets a
// text after its dialog closed touches nothing.
std::unordered_set<UIWindowRec*>& LiveWindows() {
  static std::unordered_set<UIWindowRec*> windows;
  return windows;
}

// The window when it is live; gWindowsLock must be held.
UIWindowRec* Live(UIWindow window) {
  // Membership is checked without dereferencing the handle, so a destroyed window's handle gives
  // null here instead of reaching freed memory.
  if (window == nullptr) return nullptr;
  return LiveWindows().count(window) != 0 ? window : nullptr;
}

// Linear search that answers the first item with the id, or null.
UIItemState* FindItem(UIWindowRec* window, int32_t itemId) {
  for (auto& item : window->items) {
    if (item.id == itemId) return &item;
  }
  return nullptr;
}

void NotifyItemChanged(UIWindow window, int32_t itemId) { UINotifyItemChanged(window, itemId); }

// The back end is told only after the lock is released. A back end that reads the text back
// through GetText would otherwise lock the same non-recursive mutex twice. The answer is 1 even
// when the new text equals the old one.
int SetText(UIWindow window, int32_t itemId, std::u16string text) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    UIItemState* item = FindItem(live, itemId);
    if (item == nullptr) return 0;
    item->text = std::move(text);
  }
  NotifyItemChanged(window, itemId);
  return 1;
}

// The text is copied while the lock is held, so the caller keeps no reference into a record that
// another thread may change or free.
std::optional<std::u16string> GetText(UIWindow window, int32_t itemId) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  if (live == nullptr) return std::nullopt;
  UIItemState* item = FindItem(live, itemId);
  if (item == nullptr) return std::nullopt;
  return item->text;
}

}  // namespace

// The creating thread becomes the window's thread: UISendMessage later runs its procedure there.
// The window joins the live set only at the end, so no other call can reach it while it is half
// built.
UIWindow UICreateDialogWindow(UIModule module, const UIDialogTemplate& dialogTemplate,
                              UIWindow owner, UIDialogProc proc) {
  auto* window = new UIWindowRec;
  window->module = module;
  window->templateId = dialogTemplate.id;
  window->caption = dialogTemplate.caption;
  window->owner = owner;
  window->threadId = PlatformThreadCurrentId();
  window->proc = proc;
  window->extra.rect = {0, 0, dialogTemplate.width, dialogTemplate.height};
  for (const auto& item : dialogTemplate.items) {
    UIItemExtra extra;
    extra.readOnly = item.readOnly;
    extra.rect = {item.x, item.y, item.width, item.height};
    std::string text = item.text;
    // A picture item's template text names its picture.
    if (item.kind == UIItemKind::kPicture && !text.empty()) {
      // The text is read as a number: "12" gives picture 12, and text that does not start with
      // digits gives 0. The text is then cleared so the item shows no caption.
      extra.picture = std::atoi(text.c_str());
      text.clear();
    }
    window->items.push_back(
        {item.id, item.kind, PlatformUtf8ToUtf16(text), item.visible, std::move(extra)});
  }
  UIQueueTouch();
  std::lock_guard<std::mutex> lock(gWindowsLock);
  LiveWindows().insert(window);
  return window;
}

uint32_t UIGetWindowThreadId(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->threadId : 0;
}

// Removal from the live set happens under the lock and the delete after it, so a second call with
// the same handle returns at the check. Neither the procedure nor the back end is called here.
void UIDestroyWindow(UIWindow window) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    if (Live(window) == nullptr) return;
    LiveWindows().erase(window);
  }
  delete window;
}

intptr_t UIInitDialogWindow(UIWindow window, intptr_t param) {
  // Sent, not called, so the init message runs on the window's own thread even when another thread
  // makes this call.
  return UISendMessage(window, kUIMsgInitDialog, 0, param);
}

intptr_t UIDialogResult(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr && live->ended ? live->result : -1;
}

void UISetBackendData(UIWindow window, void* data) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  if (UIWindowRec* live = Live(window)) live->backendData = data;
}

void* UIGetBackendData(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->backendData : nullptr;
}

// Marks the dialog ended and keeps it live; a second call replaces the result. The back end learns
// of it only after the lock is released.
int UIEndDialog(UIWindow window, intptr_t result) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    live->ended = true;
    live->result = result;
  }
  if (auto backend = UICurrentBackend()) backend->DialogEnded(window);
  return 1;
}

int UIIsDialogEnded(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr && live->ended ? 1 : 0;
}

// The procedure pointer is copied under the lock and called without it, so a procedure may call
// any function of this file, including UIDestroyWindow.
intptr_t UICallProcedure(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  UIDialogProc proc;
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    proc = live->proc;
  }
  intptr_t result = proc != nullptr ? proc(window, message, wParam, lParam) : 0;
  // The close box of a dialog whose procedure does not handle it acts as Cancel.
  if (message == kUIMsgClose && result == 0) {
    // The close message is turned into a Cancel command, and the answer of that command is
    // returned. The second call carries kUIMsgCommand, so it cannot come back here again.
    return UICallProcedure(window, kUIMsgCommand, kUIIdCancel, 0);
  }
  return result;
}

intptr_t UISendMessage(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // 0 means a null or destroyed window, and the message is dropped with answer 0.
  const uint32_t threadId = UIGetWindowThreadId(window);
  if (threadId == 0) return 0;
  // From another thread the message goes to the window's thread through UISendToThread; on the
  // window's thread it is delivered directly through UICallDirect.
  if (threadId != PlatformThreadCurrentId()) {
    return UISendToThread(threadId, window, message, wParam, lParam);
  }
  return UICallDirect(window, message, wParam, lParam);
}

void UIPressButton(UIWindow window, int32_t itemId) {
  // Only the low 16 bits of the id travel, with 0 in the high word, unlike the 1 an accelerator
  // puts there. For example, id 0x10001 arrives as 1.
  UISendMessage(window, kUIMsgCommand, static_cast<uintptr_t>(itemId) & 0xFFFF, 0);
}

void UIPressEscape(UIWindow window) { UIPressButton(window, kUIIdCancel); }

void UIClickClose(UIWindow window) { UISendMessage(window, kUIMsgClose, 0, 0); }

void UISetWindowUserData(UIWindow window, intptr_t value) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  if (UIWindowRec* live = Live(window)) live->userData = value;
}

intptr_t UIGetWindowUserData(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->userData : 0;
}

int32_t UIGetDialogTemplateId(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->templateId : 0;
}

std::string UIGetWindowCaption(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->caption : std::string();
}

UIWindow UIGetWindowOwner(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->owner : nullptr;
}

UIModule UIGetWindowModule(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->module : nullptr;
}

int UISetItemText(UIWindow window, int32_t itemId, const char* text) {
  // A null text clears the item.
  return SetText(window, itemId, PlatformUtf8ToUtf16(text != nullptr ? text : ""));
}

int UISetItemTextWide(UIWindow window, int32_t itemId, const char16_t* text) {
  return SetText(window, itemId, text != nullptr ? std::u16string(text) : std::u16string());
}

int UISetItemTextUnits(UIWindow window, int32_t itemId, const std::u16string& text) {
  return SetText(window, itemId, text);
}

// Answers the UTF-8 length in bytes without the terminator, or -1 for a missing window or item; a
// null buffer or size 0 just asks for the length. Truncation counts bytes: "héllo" is 6 bytes, so
// size 4 copies 3 bytes ("hé") and a zero, and the answer is 6. A cut may fall inside a multibyte
// character.
int32_t UIGetItemText(UIWindow window, int32_t itemId, char* buffer, int32_t size) {
  auto text = GetText(window, itemId);
  if (!text) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return -1;
  }
  const std::string narrow = PlatformUtf16ToUtf8(*text);
  if (buffer != nullptr && size > 0) {
    const size_t count = std::min(narrow.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, narrow.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int32_t>(narrow.size());
}

// Same contract as UIGetItemText, counted in UTF-16 units instead of bytes.
int32_t UIGetItemTextWide(UIWindow window, int32_t itemId, char16_t* buffer, int32_t size) {
  auto text = GetText(window, itemId);
  if (!text) {
    if (buffer != nullptr && size > 0) buffer[0] = u'\0';
    return -1;
  }
  if (buffer != nullptr && size > 0) {
    const size_t count = std::min(text->size(), static_cast<size_t>(size) - 1);
    std::copy_n(text->data(), count, buffer);
    buffer[count] = u'\0';
  }
  return static_cast<int32_t>(text->size());
}

std::string UIItemText(UIWindow window, int32_t itemId) {
  auto text = GetText(window, itemId);
  return text ? PlatformUtf16ToUtf8(*text) : std::string();
}

std::u16string UIItemTextWide(UIWindow window, int32_t itemId) {
  return GetText(window, itemId).value_or(std::u16string());
}

int UIShowItem(UIWindow window, int32_t itemId, int show) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    UIItemState* item = FindItem(live, itemId);
    if (item == nullptr) return 0;
    // Any nonzero value shows the item; the back end is told once the lock is released.
    item->visible = show != 0;
  }
  NotifyItemChanged(window, itemId);
  return 1;
}

int UIIsItemVisible(UIWindow window, int32_t itemId) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  if (live == nullptr) return 0;
  UIItemState* item = FindItem(live, itemId);
  return item != nullptr && item->visible ? 1 : 0;
}

int UIHasItem(UIWindow window, int32_t itemId) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr && FindItem(live, itemId) != nullptr ? 1 : 0;
}

int UIAddItem(UIWindow window, const UIItemTemplate& item) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    // Ids 0 and -1 are refused, as are ids already in the window, so added items never share an
    // id.
    if (live == nullptr || item.id == 0 || item.id == -1 || FindItem(live, item.id) != nullptr) {
      return 0;
    }
    UIItemExtra extra;
    extra.readOnly = item.readOnly;
    extra.rect = {item.x, item.y, item.width, item.height};
    live->items.push_back(
        {item.id, item.kind, PlatformUtf8ToUtf16(item.text), item.visible, std::move(extra)});
  }
  // The back end hears of the item after the lock is released, so it can read the item back.
  if (auto backend = UICurrentBackend()) backend->ItemAdded(window, item.id);
  return 1;
}

int UIRemoveItem(UIWindow window, int32_t itemId) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    auto found = std::find_if(live->items.begin(), live->items.end(),
                              [&](const UIItemState& item) { return item.id == itemId; });
    // Id -1 is never removed even if an item carries it.
    if (found == live->items.end() || itemId == -1) return 0;
    live->items.erase(found);
    // Focus on the removed item falls back to 0, so the focus never names an item that no longer
    // exists.
    if (live->extra.focus == itemId) live->extra.focus = 0;
  }
  if (auto backend = UICurrentBackend()) backend->ItemRemoved(window, itemId);
  return 1;
}

void UINotifyItemChanged(UIWindow window, int32_t itemId) {
  if (auto backend = UICurrentBackend()) backend->ItemChanged(window, itemId);
}

// fn runs while gWindowsLock is held. It must not call any function of this file that takes the
// lock, since the mutex is not recursive. Notifying the back end of the change is left to the
// caller, after this returns.
bool UIWithItem(UIWindow window, int32_t itemId,
                const std::function<void(UIItemKind, std::u16string&, bool&, UIItemExtra&)>& fn) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  if (live == nullptr) return false;
  UIItemState* item = FindItem(live, itemId);
  if (item == nullptr) return false;
  fn(item->kind, item->text, item->visible, item->extra);
  return true;
}

bool UIWithWindowExtra(UIWindow window, const std::function<void(UIWindowExtra&)>& fn) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  if (live == nullptr) return false;
  fn(live->extra);
  return true;
}

// A snapshot in item order, taken under the lock; it does not follow later changes.
std::vector<std::pair<int32_t, UIItemKind>> UIListItems(UIWindow window) {
  std::vector<std::pair<int32_t, UIItemKind>> items;
  std::lock_guard<std::mutex> lock(gWindowsLock);
  if (UIWindowRec* live = Live(window)) {
    for (const auto& item : live->items) items.emplace_back(item.id, item.kind);
  }
  return items;
}

// An unordered snapshot; a handle in it may be destroyed right after this returns, and calls with
// it then do nothing.
std::vector<UIWindow> UILiveWindows() {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  return {LiveWindows().begin(), LiveWindows().end()};
}

int UISetWindowCaption(UIWindow window, const std::string& caption) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    live->caption = caption;
  }
  // Item 0 reports a change to the window itself, here its caption.
  UINotifyItemChanged(window, 0);
  return 1;
}

void UISetWindowExtra(UIWindow window, std::shared_ptr<void> extra) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  // The layer data is held without a type; ui_toplevel.cpp stores its TopLevelData here and casts
  // it back.
  if (UIWindowRec* live = Live(window)) live->layerData = std::move(extra);
}

std::shared_ptr<void> UIGetWindowExtra(UIWindow window) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  return live != nullptr ? live->layerData : nullptr;
}

int UISetWindowPosition(UIWindow window, int32_t x, int32_t y) {
  {
    std::lock_guard<std::mutex> lock(gWindowsLock);
    UIWindowRec* live = Live(window);
    if (live == nullptr) return 0;
    live->x = x;
    live->y = y;
    live->placed = true;
  }
  UINotifyItemChanged(window, 0);
  return 1;
}

int UIGetWindowPosition(UIWindow window, int32_t* xOut, int32_t* yOut) {
  std::lock_guard<std::mutex> lock(gWindowsLock);
  UIWindowRec* live = Live(window);
  // Either output pointer may be null; nothing is written when the answer is 0.
  if (live == nullptr || !live->placed) return 0;
  if (xOut != nullptr) *xOut = live->x;
  if (yOut != nullptr) *yOut = live->y;
  return 1;
}

int UICheckItem(UIWindow window, int32_t itemId, int checked) {
  // Only forwards to UISetItemChecked, with the same arguments and answer.
  return UISetItemChecked(window, itemId, checked);
}
