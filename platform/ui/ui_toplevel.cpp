/*
 * Gives a layer dialog window the role of a program's own top-level window. Its class, menu,
 * accelerators and painted text live in a TopLevelData object held through the window's extra
 * slot. Menu choices and key presses become messages for the window's procedure. Every function
 * finds that data through DataOf and does nothing for a window that has none.
 */
#include "platform/ui/ui_toplevel.h"

#include <memory>
#include <mutex>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_modal.h"

namespace {

// Kept in the window's extra slot; the painted text changes on the window's thread while tests
// may read it from another.
struct TopLevelData {
  UIWindowClass windowClass;
  std::mutex lock;
  std::string painted;
};

std::shared_ptr<TopLevelData> DataOf(UIWindow window) {
  // Null for a dead window or one whose slot was never set; the cast assumes the slot holds a
  // TopLevelData.
  return std::static_pointer_cast<TopLevelData>(UIGetWindowExtra(window));
}

}  // namespace

// The window starts as an empty dialog with only the class title as caption and no owner. The data
// is attached before the back end is asked to show the window, so the back end can already read
// the class and menu. When there is no back end, or it refuses, the window is destroyed again and
// null returned.
UIWindow UICreateTopLevelWindow(UIModule module, const UIWindowClass& windowClass) {
  UIDialogTemplate shape;
  shape.caption = windowClass.title;
  UIWindow window = UICreateDialogWindow(module, shape, nullptr, windowClass.proc);
  if (window == nullptr) return nullptr;
  auto data = std::make_shared<TopLevelData>();
  data->windowClass = windowClass;
  UISetWindowExtra(window, data);
  auto backend = UICurrentBackend();
  if (!backend || !backend->CreateTopLevelWindow(window)) {
    UIDestroyWindow(window);
    return nullptr;
  }
  return window;
}

std::string UIGetWindowClassName(UIWindow window) {
  auto data = DataOf(window);
  return data ? data->windowClass.className : std::string();
}

std::vector<UIMenuPopup> UIGetWindowMenu(UIWindow window) {
  auto data = DataOf(window);
  return data ? data->windowClass.menu : std::vector<UIMenuPopup>{};
}

int UIChooseMenuItem(UIWindow window, int32_t command) {
  auto data = DataOf(window);
  if (!data || UIIsWindowBlocked(window) != 0) return 0;
  for (const auto& popup : data->windowClass.menu) {
    for (const auto& item : popup.items) {
      // An entry with an empty caption never matches, so a command of 0 cannot choose a separator.
      // The command is posted, so the answer is UIPostMessage's, not the procedure's.
      if (item.id == command && !item.caption.empty()) {
        return UIPostMessage(window, kUIMsgCommand, static_cast<uint32_t>(command), 0);
      }
    }
  }
  return 0;
}

int UIPressKey(UIWindow window, char key, bool alt) {
  if (UIIsWindowBlocked(window) != 0) return 0;
  return UIPostMessage(window, kUIMsgKeyChar, static_cast<unsigned char>(key),
                       alt ? kUIKeyAlt : 0);
}

int UITranslateAccelerator(const UIMessage& message) {
  if (message.message != kUIMsgKeyChar || message.window == nullptr) return 0;
  auto data = DataOf(message.window);
  if (!data) return 0;
  const bool alt = (message.lParam & kUIKeyAlt) != 0;
  for (const auto& accelerator : data->windowClass.accelerators) {
    // Both sides are compared as unsigned char, matching how UIPressKey fills wParam: a key of
    // '\xE9' is 233 on each side, where a signed char would be -23 and never match.
    if (static_cast<unsigned char>(accelerator.key) == message.wParam && accelerator.alt == alt) {
      // An accelerator's command carries 1 in its high word, as the system's do.
      UISendMessage(message.window, kUIMsgCommand,
                    (uintptr_t{1} << 16) | static_cast<uint16_t>(accelerator.command), 0);
      return 1;
    }
  }
  return 0;
}

void UIDrawText(UIWindow window, const std::string& text) {
  auto data = DataOf(window);
  if (!data) return;
  {
    std::lock_guard<std::mutex> lock(data->lock);
    // This lock guards only the painted text, so a reader on another thread sees either the old
    // text or the new one whole.
    data->painted = text;
  }
  // Item 0 tells the back end the window itself changed, not one of its items.
  if (auto backend = UICurrentBackend()) backend->ItemChanged(window, 0);
}

std::string UIGetPaintedText(UIWindow window) {
  auto data = DataOf(window);
  if (!data) return {};
  std::lock_guard<std::mutex> lock(data->lock);
  return data->painted;
}
