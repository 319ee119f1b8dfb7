#include <gtest/gtest.h>

#include "apps/gui/gui_ids.h"
#include "platform/sys/clock.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_modal.h"
#include "tests/apps/gui/gui_harness.h"
#include "tests/support/scopes.h"

namespace guitest {
namespace gui_app_test {

TEST(GuiStatusLogPath, TheExtensionIsCutInsideTheFileNameOnly) {
  const std::string state = PlatformStateFolder();
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/.local/bin/quorvexgui", "quorvexgui.txt"},
      {"/opt/a.b/prog.exe", "prog.txt"},
      {"C:\\dir.x\\Split.EXE", "Split.txt"},
      {"quorvexgui", "quorvexgui.txt"},
      {"/x/.hidden", "quorvexgui.txt"},
  };
  for (const auto& [program, name] : cases) {
    EXPECT_EQ(GuiStatusLogPath(program), state + "/" + name) << program;
  }
}

using GuiAppTest = GuiHarness;

TEST_F(GuiAppTest, TheLogsFirstRecordUsesTheLocalTimeWhateverTheLocale) {
  testsupport::EnvScope tz("TZ", "UTC");
  testsupport::EnvScope locale("LC_ALL", "de_DE.UTF-8");
  setlocale(LC_ALL, "");
  PlatformSetClock([] { return time_t{1709283845}; });  // 2024-03-01 09:04:05 UTC
  RunProgram([](UIWindow w) { UIPressEscape(w); });
  PlatformSetClock({});
  setlocale(LC_ALL, "C");
  CloseStatusLog();
  EXPECT_EQ(testsupport::ReadFile(GuiStatusLogPath("quorvexgui")),
            "VORN Quorvex status log\r\n3/1/2024 09:04:05\r\n");
}

TEST_F(GuiAppTest, LoggingOffAtStartOpensNoLog) {
  Store("Logging", "0");
  RunProgram([](UIWindow w) { UIPressEscape(w); });
  EXPECT_FALSE(testsupport::FileExists(GuiStatusLogPath("quorvexgui")));
}

TEST_F(GuiAppTest, SilentModeFromTheProfileIsSetAtStart) {
  Store("SilentMode", "1");
  RunProgram([](UIWindow w) {
    EXPECT_EQ(gSilentMode.load(), 1);
    UIPressEscape(w);
  });
}

// SIGINT or SIGTERM while the Options dialog is up over the main dialog: both close at once as
// their close boxes close them (the profile keeps nothing, Options changes nothing), and with no
// split stopped the run ends with 0.
TEST_F(GuiAppTest, AnEndSignalClosesEveryDialogAsItsCloseBoxDoes) {
  int options = 0;
  On(kOptionsTemplate, [&](UIWindow w) {
    ++options;
    UIUserClick(w, kOptionsItemSilent);
    GuiAskForTheEnd();  // what the signal thread does
    EXPECT_EQ(UIIsDialogEnded(w), 1);
  });
  const int status = RunProgram([](UIWindow w) {
    UIPressButton(w, kMainItemOptions);
    EXPECT_EQ(UIIsDialogEnded(w), 1);
    EXPECT_EQ(gSilentMode.load(), 0);
  });
  UIAllowModalRuns();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(options, 1);
  EXPECT_EQ(Profile("SplitMethod"), "<missing>");
}

}  // namespace gui_app_test
}  // namespace guitest
