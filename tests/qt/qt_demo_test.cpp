// The automation demo on the graphical back end: its form before and after "Run...", with the
// built server registered; screenshots kept under screenshots/.
#include <gtest/gtest.h>

#include "apps/demo/demo_form.h"
#include "platform/com/com_client.h"
#include "tests/qt/qt_harness.h"

namespace qttest {
namespace qt_demo_test {

TEST(QtDemo, RunShowsTheServersVersionInTheForm) {
  std::string error;
  ASSERT_EQ(ComRegisterServerFile(QUORVEX_COM_SERVER, false, &error), S_OK) << error;
  ShownHooks hooks;
  std::string before = "unset", after;
  hooks.On(kDemoFormTemplate, [&](UIWindow w, QWidget* top) {
    EXPECT_EQ(top->windowTitle().toStdString(), "Automation Controller Demo");
    CheckLayout(w, top, "quorvexdemo-before-run");
    before = UIItemText(w, kDemoEdit);
    Click(w, kDemoInsertButton);
    after = UIItemText(w, kDemoEdit);
    CheckLayout(w, top, "quorvexdemo-after-run");
    UIPressEscape(w);
  });
  EXPECT_EQ(DemoRun(), 0);
  EXPECT_EQ(before, "");
  EXPECT_FALSE(after.empty());
  EXPECT_NE(after.find(" ["), std::string::npos) << after;
  EXPECT_EQ(ComRegisterServerFile(QUORVEX_COM_SERVER, true, &error), S_OK) << error;
}

}  // namespace qt_demo_test
}  // namespace qttest
