// A program's own top-level window: a class (name, title, menu, accelerators), a procedure that
// gets command, paint and destroy messages, and the text it paints. The headless back end has
// one only when a test script accepts it; tests read its menu and drive it as a user would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_queue.h"

enum : uint32_t {
  kUIMsgPaint = 0x000F,   // the window should paint itself (UIDrawText)
  kUIMsgKeyChar = 0x0106, // wParam: the character; lParam: kUIKeyAlt when Alt was held
};
inline constexpr intptr_t kUIKeyAlt = 1;

struct UIMenuItem {
  int32_t id = 0;  // the command sent; 0 with an empty caption is a separator
  std::string caption;
};

struct UIMenuPopup {
  std::string caption;
  std::vector<UIMenuItem> items;
};

struct UIAccelerator {
  char key = 0;
  bool alt = false;
  int32_t command = 0;
};

struct UIWindowClass {
  std::string className;
  std::string title;
  std::vector<UIMenuPopup> menu;
  std::vector<UIAccelerator> accelerators;
  UIDialogProc proc = nullptr;  // kUIMsgCommand, kUIMsgPaint, kUIMsgDestroy, kUIMsgClose ...
};

// Creates and shows the window on the calling thread, which serves its messages. Null when the
// back end cannot show it.
UIWindow UICreateTopLevelWindow(UIModule module, const UIWindowClass& windowClass);

// What the window was made with; empty for a null or closed window or another kind of window.
std::string UIGetWindowClassName(UIWindow window);
std::vector<UIMenuPopup> UIGetWindowMenu(UIWindow window);

// The user chooses a menu item: its command is posted to the window's thread. 0 when the window
// has no such item or a modal run blocks it (platform/ui/ui_modal.h).
int UIChooseMenuItem(UIWindow window, int32_t command);
// The user types a key in the window: posted as kUIMsgKeyChar; 0 while a modal run blocks it.
int UIPressKey(UIWindow window, char key, bool alt);
// In a message loop: a key message that matches one of the window's accelerators becomes its
// command, sent to the window; 1 then (the message is consumed), else 0.
int UITranslateAccelerator(const UIMessage& message);

// Painting: the procedure draws its text centred on the top line; the layer keeps it.
void UIDrawText(UIWindow window, const std::string& text);
std::string UIGetPaintedText(UIWindow window);
