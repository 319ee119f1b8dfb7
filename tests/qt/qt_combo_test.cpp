// A drop-down list in a modal dialog, chosen from as a person does (keys and mouse on the real
// widget): the choice stays shown, the record holds it, and the dialog hears of it once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_controls.h"
#include "tests/qt/qt_harness.h"

namespace qttest {
namespace qt_combo_test {

const int gComboModule = 0;  // its address stands for the module
constexpr int32_t kComboTemplateId = 7301;
constexpr int32_t kItemList = 1002;
constexpr int32_t kItemHelp = 1010;

const std::vector<std::string> kEntries = {"noop",        "splitAtPage",      "splitOnBookmark",
                                           "splitOnSize", "splitOnBlankPage", "splitEvenOdd",
                                           "splitOnTextChange", "splitOnFormField"};

int gSelChanges = 0;

UIDialogTemplate ComboTemplate() {
  using K = UIItemKind;
  UIDialogTemplate dialogTemplate;
  dialogTemplate.id = kComboTemplateId;
  dialogTemplate.caption = "Drop-down list";
  dialogTemplate.width = 200;
  dialogTemplate.height = 120;
  // As in the rectangle properties dialog: the list's template height is its open list.
  dialogTemplate.items = {{kItemList, K::kComboBox, "", 10, 10, 150, 100},
                          {kItemHelp, K::kStatic, " ", 10, 30, 150, 10},
                          {kUIIdCancel, K::kButton, "Cancel", 140, 95, 50, 14}};
  return dialogTemplate;
}

// Shows the chosen entry in the static, as a dialog shows the help of a chosen command.
intptr_t ComboProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case kUIMsgInitDialog:
      for (const auto& entry : kEntries) UIAddListEntry(window, kItemList, entry);
      UISetListSelection(window, kItemList, 0);
      UISetItemText(window, kItemHelp, "help of noop");
      return 1;
    case kUIMsgCommand:
      if (UICommandItem(wParam) == kItemList && UICommandNotify(wParam) == kUINotifySelChange) {
        ++gSelChanges;
        const int32_t selection = UIGetListSelection(window, kItemList);
        const std::string text =
            selection >= 0 ? "help of " + kEntries[static_cast<size_t>(selection)] : "none";
        UISetItemText(window, kItemHelp, text.c_str());
      } else if (UICommandItem(wParam) == kUIIdCancel) {
        UIEndDialog(window, kUIIdCancel);
      }
      return 1;
    default:
      return 0;
  }
}

// Opens the list (the popup) and waits longer than a refresh period and a double click, as a
// person does before choosing.
QAbstractItemView* OpenPopup(QComboBox* combo, bool byMouse) {
  if (byMouse) {
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, combo->rect().center());
  } else {
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
  }
  EXPECT_TRUE(ServeUntil([&] { return combo->view()->isVisible(); }));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  return combo->view();
}

struct UserWay {
  const char* name;
  int target;
  std::function<void(QComboBox*, int target)> choose;
};

TEST(QtComboTest, AUsersChoiceIsShownHeldAndNotifiedOnce) {
  const std::vector<UserWay> ways = {
      {"Down and Return in the open list", 6,
       [](QComboBox* combo, int target) {
         QAbstractItemView* view = OpenPopup(combo, false);
         for (int i = 0; i < target; ++i) QTest::keyClick(view, Qt::Key_Down);
         QTest::keyClick(view, Qt::Key_Return);
       }},
      {"mouse click in the open list", 6,
       [](QComboBox* combo, int target) {
         QAbstractItemView* view = OpenPopup(combo, true);
         const QPoint at = view->visualRect(view->model()->index(target, 0)).center();
         QTest::mouseMove(view->viewport(), at);
         QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
       }},
      {"Down on the closed list", 1,
       [](QComboBox* combo, int) {
         combo->setFocus();
         EXPECT_TRUE(ServeUntil([&] { return combo->hasFocus() && !UIQtRefreshPending(); }));
         QTest::keyClick(combo, Qt::Key_Down);
       }},
  };
  UIRegisterDialogTemplate(&gComboModule, ComboTemplate());
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    gSelChanges = 0;
    ShownHooks hooks;
    bool ran = false;
    hooks.On(kComboTemplateId, [&](UIWindow w, QWidget* top) {
      ran = true;
      // Active, as the dialog a person works in is: the closing list gives the focus back.
      top->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(top));
      auto* combo = ItemWidget<QComboBox>(w, kItemList);
      auto* help = ItemWidget<QLabel>(w, kItemHelp);
      ASSERT_NE(combo, nullptr);
      ASSERT_NE(help, nullptr);
      ASSERT_EQ(combo->count(), static_cast<int>(kEntries.size()));
      ASSERT_EQ(combo->currentText().toStdString(), "noop");
      way.choose(combo, way.target);
      const std::string chosen = kEntries[static_cast<size_t>(way.target)];
      EXPECT_TRUE(ServeUntil([&] { return help->text().toStdString() == "help of " + chosen; }))
          << help->text().toStdString();
      EXPECT_TRUE(ServeUntil([] { return !UIQtRefreshPending(); }));  // any late refresh has run
      EXPECT_FALSE(combo->view()->isVisible());
      EXPECT_EQ(combo->currentText().toStdString(), chosen);
      EXPECT_EQ(combo->currentIndex(), way.target);
      EXPECT_EQ(UIGetListSelection(w, kItemList), way.target);
      EXPECT_EQ(UIItemText(w, kItemHelp), "help of " + chosen);
      EXPECT_EQ(gSelChanges, 1);
      Click(w, kUIIdCancel);
    });
    EXPECT_EQ(UIDialogBoxParam(&gComboModule, kComboTemplateId, nullptr, ComboProc, 0),
              kUIIdCancel);
    EXPECT_TRUE(ran);
  }
  UIUnregisterDialogTemplate(&gComboModule, kComboTemplateId);
}

// What the program changes while the list is open waits, and is shown once the list closes
// without a choice; closing it so tells the dialog nothing.
TEST(QtComboTest, ChangesMadeWhileTheListIsOpenAreShownOnceItCloses) {
  UIRegisterDialogTemplate(&gComboModule, ComboTemplate());
  gSelChanges = 0;
  ShownHooks hooks;
  bool ran = false;
  hooks.On(kComboTemplateId, [&](UIWindow w, QWidget* top) {
    ran = true;
    top->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top));
    auto* combo = ItemWidget<QComboBox>(w, kItemList);
    ASSERT_NE(combo, nullptr);
    QAbstractItemView* view = OpenPopup(combo, false);
    UIAddListEntry(w, kItemList, "added while open");
    UISetListSelection(w, kItemList, 3);
    // The change's refresh has come and waited.
    EXPECT_TRUE(ServeUntil([] { return !UIQtRefreshPending(); }));
    EXPECT_EQ(combo->currentIndex(), 0);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(ServeUntil([&] { return combo->currentIndex() == 3; }));
    EXPECT_EQ(combo->count(), static_cast<int>(kEntries.size()) + 1);
    EXPECT_EQ(combo->itemText(combo->count() - 1).toStdString(), "added while open");
    EXPECT_EQ(combo->currentText().toStdString(), kEntries[3]);
    EXPECT_EQ(UIGetListSelection(w, kItemList), 3);
    EXPECT_EQ(gSelChanges, 0);
    Click(w, kUIIdCancel);
  });
  EXPECT_EQ(UIDialogBoxParam(&gComboModule, kComboTemplateId, nullptr, ComboProc, 0),
            kUIIdCancel);
  EXPECT_TRUE(ran);
  UIUnregisterDialogTemplate(&gComboModule, kComboTemplateId);
}

}  // namespace qt_combo_test
}  // namespace qttest
