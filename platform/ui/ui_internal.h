// Between the parts of the user-interface layer; callers use ui.h and ui_queue.h.
#pragma once

#include <cstdint>
#include <memory>

#include "core/types.h"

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
// A slot for the layer's own data about a window (a top-level window's class and menu); it goes
// with the window.
void UISetWindowExtra(UIWindow window, std::shared_ptr<void> extra);
std::shared_ptr<void> UIGetWindowExtra(UIWindow window);
