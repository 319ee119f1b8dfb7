/*
 * Tests headless top-level windows. A window is created only when a UIHeadlessScript's topLevel
 * hook accepts it. Menu choices, accelerators, keys and paint reach the class procedure, which
 * records them in gSeen, once ServeMessages runs a program-style loop. The file also covers window
 * positions, the cascade offsets and the folder chooser, which gives nothing without a script and
 * strips a trailing separator from the scripted answer.
 */
#include "platform/ui/ui_toplevel.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui_checks.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_positions.h"

namespace ui_toplevel_test {

// Global because the class procedure is a plain function pointer; it is cleared just before the
// sequence under test, so messages from window creation are not compared.
std::vector<std::pair<uint32_t, uintptr_t>> gSeen;

intptr_t RecordingProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  gSeen.emplace_back(message, wParam);
  // The text drawn here is what UIGetPaintedText reads back once the posted paint has been served.
  if (message == kUIMsgPaint) UIDrawText(window, "Painted");
  return 0;
}

UIWindowClass SampleClass() {
  UIWindowClass windowClass;
  windowClass.className = "SAMPLE";
  windowClass.title = "Sample";
  // File holds Exit as command 7. Help holds About as command 9, followed by a separator with id
  // 0. The accelerator maps '?' with its flag set to command 9.
  windowClass.menu = {{"&File", {{7, "E&xit"}}}, {"&Help", {{9, "&About"}, {0, ""}}}};
  windowClass.accelerators = {{'?', true, 9}};
  windowClass.proc = &RecordingProc;
  return windowClass;
}

// Takes every waiting message as a program's loop does.
void ServeMessages() {
  UIMessage message;
  while (UIPeekMessage(&message) != 0) {
    // Accelerators are tried first, and only a message they do not take is dispatched, so Alt+?
    // reaches the procedure as command 9 and not as a key.
    if (UITranslateAccelerator(message) == 0) UIDispatchMessage(message);
  }
}

TEST(UITopLevelTest, HeadlessWindowExistsOnlyWhenTheScriptAcceptsIt) {
  // With no script in scope, creation fails outright.
  EXPECT_EQ(UICreateTopLevelWindow(nullptr, SampleClass()), nullptr);
  UIHeadlessScript script;
  std::string seenClass;
  script.topLevel = [&](UIWindow, const std::string& className) {
    seenClass = className;
    return false;
  };
  UIScopedHeadlessScript scope(script);
  EXPECT_EQ(UICreateTopLevelWindow(nullptr, SampleClass()), nullptr);
  EXPECT_EQ(seenClass, "SAMPLE");
}

TEST(UITopLevelTest, MenuCommandsAcceleratorsAndPaint) {
  UIHeadlessScript script;
  script.topLevel = [](UIWindow, const std::string&) { return true; };
  UIScopedHeadlessScript scope(script);
  UIWindow window = UICreateTopLevelWindow(nullptr, SampleClass());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(UIGetWindowCaption(window), "Sample");
  const auto menu = UIGetWindowMenu(window);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[1].items[0].caption, "&About");

  gSeen.clear();
  EXPECT_EQ(UIChooseMenuItem(window, 7), 1);
  EXPECT_EQ(UIChooseMenuItem(window, 8), 0);  // no such item
  EXPECT_EQ(UIChooseMenuItem(window, 0), 0);  // a separator is no command
  EXPECT_EQ(UIPressKey(window, '?', true), 1);
  EXPECT_EQ(UIPressKey(window, '?', false), 1);  // without Alt: an ordinary key
  EXPECT_EQ(UIPostMessage(window, kUIMsgPaint, 0, 0), 1);
  ServeMessages();
  // The order follows the calls. The accelerator's command has 1 in the high 16 bits and 9 in the
  // low 16, so its value is 65536 + 9 = 65545, while the menu choice 7 has 0 in the high word.
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {kUIMsgCommand, 7},
      {kUIMsgCommand, (uintptr_t{1} << 16) | 9},
      {kUIMsgKeyChar, '?'},
      {kUIMsgPaint, 0},
  };
  EXPECT_EQ(gSeen, expected);
  EXPECT_EQ(UIGetPaintedText(window), "Painted");

  // Null output pointers give 0 and report nothing.
  EXPECT_EQ(UIGetWindowPosition(window, nullptr, nullptr), 0);
  EXPECT_EQ(UISetWindowPosition(window, 55, 70), 1);
  int32_t x = 0, y = 0;
  EXPECT_EQ(UIGetWindowPosition(window, &x, &y), 1);
  EXPECT_EQ(x, 55);
  EXPECT_EQ(y, 70);
  // Once the window is destroyed, the class-name and menu queries return empty values.
  UIDestroyWindowFromAnyThread(window);
  EXPECT_EQ(UIGetWindowClassName(window), "");
  EXPECT_TRUE(UIGetWindowMenu(window).empty());
}

TEST(UITopLevelTest, CascadeWrapsOnScreen) {
  struct Case {
    int32_t n, x, y;
  };
  // Pins four cascade slots: slot 1 gives (55, 70), slot 10 gives (25, 150), slot 11 gives (55,
  // 190) and slot 7 gives (235, 30).
  for (const Case c : {Case{1, 55, 70}, Case{10, 25, 150}, Case{11, 55, 190}, Case{7, 235, 30}}) {
    EXPECT_EQ(UICascadeX(c.n), c.x) << c.n;
    EXPECT_EQ(UICascadeY(c.n), c.y) << c.n;
  }
}

TEST(UIFolderTest, ChooserGivesTheFolderWithoutTrailingSeparatorOrNothing) {
  UIFolderDialog request;
  request.title = "Select a folder";
  request.initialFolder = "/start";
  std::string folder = "unchanged";
  EXPECT_EQ(UIChooseFolder(request, &folder), 0);  // no script: cancelled
  EXPECT_EQ(folder, "unchanged");
  UIHeadlessScript script;
  std::string seenTitle, seenStart;
  script.chooseFolder = [&](const UIFolderDialog& r) -> std::optional<std::string> {
    seenTitle = r.title;
    seenStart = r.initialFolder;
    return std::string("/chosen/place/");
  };
  UIScopedHeadlessScript scope(script);
  EXPECT_EQ(UIChooseFolder(request, &folder), 1);
  // The script answered "/chosen/place/"; the trailing separator is dropped before the folder is
  // stored.
  EXPECT_EQ(folder, "/chosen/place");
  EXPECT_EQ(seenTitle, "Select a folder");
  EXPECT_EQ(seenStart, "/start");
}

}  // namespace ui_toplevel_test
