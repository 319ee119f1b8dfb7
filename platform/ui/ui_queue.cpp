// Per-thread message queues: posted messages, messages sent from other threads and their
// replies, and the requests of other threads to destroy a window.
#include "platform/ui/ui_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/sys/thread.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_internal.h"

namespace {

// Posted by another thread that wants a window destroyed; never handed to callers.
constexpr uint32_t kMsgDestroyRequest = 0x7FFF0001u;

struct ThreadQueue;

// Shared by the sender and the serving thread; result and replied are guarded by the sender's lock
// because the sender waits on its own queue's wake.
struct SentMessage {
  UIWindow window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  std::shared_ptr<ThreadQueue> sender;  // its lock guards result and replied
  intptr_t result = 0;
  bool replied = false;
};

// One per thread; dead is set when the thread ends, and posts and sends to the queue fail after
// that.
struct ThreadQueue {
  uint32_t threadId = 0;
  std::mutex lock;
  std::condition_variable wake;  // something arrived, or a message sent from here was answered
  std::deque<UIMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // Quit is a flag, not a queued message: it is handed out only once posted is empty, and a second
  // UIPostQuitMessage before that only replaces the code.
  bool quit = false;
  int32_t quitCode = 0;
  bool dead = false;
};

std::mutex gQueuesLock;

// Never destroyed: threads may still retire their queues while the process exits.
std::unordered_map<uint32_t, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* queues = new std::unordered_map<uint32_t, std::shared_ptr<ThreadQueue>>;
  return *queues;
}

// The returned pointer keeps the queue alive after the map lock is released, even if its thread
// retires meanwhile.
std::shared_ptr<ThreadQueue> FindQueue(uint32_t threadId) {
  std::lock_guard<std::mutex> lock(gQueuesLock);
  auto found = Queues().find(threadId);
  return found != Queues().end() ? found->second : nullptr;
}

// Returns true when this call gave the answer.
bool Reply(SentMessage& sent, intptr_t result) {
  {
    std::lock_guard<std::mutex> lock(sent.sender->lock);
    // A procedure that called UIReplyMessage is answered again when Serve ends; this check turns
    // that second reply into a no-op.
    if (sent.replied) return false;
    sent.result = result;
    sent.replied = true;
  }
  sent.sender->wake.notify_all();
  return true;
}

// The queue leaves with its thread: pending senders are released with 0.
void Retire(const std::shared_ptr<ThreadQueue>& queue) {
  {
    std::lock_guard<std::mutex> lock(gQueuesLock);
    // Leaving the map first stops new lookups; callers that already hold the queue see dead under
    // its lock instead.
    Queues().erase(queue->threadId);
  }
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard<std::mutex> lock(queue->lock);
    queue->dead = true;
    pending.swap(queue->sent);
    queue->posted.clear();
  }
  // Senders are released outside this queue's lock, since Reply takes each sender's own lock.
  for (auto& sent : pending) Reply(*sent, 0);
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) Retire(queue);
  }
};

// Its destructor runs at thread exit and retires the queue.
thread_local QueueHolder tQueue;
// Messages this thread's procedures are serving, innermost last; null for a call on the
// window's own thread.
thread_local std::vector<SentMessage*> tServing;

std::shared_ptr<ThreadQueue> CurrentQueue() {
  // The queue is made at first use and registered under the thread's id, so other threads can find
  // it only from then on.
  if (!tQueue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = PlatformThreadCurrentId();
    {
      std::lock_guard<std::mutex> lock(gQueuesLock);
      Queues()[queue->threadId] = queue;
    }
    tQueue.queue = std::move(queue);
  }
  return tQueue.queue;
}

void NotifyBackend(uint32_t threadId) {
  if (auto backend = UICurrentBackend()) backend->MessagesWaiting(threadId);
}

int Post(uint32_t threadId, const UIMessage& message) {
  auto queue = FindQueue(threadId);
  if (!queue) return 0;
  {
    std::lock_guard<std::mutex> lock(queue->lock);
    if (queue->dead) return 0;
    queue->posted.push_back(message);
  }
  queue->wake.notify_all();
  NotifyBackend(threadId);
  return 1;
}

void Serve(const std::shared_ptr<SentMessage>& sent) {
  // Pushed for UIInSendMessage and UIReplyMessage; the raw pointer stays valid because the caller
  // holds sent.
  tServing.push_back(sent.get());
  const intptr_t result =
      UICallProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
  tServing.pop_back();
  Reply(*sent, result);
}

void ServePending(ThreadQueue& queue) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      // Each message is taken under the lock but served without it, so the procedure may post or
      // send to this thread.
      std::lock_guard<std::mutex> lock(queue.lock);
      if (queue.sent.empty()) return;
      sent = std::move(queue.sent.front());
      queue.sent.pop_front();
    }
    Serve(sent);
  }
}

// The caller must hold queue.lock.
bool HasPosted(const ThreadQueue& queue) { return !queue.posted.empty() || queue.quit; }

void DestroyOnOwnThread(UIWindow window) {
  UICallDirect(window, kUIMsgDestroy, 0, 0);
  if (auto backend = UICurrentBackend()) backend->WindowDestroying(window);
  UIDestroyWindow(window);
}

}  // namespace

void UIQueueTouch() { CurrentQueue(); }

void UIMakeThreadQueue() { CurrentQueue(); }

intptr_t UICallDirect(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Null marks a direct call, so UIInSendMessage reports 0 even inside a procedure that is itself
  // serving a sent message.
  tServing.push_back(nullptr);
  const intptr_t result = UICallProcedure(window, message, wParam, lParam);
  tServing.pop_back();
  return result;
}

intptr_t UISendToThread(uint32_t threadId, UIWindow window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
  auto target = FindQueue(threadId);
  if (!target) return 0;
  auto self = CurrentQueue();
  // The sender's queue travels with the message so the serving thread can signal the reply on it.
  auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam, self});
  {
    std::lock_guard<std::mutex> lock(target->lock);
    // Retire sets dead under this same lock, so a message pushed here is either refused or later
    // found and released with 0.
    if (target->dead) return 0;
    target->sent.push_back(sent);
  }
  target->wake.notify_all();
  NotifyBackend(threadId);
  // Wait for the answer, serving what other threads send here meanwhile: two threads that send
  // to each other never block for good.
  for (;;) {
    std::shared_ptr<SentMessage> incoming;
    {
      std::unique_lock<std::mutex> lock(self->lock);
      // Waits on its own queue: a reply and a message sent here both notify self->wake.
      self->wake.wait(lock, [&] { return sent->replied || !self->sent.empty(); });
      if (sent->replied) return sent->result;
      incoming = std::move(self->sent.front());
      self->sent.pop_front();
    }
    Serve(incoming);
  }
}

int UIPostDestroyRequest(uint32_t threadId, UIWindow window) {
  return Post(threadId, UIMessage{window, kMsgDestroyRequest, 0, 0});
}

int UIPostMessage(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const uint32_t threadId = UIGetWindowThreadId(window);
  if (threadId == 0) return 0;
  return Post(threadId, UIMessage{window, message, wParam, lParam});
}

int UIPostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Makes sure the caller's own queue exists, so posting to the current thread cannot fail for
  // want of one.
  if (threadId == PlatformThreadCurrentId()) CurrentQueue();
  return Post(threadId, UIMessage{nullptr, message, wParam, lParam});
}

void UIPostQuitMessage(int32_t exitCode) {
  auto queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(queue->lock);
  queue->quit = true;
  queue->quitCode = exitCode;
}

int UIPeekMessage(UIMessage* messageOut) {
  auto queue = CurrentQueue();
  for (;;) {
    ServePending(*queue);
    UIMessage message;
    {
      std::lock_guard<std::mutex> lock(queue->lock);
      if (!queue->posted.empty()) {
        message = queue->posted.front();
        queue->posted.pop_front();
      } else if (queue->quit) {
        // Quit is delivered once. The code passes through uint32_t, so an exit code of -1 arrives
        // as 0xFFFFFFFF in wParam.
        queue->quit = false;
        message = UIMessage{nullptr, kUIMsgQuit,
                            static_cast<uintptr_t>(static_cast<uint32_t>(queue->quitCode)), 0};
      } else {
        return 0;
      }
    }
    // Destroy requests are consumed here and never returned; the window is destroyed only if it
    // still belongs to this thread.
    if (message.message == kMsgDestroyRequest && message.window != nullptr) {
      if (UIGetWindowThreadId(message.window) == queue->threadId) {
        DestroyOnOwnThread(message.window);
      }
      continue;
    }
    if (messageOut != nullptr) *messageOut = message;
    return 1;
  }
}

int UIGetMessage(UIMessage* messageOut) {
  auto queue = CurrentQueue();
  UIMessage message;
  // Peek serves sent messages and consumes destroy requests, so the wait also wakes for sent
  // messages and the loop peeks again.
  while (UIPeekMessage(&message) == 0) {
    std::unique_lock<std::mutex> lock(queue->lock);
    queue->wake.wait(lock, [&] { return HasPosted(*queue) || !queue->sent.empty(); });
  }
  if (messageOut != nullptr) *messageOut = message;
  // Returns 0 only for the thread's own quit message; a kUIMsgQuit posted to a window returns 1.
  return message.message == kUIMsgQuit && message.window == nullptr ? 0 : 1;
}

int UIWaitMessage(uint32_t timeoutMs) {
  auto queue = CurrentQueue();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ServePending(*queue);
    std::unique_lock<std::mutex> lock(queue->lock);
    auto arrived = [&] { return HasPosted(*queue) || !queue->sent.empty(); };
    if (timeoutMs == kPlatformWaitForever) {
      queue->wake.wait(lock, arrived);
    } else if (!queue->wake.wait_until(lock, deadline, arrived)) {
      return 0;
    }
    // When woken only by sent messages, the loop serves them and waits again toward the same
    // deadline.
    if (HasPosted(*queue)) return 1;
  }
}

intptr_t UIDispatchMessage(const UIMessage& message) {
  if (message.window == nullptr) return 0;
  // Only the window's own thread calls its procedure; another thread gets 0 and nothing runs.
  if (UIGetWindowThreadId(message.window) != PlatformThreadCurrentId()) return 0;
  return UICallDirect(message.window, message.message, message.wParam, message.lParam);
}

int UIInSendMessage() { return !tServing.empty() && tServing.back() != nullptr ? 1 : 0; }

int UIReplyMessage(intptr_t result) {
  if (UIInSendMessage() == 0) return 0;
  // Reply's own check makes a second UIReplyMessage for the same message return 0.
  return Reply(*tServing.back(), result) ? 1 : 0;
}

int UIDestroyWindowFromAnyThread(UIWindow window) {
  const uint32_t threadId = UIGetWindowThreadId(window);
  if (threadId == 0) return 0;
  // On the window's own thread the window is destroyed at once. From any other thread this becomes
  // a request that the owner's next peek or get carries out.
  if (threadId == PlatformThreadCurrentId()) {
    DestroyOnOwnThread(window);
    return 1;
  }
  return UIPostDestroyRequest(threadId, window);
}

UIWindow UICreateDialogParam(UIModule module, int32_t templateId, UIWindow owner, UIDialogProc proc,
                             intptr_t param) {
  auto dialogTemplate = UIFindDialogTemplate(module, templateId);
  if (!dialogTemplate) return nullptr;
  UIWindow window = UICreateDialogWindow(module, *dialogTemplate, owner, proc);
  // If the back end cannot make the dialog, its window record is destroyed too.
  if (!UICurrentBackend()->CreateModelessDialog(window, param)) {
    UIDestroyWindow(window);
    return nullptr;
  }
  // A procedure may destroy its dialog while initialising it.
  return UIGetWindowThreadId(window) != 0 ? window : nullptr;
}
