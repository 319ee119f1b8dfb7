// A program's own top-level window on the graphical back end, served by a thread of its own as
// the command-line program serves it: its menu bar, painted text, keys, menu choices, close box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/qt/qt_toplevel.h"
#include "platform/ui/ui_queue.h"
#include "platform/ui/ui_toplevel.h"
#include "tests/qt/qt_harness.h"
#include "tests/support/wait_until.h"

#ifndef QUORVEX_SCREENSHOT_DIR
#define QUORVEX_SCREENSHOT_DIR "screenshots"
#endif

namespace qttest {
namespace qt_toplevel_test {

std::mutex gLock;
std::vector<std::pair<uint32_t, uintptr_t>> gSeen;

std::vector<std::pair<uint32_t, uintptr_t>> Seen() {
  std::lock_guard<std::mutex> lock(gLock);
  return gSeen;
}

int TimesSeen(uint32_t message, uintptr_t wParam) {
  int count = 0;
  for (const auto& seen : Seen()) count += seen.first == message && seen.second == wParam;
  return count;
}

bool SawMessage(uint32_t message, uintptr_t wParam) { return TimesSeen(message, wParam) > 0; }

intptr_t Proc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (message == kUIMsgCommand || message == kUIMsgClose || message == kUIMsgKeyChar) {
      gSeen.emplace_back(message, wParam);
    }
  }
  switch (message) {
    case kUIMsgPaint: UIDrawText(window, "Painted by the procedure"); break;
    case kUIMsgClose: UIDestroyWindowFromAnyThread(window); break;
    case kUIMsgDestroy: UIPostQuitMessage(0); break;
    default: break;
  }
  return 0;
}

UIWindowClass SampleClass() {
  UIWindowClass windowClass;
  windowClass.className = "SAMPLE";
  windowClass.title = "Sample Window";
  windowClass.menu = {{"&File", {{7, "&Open"}, {0, ""}, {8, "E&xit"}}},
                      {"Debug", {{11, "Log a page"}}},
                      {"&Help", {{9, "&About ..."}}}};
  windowClass.accelerators = {{'?', true, 9}, {'/', true, 9}};
  windowClass.proc = &Proc;
  return windowClass;
}

const char kModuleTag = 0;

TEST(QtTopLevelTest, MenuPaintKeysAndCloseReachTheWindowsOwnThread) {
  {
    std::lock_guard<std::mutex> lock(gLock);
    gSeen.clear();
  }
  std::atomic<UIWindow> window{nullptr};
  std::atomic<bool> ended{false};
  std::thread program([&] {
    UIWindow made = UICreateTopLevelWindow(&kModuleTag, SampleClass());
    if (made != nullptr) UIPostMessage(made, kUIMsgPaint, 0, 0);
    window = made;
    UIMessage message;
    while (made != nullptr && UIGetMessage(&message) != 0) {
      if (UITranslateAccelerator(message) == 0) UIDispatchMessage(message);
    }
    ended = true;
  });
  QtTopLevelWidget* widget = nullptr;
  ASSERT_TRUE(ServeUntil([&] {
    if (window.load() == nullptr) return ended.load();
    widget = dynamic_cast<QtTopLevelWidget*>(UIQtWindowWidget(window.load()));
    return widget != nullptr && widget->isVisible() &&
           widget->PaintedText() == "Painted by the procedure";
  }));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->windowTitle(), "Sample Window");
  EXPECT_EQ(widget->objectName(), "toplevel-SAMPLE");

  // The menu bar in the class's order, separators as separators.
  QStringList popups;
  for (QAction* action : widget->MenuBar()->actions()) popups << action->text();
  EXPECT_EQ(popups, (QStringList{"&File", "Debug", "&Help"}));
  QMenu* file = widget->MenuBar()->actions().at(0)->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_EQ(file->actions().at(0)->text(), "&Open");
  EXPECT_TRUE(file->actions().at(1)->isSeparator());
  EXPECT_EQ(file->actions().at(2)->text(), "E&xit");

  QDir().mkpath(QStringLiteral(QUORVEX_SCREENSHOT_DIR));
  EXPECT_TRUE(widget->grab().save(QStringLiteral(QUORVEX_SCREENSHOT_DIR "/toplevel-window.png")));

  // A menu choice is the item's command; Alt+? and Alt+/ are the accelerator's, with 1 in the
  // high word; a plain key is only a key.
  file->actions().at(0)->trigger();
  ASSERT_TRUE(ServeUntil([] { return SawMessage(kUIMsgCommand, 7); }));
  QTest::keyClick(widget, '?', Qt::AltModifier);
  ASSERT_TRUE(ServeUntil([] { return SawMessage(kUIMsgCommand, (1u << 16) | 9); }));
  QTest::keyClick(widget, Qt::Key_Slash, Qt::AltModifier);
  ASSERT_TRUE(ServeUntil([] { return TimesSeen(kUIMsgCommand, (1u << 16) | 9) == 2; }));
  QTest::keyClick(widget, 'q');
  ASSERT_TRUE(ServeUntil([] { return SawMessage(kUIMsgKeyChar, 'q'); }));
  EXPECT_FALSE(SawMessage(kUIMsgCommand, 8));

  // The close box asks the procedure, whose destruction of the window takes the widget.
  widget->close();
  ASSERT_TRUE(ServeUntil([&] { return ended.load(); }));
  program.join();
  EXPECT_TRUE(SawMessage(kUIMsgClose, 0));
  ServeUntil([&] { return UIQtWindowWidget(window.load()) == nullptr; });
  EXPECT_EQ(UIQtWindowWidget(window.load()), nullptr);
}

// Destroys the window from its own thread at the moment the widgets' thread is inside the
// making of its widget (the widget's first child is added), and waits until it is gone.
class DestroyWhileBuilding : public QObject {
 public:
  std::atomic<bool> armed{true};
  std::atomic<bool> destroyNow{false};
  std::atomic<bool> destroyed{false};

  bool eventFilter(QObject* object, QEvent* event) override {
    if (armed.load() && event->type() == QEvent::ChildAdded && object->isWidgetType() &&
        static_cast<QWidget*>(object)->isWindow()) {
      armed = false;
      destroyNow = true;
      EXPECT_TRUE(testsupport::WaitUntil([this] { return destroyed.load(); }))
          << "the window was never destroyed";
    }
    return false;
  }
};

// A quick command-line split destroys its window before the widgets' thread has it up: no
// widget may stay behind (one left shown refused the application's quit, and the program hung).
TEST(QtTopLevelTest, AWindowGoneWhileItsWidgetIsMadeLeavesNoWidget) {
  DestroyWhileBuilding destroyer;
  qApp->installEventFilter(&destroyer);
  std::atomic<bool> ended{false};
  std::thread program([&] {
    UIWindow made = UICreateTopLevelWindow(&kModuleTag, SampleClass());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return destroyer.destroyNow.load(); }))
        << "the widget was never made";
    if (made != nullptr) UIDestroyWindowFromAnyThread(made);
    destroyer.destroyed = true;
    UIMessage message;
    while (UIPeekMessage(&message) != 0) {
    }
    ended = true;
  });
  ASSERT_TRUE(ServeUntil([&] { return ended.load(); }));
  program.join();
  qApp->removeEventFilter(&destroyer);
  EXPECT_TRUE(destroyer.destroyNow.load());
  auto leftOver = [] {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      count += dynamic_cast<QtTopLevelWidget*>(widget) != nullptr;
    }
    return count;
  };
  ServeUntil([&] { return leftOver() == 0; });
  EXPECT_EQ(leftOver(), 0);
}

}  // namespace qt_toplevel_test
}  // namespace qttest
