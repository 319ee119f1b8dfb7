// Per-thread message queues. Every thread that creates a window or calls one of these functions
// has a queue; a window's messages are served by the thread that created it. Messages posted
// to a window wait in its thread's queue until that thread takes them; messages sent to it from
// another thread (UISendMessage) are served whenever that thread peeks, gets or waits, and the
// sender waits for the reply. A thread's queue goes with the thread: what waits in it then is
// dropped, and pending senders get 0 at once.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

enum : uint32_t {
  kUIMsgQuit = 0x0012,  // wParam: the exit code given to UIPostQuitMessage; never dispatched
};

struct UIMessage {
  UIWindow window = nullptr;  // null: a message to the thread itself
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Gives the calling thread its queue now (it is made at its first use otherwise), so that what
// other threads post to it before it first looks at its messages is kept, not dropped.
void UIMakeThreadQueue();

// Queues a message for the window's thread; 0 for a null or unknown window, or a thread that
// has ended.
int UIPostMessage(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message for a thread (PlatformThreadCurrentId); 0 when it has no queue (the calling
// thread always has one).
int UIPostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The calling thread's next take gives kUIMsgQuit once its queue holds nothing else.
void UIPostQuitMessage(int32_t exitCode);

// Serves the messages sent to this thread, then takes the next posted message: 1 and the
// message, or 0 when none waits.
int UIPeekMessage(UIMessage* messageOut);
// As UIPeekMessage, waiting until a message arrives: 0 for kUIMsgQuit, else 1.
int UIGetMessage(UIMessage* messageOut);
// Waits up to timeoutMs (kPlatformWaitForever: no limit) for a posted message, serving sent
// messages meanwhile: 1 when one waits, 0 on time-out.
int UIWaitMessage(uint32_t timeoutMs);
// Calls the procedure of the message's window; 0 for thread messages and unknown windows.
intptr_t UIDispatchMessage(const UIMessage& message);

// 1 while the calling thread's procedure serves a message sent from another thread.
int UIInSendMessage();
// Answers the message being served, so its sender goes on at once; the procedure's own result
// is then dropped. 1 when a sender was released, 0 when there is none (or it had its answer).
int UIReplyMessage(intptr_t result);
