/*
 * Tests the headless dialog runner. Templates are registered per module key, a C-style procedure
 * receives init, command, close and user messages, and a script plays the user once init is over.
 * The runner gives -1 at once when the template or the script is missing, and also when the script
 * returns with the dialog still open. Item calls on null or stale windows and on unknown ids do
 * nothing. The fixture registers the template under kModuleA before each test; afterwards it
 * unregisters both modules and resets the script, so nothing carries over between tests. A
 * recording back end finally shows which calls the layer forwards to an installed back end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/ui_headless.h"

namespace ui_dialog_test {

constexpr int32_t kTemplateId = 501;
constexpr int32_t kStaticId = 10;
constexpr int32_t kHiddenButtonId = 20;
constexpr int32_t kEditId = 30;
// A private message number above kUIMsgUser; TestProc counts it and answers wParam plus one, so 41
// comes back as 42.
constexpr uint32_t kMsgPing = kUIMsgUser + 7;

// Each test's module key is a distinct address, so templates never leak between tests.
const char kModuleA = 'a';
// kModuleB has no template unless a test registers one.
const char kModuleB = 'b';

// Each item has an id, a kind, a text, four geometry numbers and its initial visibility; the
// hidden button starts invisible.
UIDialogTemplate TestTemplate(const char* caption) {
  UIDialogTemplate dialog;
  dialog.id = kTemplateId;
  dialog.caption = caption;
  dialog.items = {
      {kStaticId, UIItemKind::kStatic, "static", 0, 0, 10, 10, true},
      {kUIIdOk, UIItemKind::kDefaultButton, "OK", 0, 0, 10, 10, true},
      {kHiddenButtonId, UIItemKind::kButton, "Hidden", 0, 0, 10, 10, false},
      {kEditId, UIItemKind::kEdit, "", 0, 0, 10, 10, true},
  };
  return dialog;
}

// What the test procedure saw.
struct ProcLog {
  // Counts init messages, so a test can tell whether init ran at all.
  int initCount = 0;
  intptr_t initParam = 0;
  std::vector<int32_t> commands;
  int pings = 0;
  // When a test sets this, init ends the dialog with 77 before the script can run.
  bool endDuringInit = false;
  // When true, TestProc claims close messages, and the runner then does not turn them into Cancel.
  bool handleClose = false;
};

// Only init carries the ProcLog, in lParam. Storing it as the window's user data lets every later
// message find it.
intptr_t TestProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* log = reinterpret_cast<ProcLog*>(UIGetWindowUserData(window));
  switch (message) {
    case kUIMsgInitDialog:
      log = reinterpret_cast<ProcLog*>(lParam);
      UISetWindowUserData(window, lParam);
      ++log->initCount;
      log->initParam = lParam;
      UISetItemText(window, kStaticId, "set in init");
      if (log->endDuringInit) UIEndDialog(window, 77);
      return 1;
    case kUIMsgCommand:
      // The low 16 bits of wParam hold the item id, and only those are logged.
      log->commands.push_back(static_cast<int32_t>(wParam & 0xFFFF));
      // Only OK and the hidden button end the dialog, each with its own id as the result. Cancel
      // is logged and the dialog stays open.
      if ((wParam & 0xFFFF) == kUIIdOk || (wParam & 0xFFFF) == kHiddenButtonId) {
        UIEndDialog(window, static_cast<intptr_t>(wParam & 0xFFFF));
      }
      return 1;
    case kUIMsgClose:
      // Returning 0 leaves the close unhandled, and the runner turns it into a Cancel command.
      return log->handleClose ? 1 : 0;
    case kMsgPing:
      ++log->pings;
      return static_cast<intptr_t>(wParam + 1);
    default:
      return 0;
  }
}

class UIDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { UIRegisterDialogTemplate(&kModuleA, TestTemplate("Caption A")); }
  // kModuleB is unregistered as well because some tests register a template under it.
  void TearDown() override {
    UIUnregisterDialogTemplate(&kModuleA, kTemplateId);
    UIUnregisterDialogTemplate(&kModuleB, kTemplateId);
    UIResetHeadlessScript();
  }
  // Passes the log as the init parameter, which TestProc stores as user data.
  intptr_t Run(ProcLog* log) {
    return UIDialogBoxParam(&kModuleA, kTemplateId, nullptr, TestProc,
                            reinterpret_cast<intptr_t>(log));
  }
};

TEST_F(UIDialogTest, FailsAtOnceWithoutTemplateOrScript) {
  ProcLog log;
  UIScopedHeadlessScript script({[](UIWindow w, UIModule, int32_t) { UIPressButton(w, 1); }, {}, {}});
  // A script is installed, so both -1 results come from a missing template: id 999 under kModuleA,
  // and kTemplateId under kModuleB.
  EXPECT_EQ(UIDialogBoxParam(&kModuleA, 999, nullptr, TestProc, reinterpret_cast<intptr_t>(&log)),
            -1);
  EXPECT_EQ(UIDialogBoxParam(&kModuleB, kTemplateId, nullptr, TestProc,
                             reinterpret_cast<intptr_t>(&log)),
            -1);
  // Without a script, even a registered template fails, and init never runs.
  UIResetHeadlessScript();
  EXPECT_EQ(Run(&log), -1);
  EXPECT_EQ(log.initCount, 0);
}

TEST_F(UIDialogTest, ScriptSeesInitialisedWindowAndPressesButton) {
  ProcLog log;
  std::string seenStatic, seenCaption;
  int32_t seenTemplate = 0;
  UIModule seenModule = nullptr;
  bool hiddenVisible = true, okVisible = false;
  // The script runs after init, so it sees the static's text set by init and the hidden button
  // still hidden.
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule module, int32_t templateId) {
                                   seenModule = module;
                                   seenTemplate = templateId;
                                   seenCaption = UIGetWindowCaption(w);
                                   seenStatic = UIItemText(w, kStaticId);
                                   hiddenVisible = UIIsItemVisible(w, kHiddenButtonId) != 0;
                                   okVisible = UIIsItemVisible(w, kUIIdOk) != 0;
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  // The result is the id TestProc passed to UIEndDialog.
  EXPECT_EQ(Run(&log), kUIIdOk);
  EXPECT_EQ(log.initCount, 1);
  EXPECT_EQ(log.initParam, reinterpret_cast<intptr_t>(&log));
  EXPECT_EQ(seenModule, &kModuleA);
  EXPECT_EQ(seenTemplate, kTemplateId);
  EXPECT_EQ(seenCaption, "Caption A");
  EXPECT_EQ(seenStatic, "set in init");
  EXPECT_FALSE(hiddenVisible);
  EXPECT_TRUE(okVisible);
  EXPECT_EQ(log.commands, std::vector<int32_t>{kUIIdOk});
}

TEST_F(UIDialogTest, EscapeAndCloseBecomeCancelCommands) {
  ProcLog log;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   UIPressEscape(w);
                                   UIClickClose(w);  // unhandled close: Cancel
                                   log.handleClose = true;
                                   UIClickClose(w);  // handled close: nothing more
                                   // Neither Cancel ended the dialog, because TestProc ends it
                                   // only on OK and the hidden button.
                                   EXPECT_EQ(UIIsDialogEnded(w), 0);
                                   UIPressButton(w, kHiddenButtonId);
                                 },
                                 {},
                                 {}});
  EXPECT_EQ(Run(&log), kHiddenButtonId);
  // Escape and the unhandled close each give one Cancel; the handled close adds nothing.
  EXPECT_EQ(log.commands, (std::vector<int32_t>{kUIIdCancel, kUIIdCancel, kHiddenButtonId}));
}

TEST_F(UIDialogTest, EndingDuringInitSkipsTheScript) {
  ProcLog log;
  log.endDuringInit = true;
  int scriptCalls = 0;
  UIScopedHeadlessScript script({[&](UIWindow, UIModule, int32_t) { ++scriptCalls; }, {}, {}});
  // The value given to UIEndDialog during init becomes the result, and the script is never called.
  EXPECT_EQ(Run(&log), 77);
  EXPECT_EQ(scriptCalls, 0);
}

TEST_F(UIDialogTest, ScriptThatLeavesDialogOpenGivesMinusOne) {
  ProcLog log;
  UIScopedHeadlessScript script({[](UIWindow w, UIModule, int32_t) { UIPressEscape(w); }, {}, {}});
  // Escape becomes a Cancel that TestProc does not end on, so the dialog is still open when the
  // script returns and the result is -1; init still ran once.
  EXPECT_EQ(Run(&log), -1);
  EXPECT_EQ(log.initCount, 1);
}

TEST_F(UIDialogTest, UserMessagesReachTheProcedure) {
  ProcLog log;
  intptr_t answer = 0;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   // The message goes through TestProc before this call returns,
                                   // and TestProc's return value comes back as answer.
                                   answer = UISendMessage(w, kMsgPing, 41, 0);
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  Run(&log);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(log.pings, 1);
}

TEST_F(UIDialogTest, TemplatesArePerModuleAndReplaceable) {
  UIRegisterDialogTemplate(&kModuleB, TestTemplate("Caption B"));
  std::vector<std::string> captions;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   captions.push_back(UIGetWindowCaption(w));
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  ProcLog log;
  Run(&log);
  // kModuleB's own template gives the second caption, "Caption B".
  UIDialogBoxParam(&kModuleB, kTemplateId, nullptr, TestProc, reinterpret_cast<intptr_t>(&log));
  // Registering again under the same module and id replaces the template, so the next run shows
  // "Caption A2".
  UIRegisterDialogTemplate(&kModuleA, TestTemplate("Caption A2"));
  Run(&log);
  EXPECT_EQ(captions, (std::vector<std::string>{"Caption A", "Caption B", "Caption A2"}));
}

TEST_F(UIDialogTest, ItemCallsOnNullWindowsAndMissingItemsDoNothing) {
  // Starts non-empty so the test can see that a failed copy still leaves an empty string.
  char buffer[8] = "xx";
  EXPECT_EQ(UISetItemText(nullptr, kStaticId, "x"), 0);
  EXPECT_EQ(UISetItemTextWide(nullptr, kStaticId, u"x"), 0);
  EXPECT_EQ(UIShowItem(nullptr, kStaticId, 1), 0);
  EXPECT_EQ(UIIsItemVisible(nullptr, kStaticId), 0);
  EXPECT_EQ(UIGetItemText(nullptr, kStaticId, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(UIEndDialog(nullptr, 1), 0);
  EXPECT_EQ(UISendMessage(nullptr, kMsgPing, 0, 0), 0);
  EXPECT_EQ(UIGetWindowUserData(nullptr), 0);

  ProcLog log;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   // 12345 is not an item of the template, so every call on it
                                   // fails.
                                   EXPECT_EQ(UISetItemText(w, 12345, "x"), 0);
                                   EXPECT_EQ(UIHasItem(w, 12345), 0);
                                   EXPECT_EQ(UIGetItemText(w, 12345, buffer, sizeof buffer), -1);
                                   EXPECT_EQ(UIShowItem(w, 12345, 1), 0);
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  Run(&log);
}

TEST_F(UIDialogTest, ItemTextsInBothWidthsAndBoundedCopies) {
  ProcLog log;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   UISetItemText(w, kEditId, "caf\xc3\xa9");
                                   EXPECT_EQ(UIItemTextWide(w, kEditId), u"caf\u00e9");
                                   UISetItemText(w, kEditId, "caf\xe9");  // not UTF-8: Latin-1
                                   EXPECT_EQ(UIItemTextWide(w, kEditId), u"caf\u00e9");
                                   // A surrogate pair read back in narrow form becomes one
                                   // four-byte sequence.
                                   UISetItemTextWide(w, kEditId, u"\U0001F600x");
                                   EXPECT_EQ(UIItemText(w, kEditId), "\xf0\x9f\x98\x80x");

                                   UISetItemText(w, kEditId, "abcdefgh");
                                   char narrow[4];
                                   // Returns the full length, 8, while copying only "abc" and the
                                   // terminating zero into the 4 bytes.
                                   EXPECT_EQ(UIGetItemText(w, kEditId, narrow, 4), 8);
                                   EXPECT_STREQ(narrow, "abc");
                                   char16_t wide[3];
                                   // The same holds for wide text: 3 units hold "ab" and the
                                   // terminator.
                                   EXPECT_EQ(UIGetItemTextWide(w, kEditId, wide, 3), 8);
                                   EXPECT_EQ(std::u16string(wide), u"ab");
                                   // A null text clears the item.
                                   UISetItemText(w, kEditId, nullptr);
                                   EXPECT_EQ(UIItemText(w, kEditId), "");

                                   UIShowItem(w, kHiddenButtonId, 1);
                                   EXPECT_EQ(UIIsItemVisible(w, kHiddenButtonId), 1);
                                   UIShowItem(w, kStaticId, 0);
                                   EXPECT_EQ(UIIsItemVisible(w, kStaticId), 0);
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  Run(&log);
}

TEST_F(UIDialogTest, TextsSetFromOtherThreadsAreSeenAndStaleWindowsIgnored) {
  ProcLog log;
  UIWindow seenWindow = nullptr;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   seenWindow = w;
                                   std::vector<std::thread> workers;
                                   for (int t = 0; t < 4; ++t) {
                                     // Four workers race the script's reads. Each read must be one
                                     // whole text, either init's or one worker's, never a mix of
                                     // the two.
                                     workers.emplace_back([w, t] {
                                       for (int i = 0; i < 500; ++i) {
                                         const std::string text = "worker " + std::to_string(t);
                                         UISetItemText(w, kStaticId + 0, text.c_str());
                                         UIShowItem(w, kHiddenButtonId, i % 2);
                                       }
                                     });
                                   }
                                   for (int i = 0; i < 500; ++i) {
                                     const std::string text = UIItemText(w, kStaticId);
                                     EXPECT_TRUE(text == "set in init" ||
                                                 text.rfind("worker ", 0) == 0)
                                         << text;
                                   }
                                   // Joined before the final set, so no worker can overwrite
                                   // "last".
                                   for (auto& worker : workers) worker.join();
                                   UISetItemText(w, kStaticId, "last");
                                   EXPECT_EQ(UIItemText(w, kStaticId), "last");
                                   UIPressButton(w, kUIIdOk);
                                 },
                                 {},
                                 {}});
  EXPECT_EQ(Run(&log), kUIIdOk);
  // The dialog is gone: a late worker's text goes nowhere.
  EXPECT_EQ(UISetItemText(seenWindow, kStaticId, "late"), 0);
  // -1 even with a null buffer: the window itself is no longer known.
  EXPECT_EQ(UIGetItemText(seenWindow, kStaticId, nullptr, 0), -1);
}

// A back end that records what the layer tells it, as a graphical one would use it.
class RecordingBackend : public UIBackend {
 public:
  // Acting as the modal loop, this back end has to run the init step itself. It then plays the
  // user and returns the result the window recorded.
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    UIInitDialogWindow(window, param);
    UISetBackendData(window, this);
    EXPECT_EQ(UIGetBackendData(window), this);
    // This set and init's set of the static are the two ItemChanged calls the test expects, with
    // the static first.
    UISetItemText(window, kEditId, "typed");
    UIPressButton(window, kUIIdOk);
    return UIDialogResult(window);
  }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return kUIIdYes;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return "/chosen"; }
  void ItemChanged(UIWindow, int32_t itemId) override { changedItems.push_back(itemId); }
  // Counts endings; OK ends the dialog once.
  void DialogEnded(UIWindow) override { ++ended; }

  std::vector<int32_t> changedItems;
  int ended = 0;
};

TEST_F(UIDialogTest, CallsGoToTheInstalledBackend) {
  auto backend = std::make_shared<RecordingBackend>();
  auto previous = UISetBackend(backend);
  ProcLog log;
  const intptr_t result = Run(&log);
  std::string chosen;
  // With the recording back end installed, the message box answer is kUIIdYes and the chooser
  // fills chosen with "/chosen" and returns 1.
  const int messageResult = UIMessageBox(nullptr, "t", "c", 0);
  const int chooseResult = UIChooseFile(UIFileDialog{}, &chosen);
  UISetBackend(nullptr);

  EXPECT_EQ(result, kUIIdOk);
  // Changes arrive in the order they happened: init's static text, then the back end's own edit
  // text.
  EXPECT_EQ(backend->changedItems, (std::vector<int32_t>{kStaticId, kEditId}));
  EXPECT_EQ(backend->ended, 1);
  EXPECT_EQ(messageResult, kUIIdYes);
  EXPECT_EQ(chooseResult, 1);
  EXPECT_EQ(chosen, "/chosen");
  // Back on the headless back end without a script: the dialog fails at once.
  EXPECT_EQ(Run(&log), -1);
}

}  // namespace ui_dialog_test
