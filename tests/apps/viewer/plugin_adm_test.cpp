// The plug-in's dialogs on the viewer's dialog manager: suites held only while a dialog object
// lives, every object freed once, host contexts that nest, the view registered with the viewer
// while open, and what the plug-in does without the dialog manager or without text objects.
#include <dlfcn.h>

#include "apps/viewer-host/host_adm.h"
#include "platform/ui/ui_controls.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace plugin_adm_test {

constexpr int32_t kProperties = 114;
constexpr int32_t kView = 116;

std::string OnePage() {
  return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}});
}

// The module the viewer loaded the plug-in from (its resource reference).
void* PlugInModule() {
  void* module = dlopen(QUORVEX_VIEWER_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);  // NOLOAD took a reference
  return module;
}

// Runs the loaded plug-in's handshake again, so that it takes the viewer's offers as they are now
// (the first plug-in of the process has extension 1).
void Rehandshake() {
  void* module = dlopen(QUORVEX_VIEWER_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  auto entry = reinterpret_cast<VwPlugInMain>(dlsym(module, "PlugInMain"));
  ASSERT_NE(entry, nullptr);
  void* const words[2] = {nullptr, module};
  uint32_t version = 0;
  VwHandshakeProc handshake = nullptr;
  ASSERT_TRUE(entry(0x50001, &version, &handshake, words));
  VwHandshake record{kVwHandshakeVersion, 1, VHCoreTable(), nullptr};
  ASSERT_TRUE(handshake(kVwHandshakeVersion, &record));
  dlclose(module);
}

class AdmPlugInTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    pdf_ = dir_.File("page.pdf");
    testsupport::WriteFile(pdf_, OnePage());
    Open(pdf_);
    VHMenuItemRun("ZNKT:KQVA:New");
  }
  void TearDown() override {
    if (UIGetDialogTemplateId(view_) == kView) UIPressButton(view_, 1026);
    if (offersChanged_) {
      VHResetOffers();
      Rehandshake();
    }
    ViewerTest::TearDown();
  }

  void WithdrawOffer(const char* table) {
    offersChanged_ = true;
    VHOfferTable(table, {});
    Rehandshake();
  }

  // Draws a rectangle; the properties dialog that follows (when one comes) runs act.
  int DragWithDialog(int32_t y, const std::function<void(UIWindow)>& act) {
    int shown = 0;
    UIHeadlessScript script;
    script.dialog = [&](UIWindow w, UIModule, int32_t id) {
      if (id != kProperties) return;
      ++shown;
      act(w);
    };
    UIScopedHeadlessScript scoped(std::move(script));
    Drag(50, y, 150, y + 60);
    return shown;
  }

  UIWindow OpenView() {
    view_ = OpenCommandView();
    return view_;
  }

  int32_t SavedCount() {
    const std::string out = dir_.File("saved" + std::to_string(saves_++) + ".crd");
    RunWithChooser("ZNKT:KQVA:Save", out);
    return static_cast<int32_t>(ReadBack(out).size());
  }

  testsupport::TempDir dir_;
  std::string pdf_;
  UIWindow view_ = nullptr;
  bool offersChanged_ = false;
  int saves_ = 0;
};

void Choose(UIWindow w, const char* keyword) {
  const auto entries = UIGetListEntries(w, 1002);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == keyword) UISetListSelection(w, 1002, static_cast<int32_t>(i));
  }
  UIPressButton(w, 1002);
}

// Open, Edit and close the view many times: the notification is registered once while the view
// is open and never after, the view's window is registered with the viewer while open, every
// dialog record and suite goes, and the Edit's modal dialog gives the view its context back.
TEST_F(AdmPlugInTest, OpenEditCloseCyclesLeaveNothingBehind) {
  ASSERT_EQ(DragWithDialog(50, [](UIWindow d) { UIPressButton(d, kUIIdOk); }), 1);
  void* const module = PlugInModule();
  ASSERT_NE(module, nullptr);
  const int32_t suitesBefore = VHAdmSuitesHeld();
  const int32_t dialogsBefore = VHAdmLiveDialogs();
  void* const resourceBefore = VHAdmResourceModule();
  void* const hostBefore = VHAdmHostWindow();
  const auto closers = CommandViewClosers();
  for (int cycle = 0; cycle < 200; ++cycle) {
    SCOPED_TRACE(cycle);
    UIWindow w = OpenView();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(VHRegistrationCount(kVwNotifyPageChanged), 1);
    ASSERT_EQ(VHRegisteredWindows(), std::vector<void*>{w});
    ASSERT_EQ(VHAdmResourceModule(), module);
    void* const viewHost = VHAdmHostWindow();
    void* modalResource = nullptr;
    void* modalHost = nullptr;
    const char* keyword = cycle % 2 == 0 ? "splitIfTextIsPresent" : "splitOnTextChange";
    {
      UIHeadlessScript script;
      script.dialog = [&](UIWindow d, UIModule, int32_t id) {
        if (id != kProperties) return;
        modalResource = VHAdmResourceModule();
        modalHost = VHAdmHostWindow();
        Choose(d, keyword);
        UIPressButton(d, kUIIdOk);
      };
      UIScopedHeadlessScript scoped(std::move(script));
      UIPressButton(w, 1020);
    }
    ASSERT_EQ(UIGetListEntries(w, 1019), std::vector<std::string>{keyword});
    EXPECT_EQ(modalResource, module);
    EXPECT_EQ(modalHost, static_cast<void*>(w));  // the floating view is the front window
    // The view's context is back once the modal dialog has ended.
    ASSERT_EQ(VHAdmResourceModule(), module);
    ASSERT_EQ(VHAdmHostWindow(), viewHost);
    ASSERT_EQ(VHRegistrationCount(kVwNotifyPageChanged), 1);
    closers[static_cast<size_t>(cycle) % closers.size()](w);
    ASSERT_EQ(UIGetDialogTemplateId(w), 0);
    ASSERT_EQ(VHRegistrationCount(kVwNotifyPageChanged), 0);
    ASSERT_TRUE(VHRegisteredWindows().empty());
    ASSERT_EQ(VHAdmSuitesHeld(), suitesBefore);
    ASSERT_EQ(VHAdmLiveDialogs(), dialogsBefore);
    ASSERT_EQ(VHAdmResourceModule(), resourceBefore);
    ASSERT_EQ(VHAdmHostWindow(), hostBefore);
  }
}

// The view follows the table: New, Open and Close rebuild its list, and buttons pressed on the
// emptied list do nothing (no stale index reaches the table).
TEST_F(AdmPlugInTest, TheViewFollowsNewOpenAndClose) {
  for (int32_t i = 0; i < 3; ++i) {
    DragWithDialog(50 + 100 * i, [](UIWindow d) {
      Choose(d, "splitOnTextChange");
      UIPressButton(d, kUIIdOk);
    });
  }
  const std::string saved = dir_.File("three.crd");
  RunWithChooser("ZNKT:KQVA:Save", saved);
  UIWindow w = OpenView();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(UIGetListEntries(w, 1019).size(), 3u);
  VHMenuItemRun("ZNKT:KQVA:Close");
  EXPECT_TRUE(UIGetListEntries(w, 1019).empty());
  for (int32_t item : {1020, 1021, 3, 4}) UIPressButton(w, item);
  EXPECT_TRUE(AlertTexts().empty());
  RunWithChooser("ZNKT:KQVA:Open", saved);
  EXPECT_EQ(UIGetListEntries(w, 1019),
            (std::vector<std::string>(3, "splitOnTextChange")));
  VHMenuItemRun("ZNKT:KQVA:New");
  EXPECT_TRUE(UIGetListEntries(w, 1019).empty());
  UIPressButton(w, 1021);
  DragWithDialog(50, [](UIWindow d) { UIPressButton(d, kUIIdOk); });
  EXPECT_EQ(UIGetListEntries(w, 1019), std::vector<std::string>{"noop"});
  EXPECT_EQ(SavedCount(), 1);
  EXPECT_TRUE(AlertTexts().empty());
}

// Without the dialog manager the plug-in still works, but no command opens a dialog.
TEST_F(AdmPlugInTest, WithoutTheDialogManagerNoDialogIsMade) {
  WithdrawOffer("AcroViewSweetPea");
  EXPECT_EQ(DragWithDialog(50, [](UIWindow d) { UIPressButton(d, kUIIdOk); }), 0);
  EXPECT_EQ(SavedCount(), 1);
  EXPECT_EQ(OpenView(), nullptr);
  EXPECT_FALSE(VHButtonMarked("ZNKT:KQVA:CommandOrder"));
  EXPECT_EQ(VHAdmLiveDialogs(), 0);
  EXPECT_EQ(VHAdmSuitesHeld(), 0);
  EXPECT_TRUE(AlertTexts().empty());
}

// Item texts are the same with and without the viewer's text objects; only with them are text
// objects made (and each destroyed again).
TEST_F(AdmPlugInTest, ItemTextsWithAndWithoutTextObjects) {
  struct Case {
    bool withExtra;
    int32_t y;
  };
  for (const Case c : {Case{true, 50}, Case{false, 250}}) {
    SCOPED_TRACE(c.withExtra);
    if (!c.withExtra) WithdrawOffer("ASExtra");
    const int32_t made = VHTextObjectsMade();
    std::string rotation, help;
    ASSERT_EQ(DragWithDialog(c.y, [&](UIWindow d) {
      Choose(d, "splitIfTextIsPresent");
      rotation = UIItemText(d, 1016);
      help = UIItemText(d, 1010);
      UIPressButton(d, kUIIdCancel);
    }), 1);
    EXPECT_EQ(rotation, "Page is not rotated");
    EXPECT_FALSE(help.empty());
    EXPECT_EQ(VHTextObjectsMade() > made, c.withExtra);
    EXPECT_EQ(VHTextObjectsMade(), VHTextObjectsDestroyed());
  }
}

}  // namespace plugin_adm_test
}  // namespace viewertest
