#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "tests/apps/gui/gui_harness.h"
#include "tests/support/scopes.h"

namespace guitest {
namespace {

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

}  // namespace
}  // namespace guitest
