#include "platform/ui/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/thread.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/wait_until.h"

namespace ui_queue_test {

constexpr int32_t kTemplateId = 620;
constexpr int32_t kTextItem = 11;
constexpr uint32_t kMsgAsk = kUIMsgUser + 1;      // answers wParam * 2
constexpr uint32_t kMsgReplyEarly = kUIMsgUser + 2;  // answers 5 at once, then works on
constexpr uint32_t kMsgRelay = kUIMsgUser + 3;    // asks the window in lParam, adds 1
const char kModule = 'q';

// What one test window's procedure saw; the window's user data points here.
struct Seen {
  std::vector<uint32_t> messages;
  std::vector<uint32_t> threads;
  std::vector<int> inSend;
  std::atomic<bool> senderAnswered{false};  // set by the sender once its send has returned
  std::atomic<bool> earlyReplyDone{false};
  int destroyed = 0;
};

intptr_t SeenProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kUIMsgInitDialog) UISetWindowUserData(window, lParam);
  auto* seen = reinterpret_cast<Seen*>(UIGetWindowUserData(window));
  if (seen == nullptr) return 0;
  seen->messages.push_back(message);
  seen->threads.push_back(PlatformThreadCurrentId());
  seen->inSend.push_back(UIInSendMessage());
  switch (message) {
    case kUIMsgDestroy:
      ++seen->destroyed;
      return 0;
    case kMsgAsk:
      return static_cast<intptr_t>(wParam * 2);
    case kMsgReplyEarly:
      EXPECT_EQ(UIReplyMessage(5), 1);
      EXPECT_EQ(UIReplyMessage(6), 0);  // one answer only
      // The procedure goes on only once its sender has its answer: the reply released it.
      EXPECT_TRUE(testsupport::WaitUntil([seen] { return seen->senderAnswered.load(); }))
          << "the early reply did not release the sender";
      seen->earlyReplyDone = true;
      return 99;  // nobody hears this
    case kMsgRelay:
      return UISendMessage(reinterpret_cast<UIWindow>(lParam), kMsgAsk, wParam, 0) + 1;
    default:
      return 0;
  }
}

UIDialogTemplate TestTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kTemplateId;
  dialog.caption = "queue test";
  dialog.items = {{kTextItem, UIItemKind::kStatic, "", 0, 0, 10, 10, true}};
  return dialog;
}

// A window of the calling thread, initialised with seen.
UIWindow MakeWindow(Seen* seen) {
  UIWindow window = UICreateDialogWindow(&kModule, TestTemplate(), nullptr, SeenProc);
  UIInitDialogWindow(window, reinterpret_cast<intptr_t>(seen));
  return window;
}

// Serves this thread's queue until done() holds or timeoutMs pass.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    UIMessage message;
    while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
    UIWaitMessage(10);
  }
  return true;
}

// A back end that calls a function whenever messages wait for a thread.
class WakeCall : public UIBackend {
 public:
  explicit WakeCall(std::function<void(uint32_t)> woken) : woken_(std::move(woken)) {}
  intptr_t RunModalDialog(UIWindow, intptr_t) override { return -1; }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void MessagesWaiting(uint32_t threadId) override { woken_(threadId); }

 private:
  std::function<void(uint32_t)> woken_;
};

class UIQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { UIRegisterDialogTemplate(&kModule, TestTemplate()); }
  void TearDown() override {
    UIUnregisterDialogTemplate(&kModule, kTemplateId);
    UIResetHeadlessScript();
    // Nothing a test left behind reaches the next one.
    UIMessage message;
    while (UIPeekMessage(&message) != 0) {
    }
  }
};

TEST_F(UIQueueTest, PostedMessagesWaitForTheirThreadInOrder) {
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  EXPECT_EQ(UIGetWindowThreadId(window), PlatformThreadCurrentId());
  std::thread([window] {
    EXPECT_EQ(UIPostMessage(window, kMsgAsk, 1, 0), 1);
    EXPECT_EQ(UIPostMessage(window, kMsgAsk, 2, 0), 1);
  }).join();
  EXPECT_EQ(seen.messages.size(), 1u);  // only init so far: posting calls nothing

  UIMessage message;
  ASSERT_EQ(UIPeekMessage(&message), 1);
  EXPECT_EQ(message.window, window);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(UIDispatchMessage(message), 2);
  ASSERT_EQ(UIPeekMessage(&message), 1);
  EXPECT_EQ(message.wParam, 2u);
  EXPECT_EQ(UIPeekMessage(&message), 0);
  EXPECT_EQ(seen.inSend.back(), 0);

  EXPECT_EQ(UIPostMessage(nullptr, kMsgAsk, 0, 0), 0);
  UIDestroyWindow(window);
  EXPECT_EQ(UIPostMessage(window, kMsgAsk, 0, 0), 0);
}

TEST_F(UIQueueTest, ASendFromAnotherThreadIsServedHereAndAnswered) {
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  std::atomic<intptr_t> answer{-1};
  std::thread sender([&] { answer = UISendMessage(window, kMsgAsk, 21, 0); });
  ASSERT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
  sender.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(seen.messages.back(), kMsgAsk);
  EXPECT_EQ(seen.threads.back(), PlatformThreadCurrentId());  // served on the window's thread
  EXPECT_EQ(seen.inSend.back(), 1);
  // The same message sent on the window's own thread is a plain call.
  EXPECT_EQ(UISendMessage(window, kMsgAsk, 4, 0), 8);
  EXPECT_EQ(seen.inSend.back(), 0);
  UIDestroyWindow(window);
}

TEST_F(UIQueueTest, AnEarlyReplyReleasesTheSenderBeforeTheProcedureEnds) {
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  std::atomic<intptr_t> answer{-1};
  std::atomic<bool> doneWhenAnswered{true};
  std::thread sender([&] {
    answer = UISendMessage(window, kMsgReplyEarly, 0, 0);
    doneWhenAnswered = seen.earlyReplyDone.load();
    seen.senderAnswered = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return seen.earlyReplyDone.load(); }));
  sender.join();
  EXPECT_EQ(answer.load(), 5);
  EXPECT_FALSE(doneWhenAnswered.load());
  EXPECT_EQ(UIReplyMessage(1), 0);  // nothing is being served now
  UIDestroyWindow(window);
}

TEST_F(UIQueueTest, TwoThreadsSendingToEachOtherDoNotBlock) {
  Seen mainSeen;
  UIWindow mainWindow = MakeWindow(&mainSeen);
  std::atomic<intptr_t> answer{-1};
  std::thread other([&] {
    Seen otherSeen;
    UIWindow otherWindow = MakeWindow(&otherSeen);
    // The main thread's window asks this thread's window while this thread waits for it.
    answer = UISendMessage(mainWindow, kMsgRelay, 10, reinterpret_cast<intptr_t>(otherWindow));
    UIDestroyWindow(otherWindow);
  });
  ASSERT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
  other.join();
  EXPECT_EQ(answer.load(), 21);
  UIDestroyWindow(mainWindow);
}

TEST_F(UIQueueTest, SendsToAThreadThatHasEndedReturnAtOnce) {
  Seen seen;
  UIWindow orphan = nullptr;
  std::thread([&] { orphan = MakeWindow(&seen); }).join();
  ASSERT_NE(orphan, nullptr);
  // Nobody will ever serve the window: a send that waited for an answer would never return.
  auto results = std::make_shared<std::atomic<int>>(-1);
  std::thread sender([orphan, results] {
    const intptr_t sent = UISendMessage(orphan, kMsgAsk, 3, 0);
    *results = static_cast<int>(sent) * 10 + UIPostMessage(orphan, kMsgAsk, 3, 0);
  });
  const bool returned = testsupport::WaitUntil([&] { return results->load() != -1; });
  EXPECT_TRUE(returned) << "a send to a window whose thread has ended waits";
  if (!returned) {
    sender.detach();  // blocked for good; it holds what it uses
    return;
  }
  sender.join();
  EXPECT_EQ(results->load(), 0);  // the send and the post both refused
  UIDestroyWindow(orphan);
}

// The owner ends once the send waits in its queue (the back end hears of it), so the send is
// surely under way when its target goes.
TEST_F(UIQueueTest, ASenderWaitingWhenItsTargetThreadEndsGetsZero) {
  std::atomic<UIWindow> window{nullptr};
  std::atomic<uint32_t> ownerId{0};
  std::atomic<bool> release{false};
  auto previous = UISetBackend(std::make_shared<WakeCall>([&](uint32_t threadId) {
    if (threadId == ownerId.load()) release = true;
  }));
  Seen seen;
  std::thread owner([&] {
    ownerId = PlatformThreadCurrentId();
    window = MakeWindow(&seen);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return release.load(); }))
        << "the send never reached the owner's queue";
    // Ends without ever taking its messages.
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return window.load() != nullptr; }));
  EXPECT_EQ(UISendMessage(window.load(), kMsgAsk, 3, 0), 0);
  owner.join();
  UISetBackend(previous);
  UIDestroyWindow(window.load());
}

TEST_F(UIQueueTest, AnotherThreadAsksTheOwnerToDestroyAWindow) {
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  std::thread([window] { EXPECT_EQ(UIDestroyWindowFromAnyThread(window), 1); }).join();
  EXPECT_EQ(UIGetWindowThreadId(window), PlatformThreadCurrentId());  // still there
  EXPECT_EQ(seen.destroyed, 0);
  UIMessage message;
  EXPECT_EQ(UIPeekMessage(&message), 0);  // the request is served, not handed out
  EXPECT_EQ(seen.destroyed, 1);
  EXPECT_EQ(seen.threads.back(), PlatformThreadCurrentId());
  EXPECT_EQ(UIGetWindowThreadId(window), 0u);
  EXPECT_EQ(UIDestroyWindowFromAnyThread(window), 0);
}

TEST_F(UIQueueTest, OnItsOwnThreadAWindowIsDestroyedAtOnce) {
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  EXPECT_EQ(UIDestroyWindowFromAnyThread(window), 1);
  EXPECT_EQ(seen.destroyed, 1);
  EXPECT_EQ(UISetItemText(window, kTextItem, "late"), 0);
  EXPECT_EQ(UIDestroyWindowFromAnyThread(nullptr), 0);
}

TEST_F(UIQueueTest, QuitComesLastWithItsCode) {
  UIPostThreadMessage(PlatformThreadCurrentId(), kMsgAsk, 9, 0);
  UIPostQuitMessage(7);
  UIMessage message;
  EXPECT_EQ(UIGetMessage(&message), 1);
  EXPECT_EQ(message.window, nullptr);
  EXPECT_EQ(message.wParam, 9u);
  EXPECT_EQ(UIDispatchMessage(message), 0);  // thread messages have no procedure
  EXPECT_EQ(UIGetMessage(&message), 0);
  EXPECT_EQ(message.message, kUIMsgQuit);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(UIPeekMessage(&message), 0);
  EXPECT_EQ(UIPostThreadMessage(0, kMsgAsk, 0, 0), 0);
}

TEST_F(UIQueueTest, GetMessageWaitsForAMessageFromAnotherThread) {
  const uint32_t me = PlatformThreadCurrentId();
  const pid_t myTid = testsupport::CurrentTid();
  UIPeekMessage(nullptr);  // the queue exists before anyone posts to it
  // The post comes once this thread is asleep in its wait.
  std::thread poster([me, myTid] {
    EXPECT_TRUE(testsupport::WaitUntil([myTid] { return testsupport::ThreadIsAsleep(myTid); }));
    UIPostThreadMessage(me, kMsgAsk, 3, 0);
  });
  UIMessage message;
  EXPECT_EQ(UIGetMessage(&message), 1);
  EXPECT_EQ(message.wParam, 3u);
  poster.join();
}

TEST_F(UIQueueTest, WaitMessageTimesOutWhenNothingComes) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(UIWaitMessage(60), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
  UIPostThreadMessage(PlatformThreadCurrentId(), kMsgAsk, 0, 0);
  EXPECT_EQ(UIWaitMessage(kPlatformWaitForever), 1);
}

TEST_F(UIQueueTest, HeadlessModelessDialogsNeedAScriptThatAcceptsThem) {
  Seen seen;
  const auto param = reinterpret_cast<intptr_t>(&seen);
  EXPECT_EQ(UICreateDialogParam(&kModule, kTemplateId, nullptr, SeenProc, param), nullptr);
  EXPECT_TRUE(seen.messages.empty());

  int offered = 0;
  bool accept = false;
  UIScopedHeadlessScript script(
      {{}, {}, {}, [&](UIWindow window, UIModule module, int32_t templateId) {
         ++offered;
         EXPECT_NE(window, nullptr);
         EXPECT_EQ(module, &kModule);
         EXPECT_EQ(templateId, kTemplateId);
         return accept;
       }});
  EXPECT_EQ(UICreateDialogParam(&kModule, kTemplateId, nullptr, SeenProc, param), nullptr);
  EXPECT_EQ(offered, 1);
  EXPECT_TRUE(seen.messages.empty());  // a refused dialog is never initialised

  accept = true;
  UIWindow dialog = UICreateDialogParam(&kModule, kTemplateId, nullptr, SeenProc, param);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(seen.messages, std::vector<uint32_t>{kUIMsgInitDialog});
  EXPECT_EQ(UIGetWindowThreadId(dialog), PlatformThreadCurrentId());
  EXPECT_EQ(UICreateDialogParam(&kModule, kTemplateId + 1, nullptr, SeenProc, param), nullptr);
  EXPECT_EQ(offered, 2);  // no template: the back end is not asked
  EXPECT_EQ(UIDestroyWindowFromAnyThread(dialog), 1);
}

// A back end with its own event loop hears of every message for a thread.
class WakeRecorder : public UIBackend {
 public:
  intptr_t RunModalDialog(UIWindow, intptr_t) override { return -1; }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void MessagesWaiting(uint32_t threadId) override { woken.push_back(threadId); }
  void WindowDestroying(UIWindow window) override { destroying.push_back(window); }
  std::vector<uint32_t> woken;
  std::vector<UIWindow> destroying;
};

TEST_F(UIQueueTest, TheBackEndIsWokenForPostsAndToldOfDestruction) {
  auto recorder = std::make_shared<WakeRecorder>();
  auto previous = UISetBackend(recorder);
  Seen seen;
  UIWindow window = MakeWindow(&seen);
  UIPostMessage(window, kMsgAsk, 0, 0);
  UIDestroyWindowFromAnyThread(window);
  UISetBackend(previous);
  EXPECT_EQ(recorder->woken, std::vector<uint32_t>{PlatformThreadCurrentId()});
  EXPECT_EQ(recorder->destroying, std::vector<UIWindow>{window});
}

}  // namespace ui_queue_test
