// The viewer plug-in's two dialogs on the graphical back end: every template item present,
// inside its dialog and not clipped, with screenshots in the build tree.
#include <gtest/gtest.h>

#include "apps/viewer-plugin/dialog_templates.h"
#include "tests/qt/qt_harness.h"

namespace qttest {
namespace viewer_dialogs_qt_test {

const int gPlugInModule = 0;  // its address stands for the plug-in's module

intptr_t EndOnCommand(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == kUIMsgCommand) UIEndDialog(window, static_cast<intptr_t>(wParam & 0xFFFF));
  return message == kUIMsgInitDialog ? 1 : 0;
}

intptr_t Ignore(UIWindow, uint32_t message, uintptr_t, intptr_t) {
  return message == kUIMsgInitDialog ? 1 : 0;
}

TEST(ViewerDialogsQt, PropertiesAndCommandViewAreLaidOutWithoutClipping) {
  UIRegisterDialogTemplate(&gPlugInModule, RectanglePropertiesTemplate());
  UIRegisterDialogTemplate(&gPlugInModule, CommandViewTemplate());
  ShownHooks hooks;
  bool checked = false;
  hooks.On(kPropertiesTemplateId, [&](UIWindow w, QWidget* top) {
    EXPECT_EQ(UIGetWindowCaption(w), "VORN PDF Quorvex Assistant - Rectangle Tool Properties");
    CheckLayout(w, top, "viewer-rectangle-properties");
    checked = true;
    Click(w, kUIIdCancel);
  });
  EXPECT_EQ(UIDialogBoxParam(&gPlugInModule, kPropertiesTemplateId, nullptr, EndOnCommand, 0),
            kUIIdCancel);
  EXPECT_TRUE(checked);

  UIWindow view = UICreateDialogParam(&gPlugInModule, kCommandViewTemplateId, nullptr, Ignore, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(UIGetWindowCaption(view), "View Commands");
  ASSERT_TRUE(ServeUntil([&] { return UIQtWindowWidget(view)->isVisible(); }));
  CheckLayout(view, UIQtWindowWidget(view), "viewer-command-view");
  UIDestroyWindowFromAnyThread(view);
  UIUnregisterDialogTemplate(&gPlugInModule, kPropertiesTemplateId);
  UIUnregisterDialogTemplate(&gPlugInModule, kCommandViewTemplateId);
}

}  // namespace viewer_dialogs_qt_test
}  // namespace qttest

namespace qttest {
namespace viewer_dialogs_qt_test {

// Items made and destroyed while a dialog is shown get and lose their widgets; bounds set through
// the layer move the widget, in the back end's dialog units.
TEST(ViewerDialogsQt, RunTimeItemsAndBoundsFollowTheRecord) {
  UIRegisterDialogTemplate(&gPlugInModule, CommandViewTemplate());
  UIWindow view = UICreateDialogParam(&gPlugInModule, kCommandViewTemplateId, nullptr, Ignore, 0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(ServeUntil([&] { return UIQtWindowWidget(view)->isVisible(); }));
  struct Case {
    int32_t id;
    UIItemKind kind;
    const char* widgetClass;
  };
  const Case cases[] = {{40, UIItemKind::kComboBox, "QComboBox"},
                        {41, UIItemKind::kEdit, "QLineEdit"},
                        {42, UIItemKind::kStatic, "QLabel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(UIAddItem(view, {c.id, c.kind, "text", 10, 150, 60, 12}), 1);
    ASSERT_TRUE(ServeUntil([&] { return UIQtItemWidget(view, c.id) != nullptr; }));
    QWidget* widget = UIQtItemWidget(view, c.id);
    EXPECT_TRUE(widget->inherits(c.widgetClass));
    EXPECT_TRUE(widget->isVisibleTo(UIQtWindowWidget(view)));
    EXPECT_EQ(widget->pos(), UIQtDialogUnitsToPixels(10, 150, 60, 12).topLeft());
    ASSERT_EQ(UIMoveItem(view, c.id, {20, 160, 80, 12}), 1);
    const QPoint moved = UIQtDialogUnitsToPixels(20, 160, 80, 12).topLeft();
    EXPECT_TRUE(ServeUntil([&] { return widget->pos() == moved; }));
    EXPECT_EQ(widget->width(), UIQtDialogUnitsToPixels(20, 160, 80, 12).width());
  }
  // A template item moved through the layer moves its widget too.
  ASSERT_EQ(UIMoveItem(view, kItemViewEdit, {181, 90, 50, 14}), 1);
  QWidget* edit = UIQtItemWidget(view, kItemViewEdit);
  EXPECT_TRUE(ServeUntil(
      [&] { return edit->pos() == UIQtDialogUnitsToPixels(181, 90, 50, 14).topLeft(); }, 5000));
  for (const Case& c : cases) {
    ASSERT_EQ(UIRemoveItem(view, c.id), 1);
    EXPECT_TRUE(ServeUntil([&] { return UIQtItemWidget(view, c.id) == nullptr; })) << c.id;
  }
  // Removed and made again under the same number with another kind: a new widget of that kind.
  ASSERT_EQ(UIRemoveItem(view, kItemFoundText), 1);
  ASSERT_EQ(UIAddItem(view, {kItemFoundText, UIItemKind::kEdit, "", 13, 156, 211, 14}), 1);
  EXPECT_TRUE(ServeUntil([&] {
    QWidget* widget = UIQtItemWidget(view, kItemFoundText);
    return widget != nullptr && widget->inherits("QLineEdit");
  }, 5000));
  UIDestroyWindowFromAnyThread(view);
  UIUnregisterDialogTemplate(&gPlugInModule, kCommandViewTemplateId);
}

}  // namespace viewer_dialogs_qt_test
}  // namespace qttest
