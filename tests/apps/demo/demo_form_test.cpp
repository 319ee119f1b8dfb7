// The demo's form played headless: without the server registered the button says so; with it,
// the button and Enter each show the server's version, and the server is unloaded after.
#include <gtest/gtest.h>

#include "apps/demo/demo_form.h"
#include "engine/version/module_version.h"
#include "platform/com/com_client.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace demo_form_test {

// One message box as shown: its text and caption.
struct Box {
  std::string text;
  std::string caption;
};

class DemoForm : public ::testing::Test {
 protected:
  // Runs the form, playing the user with act; the message boxes shown.
  std::vector<Box> Run(const std::function<void(UIWindow)>& act) {
    // Filled by the message box callback while DemoRun is running.
    std::vector<Box> boxes;
    UIHeadlessScript script;
    // Each opening checks the form's template, caption and empty edit before act plays the user,
    // then Escape closes the form so DemoRun returns.
    script.dialog = [&](UIWindow window, UIModule, int32_t templateId) {
      EXPECT_EQ(templateId, kDemoFormTemplate);
      EXPECT_EQ(UIGetWindowCaption(window), "Automation Controller Demo");
      EXPECT_EQ(UIItemText(window, kDemoEdit), "");
      act(window);
      UIPressEscape(window);
    };
    script.messageBox = [&](UIWindow, const std::string& text, const std::string& caption,
                            uint32_t) {
      boxes.push_back({text, caption});
      return int{kUIIdOk};
    };
    // The script is installed only while the form runs.
    UIScopedHeadlessScript scoped(script);
    // DemoRun returns 0 even when the server could not be started.
    EXPECT_EQ(DemoRun(), 0);
    return boxes;
  }

  testsupport::TempDir temp_;
  // Declared after temp_, so temp_ already exists when this member is built from one of its files.
  testsupport::EnvScope home_{"QUORVEX_HOME", temp_.File("home")};
};

TEST_F(DemoForm, WithoutTheServerTheButtonSaysItCouldNotStart) {
  std::string edit = "unset";
  const std::vector<Box> boxes = Run([&](UIWindow form) {
    UIPressButton(form, kDemoInsertButton);
    edit = UIItemText(form, kDemoEdit);
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not start VORNQuorvex.");
  EXPECT_EQ(boxes[0].caption, "quorvexdemo");
  // The edit stays empty when the server could not start.
  EXPECT_EQ(edit, "");
}

TEST_F(DemoForm, RunAndEnterShowTheServersVersionEachTime) {
  std::string error;
  // Registered here so that the form can start the server; any error text is printed if this
  // fails.
  ASSERT_EQ(ComRegisterServerFile(QUORVEX_COM_SERVER, false, &error), S_OK) << error;
  std::string expected = std::to_string(QUORVEX_VERSION_MAJOR + 0) + "." +
                         std::to_string(QUORVEX_VERSION_MINOR + 0);
  if (QUORVEX_VERSION_PATCH + 0 != 0) expected += "." + std::to_string(QUORVEX_VERSION_PATCH + 0);
  expected += " [" + std::to_string(QUORVEX_VERSION_TWEAK + 0) + "]";
  std::vector<std::string> shown;
  const std::vector<Box> boxes = Run([&](UIWindow form) {
    for (int round = 0; round < 2; ++round) {
      UIPressButton(form, kDemoInsertButton);  // the button
      shown.push_back(UIItemText(form, kDemoEdit));
      EXPECT_EQ(ComLoadedLibraryCount(), 0) << "the click ends by freeing unused libraries";
      // The edit is cleared so the Enter step must fill it again.
      UISetItemText(form, kDemoEdit, "");
      UIPressButton(form, kUIIdOk);  // Enter: the default button's command
      shown.push_back(UIItemText(form, kDemoEdit));
    }
  });
  EXPECT_TRUE(boxes.empty());
  // Both rounds, by button and by Enter, show the same version, four entries in all.
  EXPECT_EQ(shown, std::vector<std::string>(4, expected));
}

// Item 2 is the default button, which is why pressing OK (Enter) in the form runs it.
TEST(DemoFormTemplate, HoldsTheFormsItems) {
  const UIDialogTemplate form = DemoFormTemplate();
  EXPECT_EQ(form.caption, "Automation Controller Demo");
  ASSERT_EQ(form.items.size(), 4u);
  EXPECT_EQ(form.items[1].text, "VORN Quorvex Version:");
  EXPECT_EQ(form.items[2].text, "Run...");
  EXPECT_EQ(form.items[2].kind, UIItemKind::kDefaultButton);
  EXPECT_EQ(form.items[3].kind, UIItemKind::kEdit);
}

}  // namespace demo_form_test
