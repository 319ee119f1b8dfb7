// Modal runs on the graphical back end. A dialog without an owner blocks every other window of
// its program (a stand-in for the viewer's window here), from the widgets' thread as from a
// program thread of its own (the command-line program's); a program's first window, a
// dialog-based program's main dialog, blocks nothing; the program's end closes the dialogs and
// boxes on the screen, whatever thread waits for them.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <thread>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_modal.h"
#include "tests/qt/qt_harness.h"

namespace qttest {
namespace qt_modal_test {

const char kModuleTag = 0;
constexpr int32_t kQuestionId = 4712;

intptr_t QuestionProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == kUIMsgCommand && UICommandItem(wParam) == kUIIdOk) UIEndDialog(window, kUIIdOk);
  return 0;
}

void RegisterQuestion() {
  UIDialogTemplate dialog;
  dialog.id = kQuestionId;
  dialog.caption = "Question";
  dialog.width = 120;
  dialog.height = 40;
  UIItemTemplate ok;
  ok.id = kUIIdOk;
  ok.kind = UIItemKind::kButton;
  ok.text = "OK";
  ok.x = 10;
  ok.y = 10;
  ok.width = 50;
  ok.height = 14;
  dialog.items.push_back(ok);
  UIRegisterDialogTemplate(&kModuleTag, dialog);
}

// The program's other window: a button that counts the clicks that reach it.
class StandIn {
 public:
  StandIn() {
    window_.setWindowTitle("stand-in");
    button_ = new QPushButton("Close the active CRD file", &window_);
    button_->resize(200, 40);
    QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
    window_.resize(300, 100);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  // A click as the window system delivers it, so that modality applies.
  void ClickButton() {
    QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button_->geometry().center());
    QApplication::processEvents();
  }
  int Clicks() const { return clicks_; }
  void Hide() { window_.hide(); }

 private:
  QWidget window_;
  QPushButton* button_ = nullptr;
  int clicks_ = 0;
};

class QtModalTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterQuestion(); }
  void TearDown() override { UIAllowModalRuns(); }
};

TEST_F(QtModalTest, ADialogWithoutOwnerBlocksEveryOtherWindowFromEitherThread) {
  StandIn standIn;
  standIn.ClickButton();
  ASSERT_GT(standIn.Clicks(), 0);
  for (bool fromWidgetThread : {true, false}) {
    SCOPED_TRACE(fromWidgetThread ? "widgets' thread" : "a thread of its own");
    ShownHooks hooks;
    bool checked = false;
    hooks.On(kQuestionId, [&](UIWindow w, QWidget* top) {
      EXPECT_EQ(top->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(QApplication::activeModalWidget(), top);
      const int before = standIn.Clicks();
      standIn.ClickButton();
      EXPECT_EQ(standIn.Clicks(), before);
      checked = true;
      Click(w, kUIIdOk);
    });
    intptr_t result = 0;
    if (fromWidgetThread) {
      result = UIDialogBoxParam(&kModuleTag, kQuestionId, nullptr, &QuestionProc, 0);
    } else {
      std::atomic<bool> done{false};
      std::thread program([&] {
        result = UIDialogBoxParam(&kModuleTag, kQuestionId, nullptr, &QuestionProc, 0);
        done = true;
      });
      EXPECT_TRUE(ServeUntil([&] { return done.load(); }));
      program.join();
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, kUIIdOk);
    // Once it has gone the window takes clicks again.
    ASSERT_TRUE(ServeUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    const int before = standIn.Clicks();
    standIn.ClickButton();
    EXPECT_GT(standIn.Clicks(), before);
  }
}

TEST_F(QtModalTest, AProgramsOnlyWindowBlocksNothing) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    ASSERT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
  }
  ShownHooks hooks;
  bool checked = false;
  hooks.On(kQuestionId, [&](UIWindow w, QWidget* top) {
    EXPECT_EQ(top->windowModality(), Qt::NonModal);
    checked = true;
    Click(w, kUIIdOk);
  });
  EXPECT_EQ(UIDialogBoxParam(&kModuleTag, kQuestionId, nullptr, &QuestionProc, 0), kUIIdOk);
  EXPECT_TRUE(checked);
}

// The end, asked from another thread (as the signal thread asks it): a message box on the
// widgets' thread and a dialog a program thread waits for both close, and nothing opens after.
TEST_F(QtModalTest, TheEndClosesBoxesAndDialogsOnTheScreen) {
  StandIn standIn;
  std::atomic<bool> done{false};
  intptr_t dialogResult = 0;
  std::thread program([&] {
    dialogResult = UIDialogBoxParam(&kModuleTag, kQuestionId, nullptr, &QuestionProc, 0);
    done = true;
  });
  ASSERT_TRUE(ServeUntil([] { return UIModalRunCount() == 1; }));
  // The end is asked from another thread once the box is up: the first turn of the box's own
  // event loop starts that thread.
  std::thread ender;
  QTimer::singleShot(0, [&ender] { ender = std::thread([] { UIEndModalRuns(); }); });
  EXPECT_EQ(UIMessageBox(nullptr, "Stop?", "Question", kUIMbOkCancel), kUIIdCancel);
  ASSERT_TRUE(ender.joinable()) << "the box never ran its event loop";
  ender.join();
  EXPECT_TRUE(ServeUntil([&] { return done.load(); }));
  program.join();
  EXPECT_EQ(dialogResult, kUIIdCancel);
  EXPECT_EQ(UIMessageBox(nullptr, "Again?", "Question", kUIMbOk), 0);
  EXPECT_EQ(UIDialogBoxParam(&kModuleTag, kQuestionId, nullptr, &QuestionProc, 0), -1);
  EXPECT_EQ(UIModalRunCount(), 0);
}

}  // namespace qt_modal_test
}  // namespace qttest
