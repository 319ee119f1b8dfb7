// The viewer's dialog manager (its suites over the user-interface layer, headless) and the
// plug-in's wrappers over it, in this process: suites by name and version, items made at run
// time by type name, bounds, notifiers with their item, modal results, the dialog base's
// lifetime and nesting host contexts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/viewer_host.h"
#include "apps/viewer-plugin/adm_dialog_base.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_headless.h"

namespace adm_host_test {

const int gModule = 0;  // its address stands for a plug-in's module
// The same address is passed everywhere, so the template registered under it in SetUp is the one
// that Modal and Create find.
void* const kModule = const_cast<int*>(&gModule);
// Only this template id is registered; 901, used later, is deliberately left unregistered.
constexpr int32_t kTemplate = 900;

// A suite's record, acquired and released at once (the records are the host's for good), so the
// count of suites held stays what the code under test makes it.
template <typename Suite>
const Suite* Peek(const char* name, int32_t version) {
  const void* suite = VHSweetPeaTable()->AcquireSuite(name, version);
  VHSweetPeaTable()->ReleaseSuite(name, version);
  return static_cast<const Suite*>(suite);
}
// Versions must match exactly; the first test shows that a version one above or one below yields
// null.
const AdmDialogSuite* DialogSuite() { return Peek<AdmDialogSuite>("ADM Dialog Suite", 7); }
const AdmItemSuite* ItemSuite() { return Peek<AdmItemSuite>("ADM Item Suite", 6); }
const AdmNotifierSuite* NotifierSuite() { return Peek<AdmNotifierSuite>("ADM Notifier Suite", 2); }

// Each test gets a 200 by 120 template holding OK, Cancel, a static 10, a list 11 and an edit 12,
// with the wrappers pointed at the viewer's tables. TearDown checks that every dialog a test
// opened has gone.
class AdmHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIDialogTemplate t;
    t.id = kTemplate;
    t.caption = "probe";
    t.width = 200;
    t.height = 120;
    t.items = {{kUIIdOk, UIItemKind::kDefaultButton, "OK", 140, 6, 50, 14},
               {kUIIdCancel, UIItemKind::kButton, "Cancel", 140, 24, 50, 14},
               {10, UIItemKind::kStatic, "label", 6, 6, 100, 8},
               {11, UIItemKind::kListBox, "", 6, 20, 100, 60},
               {12, UIItemKind::kEdit, "", 6, 90, 100, 14}};
    UIRegisterDialogTemplate(static_cast<UIModule>(kModule), t);
    // Tests that change the plug-in's tables call this again. SetUp runs before every test, so
    // each test starts connected.
    AdmSetPlugIn(VHSweetPeaTable(), VHExtraTable(), kModule);
    // The baselines are read after AdmSetPlugIn, so whatever it holds already counts as the
    // starting point.
    suitesBefore_ = VHAdmSuitesHeld();
    dialogsBefore_ = VHAdmLiveDialogs();
  }
  void TearDown() override {
    UIUnregisterDialogTemplate(static_cast<UIModule>(kModule), kTemplate);
    EXPECT_EQ(VHAdmLiveDialogs(), dialogsBefore_);
  }
  int32_t suitesBefore_ = 0;
  int32_t dialogsBefore_ = 0;
};

TEST_F(AdmHostTest, SuitesByNameAndVersionAreCountedUntilReleased) {
  const std::pair<const char*, int32_t> offered[] = {
      {"ADM Basic Suite", 7},          {"ADM Dialog Suite", 7},   {"ADM Item Suite", 6},
      {"ADM List Suite", 3},           {"ADM Entry Suite", 5},    {"ADM Image Suite", 2},
      {"ADM Drawer Suite", 4},         {"ADM Notifier Suite", 2}, {"ADM Tracker Suite", 1},
      {"ADM Hierarchy List Suite", 3}, {"ADM List Entry Suite", 4},
      {"ADM Win Host Suite", 4},       {"ADM Host Suite", 6}};
  const VwSweetPeaTable* table = VHSweetPeaTable();
  for (const auto& [name, version] : offered) {
    SCOPED_TRACE(name);
    const int32_t held = VHAdmSuitesHeld();
    // The requests one version above and one below are refused, and the held count stays where it
    // was.
    EXPECT_EQ(table->AcquireSuite(name, version + 1), nullptr);
    EXPECT_EQ(table->AcquireSuite(name, version - 1), nullptr);
    EXPECT_EQ(VHAdmSuitesHeld(), held);
    const auto* suite = static_cast<const AdmEmptySuite*>(table->AcquireSuite(name, version));
    ASSERT_NE(suite, nullptr);
    // Every suite record begins with a size at least that of the empty suite, which is all that
    // can be checked without knowing the suite's layout.
    EXPECT_GE(suite->size, sizeof(AdmEmptySuite));
    EXPECT_EQ(VHAdmSuitesHeld(), held + 1);
    table->ReleaseSuite(name, version + 1);  // not what was acquired: nothing
    EXPECT_EQ(VHAdmSuitesHeld(), held + 1);
    table->ReleaseSuite(name, version);
    // The count stops at the baseline rather than going one below it.
    table->ReleaseSuite(name, version);  // once too often: still not below zero
    EXPECT_EQ(VHAdmSuitesHeld(), held);
  }
  EXPECT_EQ(table->AcquireSuite("ADM Unknown Suite", 1), nullptr);
  // A null name is answered with null like any unknown name.
  EXPECT_EQ(table->AcquireSuite(nullptr, 1), nullptr);
}

// What an initialisation procedure of a modal dialog does, and what it found.
struct Probe {
  // Called after the notification procedure has been installed.
  std::function<void(AdmDialog)> init;
  // Called before the dialog manager's default handling for each notification.
  std::function<void(AdmDialog, AdmNotifier)> notify;
};
// The procedures handed to the suite are lambdas without captures. This global is how they reach
// the probe, and it is set only for the duration of RunProbe.
Probe* gProbe = nullptr;

// Opens the test template modally under a headless script that runs user on the dialog's window,
// and returns the modal result. The scoped script is put back when the function returns.
int32_t RunProbe(Probe& probe, std::function<void(UIWindow)> user) {
  gProbe = &probe;
  UIHeadlessScript script;
  script.dialog = [&](UIWindow w, UIModule, int32_t) { user(w); };
  UIScopedHeadlessScript scoped(std::move(script));
  const int32_t result = DialogSuite()->Modal(
      kModule, "probe", kTemplate, kAdmModal,
      [](AdmDialog dialog) -> AdmErr {
        if (gProbe->notify) {
          DialogSuite()->SetNotifyProc(dialog, [](AdmDialog d, AdmNotifier n) {
            gProbe->notify(d, n);
            // Default handling after the probe's own keeps OK, Cancel and the close box ending the
            // dialog, which the expected results of the notification test rely on.
            DialogSuite()->DefaultNotify(d, n);
          });
        }
        if (gProbe->init) gProbe->init(dialog);
        return 0;
      },
      nullptr, 0);
  gProbe = nullptr;
  return result;
}

TEST_F(AdmHostTest, ItemsMadeAtRunTimeByTypeNameAndDestroyed) {
  struct Case {
    const char* type;
    int32_t id;
    bool made;
    UIItemKind kind;
  };
  const Case cases[] = {
      {kAdmPopupListType, 20, true, UIItemKind::kComboBox},
      {kAdmTextEditType, 21, true, UIItemKind::kEdit},
      {kAdmTextStaticType, 22, true, UIItemKind::kStatic},
      {"ADM Picture Type", 23, false, UIItemKind::kStatic},  // not one the host makes
      {kAdmTextStaticType, 10, false, UIItemKind::kStatic},  // the number is taken
  };
  Probe probe;
  UIWindow window = nullptr;
  probe.init = [&](AdmDialog dialog) {
    window = static_cast<UIWindow>(DialogSuite()->GetWindowRef(dialog));
    const AdmItemSuite* items = ItemSuite();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      // The bounds are offset by the id so each item differs. For id 20 this gives left 10, top
      // 40, right 110, bottom 54.
      const AdmSideRect bounds{10, 20 + c.id, 110, 34 + c.id};
      AdmItem item = items->Create(dialog, c.id, c.type, &bounds, nullptr, nullptr, 0);
      EXPECT_EQ(item != nullptr, c.made);
      if (!c.made) continue;
      EXPECT_EQ(items->GetID(item), c.id);
      EXPECT_EQ(items->GetDialog(item), dialog);
      EXPECT_EQ(UIGetItemKind(window, c.id), c.kind);
      AdmSideRect read{};
      items->GetBounds(item, &read);
      EXPECT_EQ(std::vector<int32_t>({read.left, read.top, read.right, read.bottom}),
                std::vector<int32_t>({10, 20 + c.id, 110, 34 + c.id}));
      const AdmSideRect moved{5, 6, 55, 26};
      items->SetBounds(item, &moved);
      // The suite takes left, top, right and bottom, while the layer reports x, y, width and
      // height: 55 - 5 = 50 wide and 26 - 6 = 20 high.
      const auto rect = UIGetItemRect(window, c.id);
      ASSERT_TRUE(rect.has_value());
      EXPECT_EQ(std::vector<int32_t>({rect->x, rect->y, rect->width, rect->height}),
                std::vector<int32_t>({5, 6, 50, 20}));
      // Only the popup list, which becomes a combo box, has a list.
      EXPECT_EQ(items->GetList(item) != nullptr, c.kind == UIItemKind::kComboBox);
    }
    // A template item replaced by one of the same number in the same bounds.
    AdmItem old = DialogSuite()->GetItem(dialog, 12);
    AdmSideRect bounds{};
    items->GetBounds(old, &bounds);
    // Once item 12 is destroyed its number is free, unlike 10 above, so creating number 12 again
    // succeeds.
    items->Destroy(old);
    EXPECT_FALSE(UIHasItem(window, 12));
    EXPECT_EQ(DialogSuite()->GetItem(dialog, 12), nullptr);
    AdmItem edit = items->Create(dialog, 12, kAdmTextEditType, &bounds, nullptr, nullptr, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(DialogSuite()->GetItem(dialog, 12), edit);
    // Items made at run time are destroyed the same way as template items.
    items->Destroy(DialogSuite()->GetItem(dialog, 22));
    EXPECT_FALSE(UIHasItem(window, 22));
  };
  // A non-null window afterwards shows that the init procedure really ran.
  EXPECT_EQ(RunProbe(probe, [](UIWindow w) { UIPressButton(w, kUIIdCancel); }), kUIIdCancel);
  EXPECT_NE(window, nullptr);
}

TEST_F(AdmHostTest, NotificationsNameTheirItemAndEndModalDialogs) {
  struct Case {
    const char* what;
    std::function<void(UIWindow)> user;
    int32_t result;
    std::vector<std::pair<int32_t, std::string>> heard;  // item number (0: the dialog), type
  };
  const Case cases[] = {
      {"OK", [](UIWindow w) { UIPressButton(w, kUIIdOk); }, kUIIdOk, {{1, kAdmUserChanged}}},
      {"Cancel", [](UIWindow w) { UIPressButton(w, kUIIdCancel); }, kUIIdCancel,
       {{2, kAdmUserChanged}}},
      {"close box", [](UIWindow w) { UIClickClose(w); }, kUIIdCancel, {{0, kAdmCloseHit}}},
      {"typing, then a list pick, then OK",
       [](UIWindow w) {
         // Typing yields an intermediate change and the pick yields a user change. Adding the list
         // entry programmatically yields no notification, as the expected list shows.
         UIUserType(w, 12, "abc");
         UIAddListEntry(w, 11, "x");
         UIUserSelect(w, 11, 0);
         UIPressButton(w, kUIIdOk);
       },
       kUIIdOk,
       {{12, kAdmIntermediateChanged}, {11, kAdmUserChanged}, {1, kAdmUserChanged}}},
      {"a number without an item", [](UIWindow w) {
         // Number 8 has no item in the template, yet the notifier's item reports 8, and pressing
         // it does not end the dialog.
         UIPressButton(w, 8);
         UIPressButton(w, kUIIdOk);
       }, kUIIdOk, {{8, kAdmUserChanged}, {1, kAdmUserChanged}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int32_t, std::string>> heard;
    Probe probe;
    probe.notify = [&](AdmDialog, AdmNotifier n) {
      const AdmNotifierSuite* notifiers = NotifierSuite();
      AdmItem item = notifiers->GetItem(n);
      // Each matching type adds its own pair, so a notifier of two types would show up twice in
      // heard.
      for (const char* type : {kAdmUserChanged, kAdmIntermediateChanged, kAdmCloseHit}) {
        if (notifiers->IsNotifierType(n, type)) {
          // Notifications without an item, such as the close box, are recorded with number 0.
          heard.emplace_back(item != nullptr ? ItemSuite()->GetID(item) : 0, type);
        }
      }
    };
    EXPECT_EQ(RunProbe(probe, c.user), c.result);
    EXPECT_EQ(heard, c.heard);
  }
  // Ending with a result of the dialog's own.
  Probe ending;
  // The init procedure ends the dialog itself with 7, before the script does anything, and Modal
  // returns that value.
  ending.init = [](AdmDialog dialog) { DialogSuite()->EndModal(dialog, 7, 0); };
  EXPECT_EQ(RunProbe(ending, [](UIWindow) {}), 7);
  // No template: nothing shown.
  EXPECT_EQ(DialogSuite()->Modal(kModule, "none", 901, kAdmModal, nullptr, nullptr, 0), -1);
}

// A list's entries and selection as the layer shows them.
TEST_F(AdmHostTest, ListEntriesFollowInsertRemoveAndSelect) {
  Probe probe;
  probe.init = [](AdmDialog dialog) {
    UIWindow w = static_cast<UIWindow>(DialogSuite()->GetWindowRef(dialog));
    const auto* lists = Peek<AdmListSuite>("ADM List Suite", 3);
    const auto* entries = Peek<AdmEntrySuite>("ADM Entry Suite", 5);
    AdmList list = ItemSuite()->GetList(DialogSuite()->GetItem(dialog, 11));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ItemSuite()->GetList(DialogSuite()->GetItem(dialog, 10)), nullptr);
    // An index of -1 appends, giving "a" then "c". Inserting "b" at index 1 then gives a, b, c.
    for (const char* text : {"a", "c"}) entries->SetText(lists->InsertEntry(list, -1), text);
    AdmEntry b = lists->InsertEntry(list, 1);
    entries->SetText(b, "b");
    EXPECT_EQ(UIGetListEntries(w, 11), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(entries->GetUserValue(b), 0);
    EXPECT_EQ(lists->GetActiveEntry(list), nullptr);
    entries->Select(lists->IndexEntry(list, 2), 1);
    EXPECT_EQ(UIGetListSelection(w, 11), 2);
    EXPECT_EQ(entries->GetIndex(lists->GetActiveEntry(list)), 2);
    // Removing index 0 shifts everything down: the selection moves from 2 to 1 and "b" moves from
    // index 1 to index 0.
    lists->RemoveEntry(list, 0);
    EXPECT_EQ(UIGetListEntries(w, 11), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(UIGetListSelection(w, 11), 1);
    EXPECT_EQ(entries->GetIndex(b), 0);
    EXPECT_TRUE(entries->IsSelected(lists->IndexEntry(list, 1)));
    entries->Select(lists->IndexEntry(list, 1), 0);
    // Deselecting the only selected entry leaves the layer with no selection, reported as -1.
    EXPECT_EQ(UIGetListSelection(w, 11), -1);
    EXPECT_EQ(lists->NumberOfEntries(list), 2);
    // Index 2 is past the end of a list of two entries.
    EXPECT_EQ(lists->IndexEntry(list, 2), nullptr);
    // A person's pick is the active entry.
    UIUserSelect(w, 11, 0);
    EXPECT_EQ(lists->GetActiveEntry(list), b);
  };
  RunProbe(probe, [](UIWindow w) { UIPressButton(w, kUIIdCancel); });
}

// ---- The wrappers ----------------------------------------------------------------------------

struct Counts {
  // These counters let each test check that a hook ran exactly the expected number of times,
  // including after the object has been freed.
  int destroyProcedures = 0;
  int notificationsAfterClose = 0;
  int applied = 0;
  int freed = 0;
};

// Item 5 makes the dialog close and free itself while its own Notify is still running. Counting
// notifications after Close shows whether the object survives until that Notify returns.
class ProbeDialog : public AdmDialogBase {
 public:
  ProbeDialog(Counts* counts, bool valid) : counts_(counts), valid_(valid) {}
  ~ProbeDialog() override { ++counts_->freed; }
  bool Validate() override { return valid_; }
  void Apply() override { ++counts_->applied; }
  void Notify(AdmNotifierRef notifier) override {
    const AdmItemRef item = notifier.Item();
    // The base Notify and the count after CloseAndFree still use members. Freeing must therefore
    // wait until Notify returns, and the first case of the freeing test expects this count to be
    // 1.
    if (item && item.Id() == 5) CloseAndFree();  // closes from inside its own notification
    AdmDialogBase::Notify(notifier);
    if (closing_) ++counts_->notificationsAfterClose;
  }
  void Close() override {
    // closing_ is set before the base Close, so notifications delivered while closing are counted.
    closing_ = true;
    AdmDialogBase::Close();
  }
  // Records every placement passed in, in order, for the bounds test to compare.
  void StorePlacement(const AdmRect& bounds) override { stored.push_back(bounds); }

  std::vector<AdmRect> stored;

 protected:
  int32_t InitDialog() override { return 0; }
  void DestroyProcedure() override { ++counts_->destroyProcedures; }

 private:
  Counts* counts_;
  bool valid_;
  bool closing_ = false;
};

// The script accepts the modeless window. Create returning 0 means the dialog was not shown, which
// this function reports as null. The script is removed on return, so later closes run without it.
UIWindow OpenFloating(ProbeDialog* dialog) {
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scoped(std::move(script));
  if (dialog->Create(kModule, "probe", kTemplate, kAdmFloating, 0) == 0) return nullptr;
  return static_cast<UIWindow>(dialog->Dialog().WindowRef());
}

TEST_F(AdmHostTest, AFloatingDialogObjectIsFreedOnceHoweverItCloses) {
  struct Case {
    const char* what;
    std::function<void(ProbeDialog*, UIWindow)> close;
    int notificationsAfterClose;
  };
  const Case cases[] = {
      // Freed only after the notification that closed it has run to its end.
      {"from its own notification", [](ProbeDialog*, UIWindow w) { UIPressButton(w, 5); }, 1},
      {"by its owner", [](ProbeDialog* d, UIWindow) { d->CloseAndFree(); }, 0},
      {"by the dialog manager",
       [](ProbeDialog* d, UIWindow) { DialogSuite()->Destroy(d->Dialog().ref); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t made = AdmDialogBase::Constructed();
    const int32_t gone = AdmDialogBase::Destructed();
    Counts counts;
    auto* dialog = new ProbeDialog(&counts, true);
    UIWindow w = OpenFloating(dialog);
    ASSERT_NE(w, nullptr);
    // A shown floating dialog holds suites until it is gone; after closing, the count must be back
    // at the baseline.
    EXPECT_GT(VHAdmSuitesHeld(), suitesBefore_);
    c.close(dialog, w);
    EXPECT_EQ(counts.freed, 1);
    EXPECT_EQ(counts.destroyProcedures, 1);
    EXPECT_EQ(counts.notificationsAfterClose, c.notificationsAfterClose);
    // After closing, the window no longer carries a template, reported as 0.
    EXPECT_EQ(UIGetDialogTemplateId(w), 0);
    EXPECT_EQ(AdmDialogBase::Constructed() - made, 1);
    EXPECT_EQ(AdmDialogBase::Destructed() - gone, 1);
    EXPECT_EQ(VHAdmSuitesHeld(), suitesBefore_);
  }
  // Not shown (nobody accepts the window): the owner frees it.
  Counts counts;
  auto* refused = new ProbeDialog(&counts, true);
  // With no script accepting the window, Create returns 0. The object then stays with its owner,
  // and CloseAndFree still frees it once.
  EXPECT_EQ(refused->Create(kModule, "probe", kTemplate, kAdmFloating, 0), 0);
  refused->CloseAndFree();
  EXPECT_EQ(counts.freed, 1);
  EXPECT_EQ(VHAdmSuitesHeld(), suitesBefore_);
}

// Moving the dialog or setting its bounds reaches the dialog's notification with the new bounds.
TEST_F(AdmHostTest, MovesAndBoundsChangesAreStored) {
  Counts counts;
  auto* dialog = new ProbeDialog(&counts, true);
  UIWindow w = OpenFloating(dialog);
  ASSERT_NE(w, nullptr);
  // Moving keeps the 200 by 120 size, so the stored placement is 30, 40, 30 + 200 = 230, 40 + 120
  // = 160.
  dialog->Dialog().Move(30, 40);
  AdmRect bounds;
  bounds.Assign(5, 6, 205, 126);
  dialog->Dialog().SetBounds(bounds);
  ASSERT_EQ(dialog->stored.size(), 2u);
  EXPECT_TRUE(dialog->stored[0].Equals(AdmRect{30, 40, 230, 160}));
  EXPECT_TRUE(dialog->stored[1].Equals(bounds));
  EXPECT_TRUE(dialog->Dialog().Bounds().Equals(bounds));
  dialog->CloseAndFree();
  EXPECT_EQ(counts.freed, 1);
}

// OK runs the host suite's call, then validation: an invalid dialog stays open.
TEST_F(AdmHostTest, OkButtonValidatesBeforeItEndsAModalDialog) {
  for (bool valid : {false, true}) {
    SCOPED_TRACE(valid);
    Counts counts;
    // This modal object lives on the stack, unlike the floating ones made with new.
    ProbeDialog dialog(&counts, valid);
    bool stayedOpen = false;
    UIHeadlessScript script;
    script.dialog = [&](UIWindow w, UIModule, int32_t) {
      UIPressButton(w, kUIIdOk);
      // A result of 0 means OK did not end the dialog, so the script presses Cancel to leave.
      stayedOpen = UIIsDialogEnded(w) == 0;
      if (stayedOpen) UIPressButton(w, kUIIdCancel);
    };
    UIScopedHeadlessScript scoped(std::move(script));
    const int32_t result = dialog.Create(kModule, "probe", kTemplate, kAdmModal, 0);
    EXPECT_EQ(result, valid ? kUIIdOk : kUIIdCancel);
    EXPECT_EQ(stayedOpen, !valid);
    EXPECT_EQ(counts.applied, valid ? 1 : 0);
    // The destroy procedure runs exactly once whether OK or Cancel ended the dialog.
    EXPECT_EQ(counts.destroyProcedures, 1);
    EXPECT_EQ(VHAdmLiveDialogs(), dialogsBefore_);
  }
  EXPECT_EQ(VHAdmSuitesHeld(), suitesBefore_);
}

TEST_F(AdmHostTest, HostContextsNestAndRestore) {
  AdmSuiteHolder suites;
  ASSERT_TRUE(suites.Ok());
  // These values are read before any context exists, so the outermost restore can be checked
  // against them.
  void* const module = VHAdmResourceModule();
  void* const window = VHAdmHostWindow();
  int other = 0, floating = 0;
  {
    AdmHostContext outer;
    EXPECT_EQ(VHAdmResourceModule(), kModule);
    EXPECT_EQ(VHAdmHostWindow(), VHMainWindowRef());  // the viewer's front window
    {
      // Contexts given explicit values use them and hand back the enclosing context's values when
      // they end.
      AdmHostContext inner(&other, &floating);
      EXPECT_EQ(VHAdmResourceModule(), &other);
      EXPECT_EQ(VHAdmHostWindow(), &floating);
    }
    EXPECT_EQ(VHAdmResourceModule(), kModule);
    EXPECT_EQ(VHAdmHostWindow(), VHMainWindowRef());
  }
  EXPECT_EQ(VHAdmResourceModule(), module);
  EXPECT_EQ(VHAdmHostWindow(), window);
}

TEST_F(AdmHostTest, WithoutTheSuitesNoDialogIsMade) {
  // Null tables leave the wrappers without suites. The dialog then reports it is not ready, Create
  // returns -1, and no suite is acquired.
  AdmSetPlugIn(nullptr, nullptr, kModule);
  Counts counts;
  ProbeDialog dialog(&counts, true);
  EXPECT_FALSE(dialog.Ready());
  EXPECT_EQ(dialog.Create(kModule, "probe", kTemplate, kAdmModal, 0), -1);
  EXPECT_EQ(VHAdmSuitesHeld(), suitesBefore_);
}

// Item texts from UTF-8: through the viewer's text objects, or converted here without them.
TEST_F(AdmHostTest, ItemTextFromUtf8WithAndWithoutTextObjects) {
  for (bool withExtra : {true, false}) {
    SCOPED_TRACE(withExtra);
    // With the extra table the text goes through the viewer's text objects; without it, the
    // plug-in converts the text itself. Both paths must give the same UTF-16.
    AdmSetPlugIn(VHSweetPeaTable(), withExtra ? VHExtraTable() : nullptr, kModule);
    const int32_t made = VHTextObjectsMade();
    Probe probe;
    std::u16string shown, cleared;
    probe.init = [&](AdmDialog dialog) {
      AdmSuiteHolder suites;
      // The inner braces build the ref's handle from the raw item for the static numbered 10.
      const AdmItemRef item{{DialogSuite()->GetItem(dialog, 10)}};
      AdmItemSetText(item, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
      shown = item.TextW(100);
      // A null text clears the item and makes no text object, so exactly one is made per pass with
      // the extra table.
      AdmItemSetText(item, nullptr);
      cleared = item.TextW(100);
    };
    RunProbe(probe, [](UIWindow w) { UIPressButton(w, kUIIdCancel); });
    EXPECT_EQ(shown, u"Grüße € \U0001F600");
    EXPECT_EQ(cleared, u"");
    EXPECT_EQ(VHTextObjectsMade() - made, withExtra ? 1 : 0);
    // Every text object made must also be destroyed.
    EXPECT_EQ(VHTextObjectsMade(), VHTextObjectsDestroyed());
  }
}

TEST(AdmStyles, WindowKindAndFlagsOfEachStyle) {
  struct Case {
    int32_t style, kind;
    uint32_t flags;
  };
  // Each style maps to a window kind and a flag word. Styles 8 and 9 are not listed, and style 10
  // gives the same results as style 0.
  const Case cases[] = {{0, 3, 0x8A000000u}, {1, 3, 0x08000000u}, {2, 2, 0x5A000000u},
                        {3, 2, 0x5A000000u}, {4, 2, 0xDA000000u}, {5, 2, 0xDA000000u},
                        {6, 3, 0x08000000u}, {7, 2, 0x1A000000u}, {10, 3, 0x8A000000u}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdmDialogBase::WindowKindFromStyle(c.style), c.kind) << c.style;
    EXPECT_EQ(AdmDialogBase::WindowFlagsFromStyle(c.style), c.flags) << c.style;
  }
}

TEST(AdmRects, SidesWidthHeightAndEquality) {
  AdmRect r;
  // Assign takes left, top, right and bottom, so the width is 110 - 10 = 100 and the height is 70
  // - 20 = 50.
  r.Assign(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_TRUE(r.Equals(AdmRect{10, 20, 110, 70}));
  // Equals compares all four sides, so a bottom one unit off makes the rectangles unequal.
  EXPECT_FALSE(r.Equals(AdmRect{10, 20, 110, 71}));
}

}  // namespace adm_host_test
