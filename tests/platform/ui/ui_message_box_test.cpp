// Message boxes and file choosers of the headless back end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/ui_headless.h"

namespace ui_message_box_test {

// With the script reset no hook answers, so the box reports 0 rather than any button id.
TEST(UIMessageBoxTest, WithoutScriptReturnsZero) {
  UIResetHeadlessScript();
  EXPECT_EQ(UIMessageBox(nullptr, "text", "caption", kUIMbOk), 0);
}

TEST(UIMessageBoxTest, ScriptSeesTheBoxAndAnswers) {
  std::string text, caption;
  uint32_t flags = 0;
  UIWindow owner = nullptr;
  // Only the second member of the script, the message-box hook, is set; it records what the box
  // was asked to show and answers No whatever the flags.
  UIScopedHeadlessScript script({{},
                                 [&](UIWindow o, const std::string& t, const std::string& c,
                                     uint32_t f) {
                                   owner = o, text = t, caption = c, flags = f;
                                   return kUIIdNo;
                                 },
                                 {}});
  // A made-up owner value: the test only checks that the same pointer value reaches the hook.
  auto fakeOwner = reinterpret_cast<UIWindow>(0x1234);
  EXPECT_EQ(UIMessageBox(fakeOwner, "Save?", "Question", kUIMbYesNo | kUIMbIconQuestion),
            kUIIdNo);
  EXPECT_EQ(owner, fakeOwner);
  EXPECT_EQ(text, "Save?");
  EXPECT_EQ(caption, "Question");
  EXPECT_EQ(flags, kUIMbYesNo | kUIMbIconQuestion);
  // Null text and caption reach the hook as empty strings, and the hook's answer still comes back
  // as it is.
  EXPECT_EQ(UIMessageBox(nullptr, nullptr, nullptr, 0), kUIIdNo);
  EXPECT_EQ(text, "");
}

TEST(UIChooseFileTest, WithoutScriptCancels) {
  UIResetHeadlessScript();
  std::string path = "unchanged";
  // With no chooser hook the call returns 0 and leaves the output string as it was.
  EXPECT_EQ(UIChooseFile(UIFileDialog{}, &path), 0);
  EXPECT_EQ(path, "unchanged");
}

TEST(UIChooseFileTest, ScriptGetsTheRequestAndItsAnswerIsChecked) {
  UIFileDialog seen;
  std::optional<std::string> answer;
  UIScopedHeadlessScript script({{}, {}, [&](const UIFileDialog& request) {
                                   seen = request;
                                   return answer;
                                 }});
  UIFileDialog request;
  request.save = true;
  request.title = "Save as";
  request.filters = {{"Text (*.txt)", "*.txt"}};
  request.defaultExtension = "txt";
  request.initialName = "x.txt";
  request.overwritePrompt = true;
  // The limit the chosen path is checked against: the 8-character path below passes, the
  // 15-character one does not.
  request.maxChars = 10;

  std::string path;
  // An absent answer is a cancel (0), yet the hook has still seen every field of the request.
  answer = std::nullopt;
  EXPECT_EQ(UIChooseFile(request, &path), 0);
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.title, "Save as");
  EXPECT_EQ(seen.filters, request.filters);
  EXPECT_EQ(seen.initialName, "x.txt");
  EXPECT_TRUE(seen.overwritePrompt);

  answer = "/t/a.txt";  // 8 characters: fits
  EXPECT_EQ(UIChooseFile(request, &path), 1);
  EXPECT_EQ(path, "/t/a.txt");
  answer = "/t/abcdefgh.txt";  // does not fit the name buffer: a failure, not a cut path
  EXPECT_EQ(UIChooseFile(request, &path), 0);
  EXPECT_EQ(path, "/t/a.txt");
  // An empty path is refused as well.
  answer = "";
  EXPECT_EQ(UIChooseFile(request, &path), 0);
}

TEST(UIHeadlessScriptTest, SettingAndResettingWhileOthersCallIsSafe) {
  std::atomic<bool> stop{false};
  std::thread caller([&] {
    while (!stop.load()) {
      const int result = UIMessageBox(nullptr, "x", "y", 0);
      // Each call may land before or after the script is set, so either 0 or the hook's Ok is
      // right; any other result fails the test.
      EXPECT_TRUE(result == 0 || result == kUIIdOk) << result;
    }
  });
  // 2000 rounds of setting and clearing the script give the caller thread many chances to overlap
  // with each change.
  for (int i = 0; i < 2000; ++i) {
    UISetHeadlessScript({{}, [](UIWindow, const std::string&, const std::string&, uint32_t) {
                           return int{kUIIdOk};
                         },
                         {}});
    UIResetHeadlessScript();
  }
  stop.store(true);
  caller.join();
}

}  // namespace ui_message_box_test

namespace ui_message_box_test {

TEST(UIBeepTest, HeadlessScriptRecordsTheToneAndNoScriptIgnoresIt) {
  UIResetHeadlessScript();
  // Without a script the tone is dropped and the call just returns.
  UIBeep(400, 600);  // nothing to hear headless, nothing to fail
  std::vector<std::pair<uint32_t, uint32_t>> tones;
  UIHeadlessScript s;
  s.beep = [&](uint32_t hz, uint32_t ms) { tones.emplace_back(hz, ms); };
  // Only the beep hook is filled in; the recorded pair shows that 400 and 600 pass through
  // unchanged.
  UIScopedHeadlessScript script(std::move(s));
  UIBeep(400, 600);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0], std::make_pair(400u, 600u));
}

}  // namespace ui_message_box_test
