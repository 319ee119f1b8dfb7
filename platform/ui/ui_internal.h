// Between the parts of the user-interface layer; callers use ui.h and ui_queue.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <memory>

#include "core/types.h"
#include "platform/ui/ui.h"

// Calls the window's procedure on the calling thread (a close left unhandled becomes Cancel).
intptr_t UICallProcedure(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// UICallProcedure for a message sent on the window's own thread: inside it UIInSendMessage is 0.
intptr_t UICallDirect(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message sent from another thread and waits for its reply.
intptr_t UISendToThread(uint32_t threadId, UIWindow window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam);
// Asks the window's thread to destroy it; 0 when that thread has ended.
int UIPostDestroyRequest(uint32_t threadId, UIWindow window);
// Makes sure the calling thread has a queue.
void UIQueueTouch();

// Item state beyond the text, kept in the window record (ui_controls.h is the callers' form).
struct UIItemExtra {
  bool enabled = true;
  bool checked = false;
  bool readOnly = false;
  std::vector<std::u16string> entries;
  int32_t selection = -1;
  int32_t textLimit = 0;
  bool bold = false;
  bool underline = false;
  uint32_t colour = 0xFFFFFFFFu;
  std::string toolTip;
  UICursor cursor = UICursor::kDefault;
  int32_t picture = 0;
  UIRect rect;
};

struct UIWindowExtra {
  bool visible = true;
  bool enabled = true;
  int32_t focus = 0;
  int32_t icon = 0;
  int32_t hostItem = 0;  // the tab item of a child dialog
  UIRect rect;
  std::vector<std::pair<int32_t, std::string>> menu;
};

// Runs fn on the item under the window lock (fn must not call the layer); false when the
// window or item does not exist. kind and text are the item's.
bool UIWithItem(UIWindow window, int32_t itemId,
                const std::function<void(UIItemKind kind, std::u16string& text, bool& visible,
                                         UIItemExtra& extra)>& fn);
bool UIWithWindowExtra(UIWindow window, const std::function<void(UIWindowExtra& extra)>& fn);
// Item ids and kinds in template order.
std::vector<std::pair<int32_t, UIItemKind>> UIListItems(UIWindow window);
// Every live window, for child lookups.
std::vector<UIWindow> UILiveWindows();
// Tells the back end the item changed (itemId 0: the window itself).
void UINotifyItemChanged(UIWindow window, int32_t itemId);
// A slot for the layer's own data about a window (a top-level window's class and menu); it goes
// with the window.
void UISetWindowExtra(UIWindow window, std::shared_ptr<void> extra);
std::shared_ptr<void> UIGetWindowExtra(UIWindow window);
