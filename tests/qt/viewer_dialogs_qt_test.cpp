// The viewer plug-in's two dialogs on the graphical back end: every template item present,
// inside its dialog and not clipped, with screenshots in the build tree.
#include <gtest/gtest.h>

#include "apps/viewer-plugin/dialog_templates.h"
#include "tests/qt/qt_harness.h"

namespace qttest {
namespace {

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

}  // namespace
}  // namespace qttest
