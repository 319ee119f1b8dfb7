// Items added to and removed from a live dialog, and list entries inserted, removed and renamed:
// what the record holds, what the back end is told, and the selection following its entry.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui_headless.h"

namespace ui_runtime_items_test {

// Checks items added to and removed from a running modal dialog, and list entries changed in
// place, through a back end that records what it is told. RunWith registers a three-item template
// (button 1, list box 5, edit 6) under the address of kModule, installs a HookBackend, runs the
// dialog and then restores the previous back end and unregisters the template.
// HookBackend::RunModalDialog initialises the window and then runs the test's body on it, so every
// call in the body acts on a live record holding the template's items. The body copies what it
// sees into locals captured by reference, which the test checks after the dialog has returned.
// Each ItemAdded and ItemRemoved id is kept in call order, so the test can compare what the back
// end heard with what the record holds.
const char kModule = 'r';
constexpr int32_t kTemplateId = 610;

// Dialog procedure that handles nothing: it returns 1 only for kUIMsgInitDialog and 0 for every
// other message, so the body's calls alone shape the dialog.
intptr_t Quiet(UIWindow, uint32_t message, uintptr_t, intptr_t) {
  return message == kUIMsgInitDialog ? 1 : 0;
}

// Records the back-end hooks while a modal dialog runs the test's body.
class HookBackend : public UIBackend {
 public:
  explicit HookBackend(std::function<void(UIWindow)> body) : body_(std::move(body)) {}
  // The window is initialised before the body runs, so the template's items already exist when the
  // body adds, removes or edits them. The fixed 0 return means no body has to end the dialog.
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    UIInitDialogWindow(window, param);
    body_(window);
    return 0;
  }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void ItemAdded(UIWindow, int32_t itemId) override { added.push_back(itemId); }
  void ItemRemoved(UIWindow, int32_t itemId) override { removed.push_back(itemId); }

  // Public, and filled in call order; the test reads them after RunWith returns, which works
  // because the caller still holds the shared pointer.
  std::vector<int32_t> added, removed;

 private:
  std::function<void(UIWindow)> body_;
};

void RunWith(const std::shared_ptr<HookBackend>& backend) {
  UIDialogTemplate t;
  t.id = kTemplateId;
  t.width = 100;
  t.height = 60;
  // Ids 1, 5 and 6: the list tests use list box 5, and the first test removes edit 6.
  t.items = {{1, UIItemKind::kButton, "OK", 50, 40, 40, 14},
             {5, UIItemKind::kListBox, "", 4, 4, 40, 40},
             {6, UIItemKind::kEdit, "", 4, 44, 40, 12}};
  UIRegisterDialogTemplate(&kModule, t);
  // UISetBackend hands back the back end it replaced; putting it back afterwards keeps HookBackend
  // out of later tests.
  auto previous = UISetBackend(backend);
  UIDialogBoxParam(&kModule, kTemplateId, nullptr, Quiet, 0);
  UISetBackend(previous);
  // The second test calls RunWith once per case with the same template id, so each run unregisters
  // what it registered.
  UIUnregisterDialogTemplate(&kModule, kTemplateId);
}

TEST(UIRuntimeItems, AddedAndRemovedItemsAreInTheRecordAndToldToTheBackEnd) {
  // Zero-initialised by r{}, so any field the body never set shows up as a failed check.
  struct Result {
    int added, duplicate, zero, unnamed, removed, missing;
    std::vector<int32_t> ids;
    UIItemKind kind;
    std::optional<UIRect> rect;
    std::string text;
    int32_t focusAfterRemove;
  } r{};
  auto backend = std::make_shared<HookBackend>([&](UIWindow w) {
    UIItemTemplate combo{20, UIItemKind::kComboBox, "start", 10, 12, 80, 100};
    r.added = UIAddItem(w, combo);
    // Id 6 already exists from the template; the test expects this add, the id 0 add and the id -1
    // add to be refused with 0.
    r.duplicate = UIAddItem(w, {6, UIItemKind::kStatic, "", 0, 0, 1, 1});
    r.zero = UIAddItem(w, {0, UIItemKind::kStatic, "", 0, 0, 1, 1});
    r.unnamed = UIAddItem(w, {-1, UIItemKind::kStatic, "", 0, 0, 1, 1});
    r.kind = UIGetItemKind(w, 20);
    r.rect = UIGetItemRect(w, 20);
    r.text = UIItemText(w, 20);
    // The edit is focused before it is removed, so the next two lines show that removing the
    // focused item leaves the focus at 0.
    UISetFocusItem(w, 6);
    r.removed = UIRemoveItem(w, 6);
    r.focusAfterRemove = UIGetFocusItem(w);
    // A second removal of the same id finds nothing and returns 0.
    r.missing = UIRemoveItem(w, 6);
    r.ids = UIGetItemIds(w);
    // Gone items take nothing.
    EXPECT_EQ(UISetItemText(w, 6, "x"), 0);
    EXPECT_EQ(UIEnableItem(w, 6, 0), 0);
  });
  RunWith(backend);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.duplicate, 0);
  EXPECT_EQ(r.zero, 0);
  EXPECT_EQ(r.unnamed, 0);
  EXPECT_EQ(r.kind, UIItemKind::kComboBox);
  ASSERT_TRUE(r.rect.has_value());
  EXPECT_EQ(std::vector<int32_t>({r.rect->x, r.rect->y, r.rect->width, r.rect->height}),
            std::vector<int32_t>({10, 12, 80, 100}));
  EXPECT_EQ(r.text, "start");
  EXPECT_EQ(r.removed, 1);
  EXPECT_EQ(r.focusAfterRemove, 0);
  EXPECT_EQ(r.missing, 0);
  // Item 6 is gone, combo 20 follows the template items, and none of the three refused adds left
  // an id behind.
  EXPECT_EQ(r.ids, (std::vector<int32_t>{1, 5, 20}));
  // The back end hears only of the one accepted add and the one real removal; refused adds and the
  // failed second removal are not reported.
  EXPECT_EQ(backend->added, std::vector<int32_t>{20});
  EXPECT_EQ(backend->removed, std::vector<int32_t>{6});
  // A window that is gone takes no item.
  EXPECT_EQ(UIAddItem(nullptr, {30, UIItemKind::kStatic, "", 0, 0, 1, 1}), 0);
  EXPECT_EQ(UIRemoveItem(nullptr, 1), 0);
}

// Each case starts a fresh dialog. Traced on a, b, c with b at index 1 selected: inserting at 0
// moves b to index 2; inserting at 2 leaves b at 1; -1 and 9 both append; removing index 0 moves b
// to 0; removing b itself leaves -1; index 3 on three entries fails; a rename keeps the selection
// in place.
TEST(UIRuntimeItems, ListEntriesInsertedRemovedAndRenamedKeepTheSelectionOnItsEntry) {
  struct Case {
    const char* what;
    std::function<int(UIWindow)> act;
    int done;
    std::vector<std::string> entries;
    int32_t selection;
  };
  // Every case starts from a, b, c with b selected.
  const Case cases[] = {
      {"insert before", [](UIWindow w) { return UIInsertListEntry(w, 5, 0, "z"); }, 1,
       {"z", "a", "b", "c"}, 2},
      {"insert after", [](UIWindow w) { return UIInsertListEntry(w, 5, 2, "z"); }, 1,
       {"a", "b", "z", "c"}, 1},
      {"insert at the end", [](UIWindow w) { return UIInsertListEntry(w, 5, -1, "z"); }, 1,
       {"a", "b", "c", "z"}, 1},
      {"insert past the end", [](UIWindow w) { return UIInsertListEntry(w, 5, 9, "z"); }, 1,
       {"a", "b", "c", "z"}, 1},
      {"remove before", [](UIWindow w) { return UIRemoveListEntry(w, 5, 0); }, 1, {"b", "c"}, 0},
      {"remove the selected", [](UIWindow w) { return UIRemoveListEntry(w, 5, 1); }, 1,
       {"a", "c"}, -1},
      {"remove after", [](UIWindow w) { return UIRemoveListEntry(w, 5, 2); }, 1, {"a", "b"}, 1},
      {"remove a bad index", [](UIWindow w) { return UIRemoveListEntry(w, 5, 3); }, 0,
       {"a", "b", "c"}, 1},
      {"rename", [](UIWindow w) { return UISetListEntryText(w, 5, 1, "B\xC3\xA9"); }, 1,
       {"a", "B\xC3\xA9", "c"}, 1},
      {"rename a bad index", [](UIWindow w) { return UISetListEntryText(w, 5, -1, "x"); }, 0,
       {"a", "b", "c"}, 1},
      {"an item that is no list", [](UIWindow w) { return UIInsertListEntry(w, 99, 0, "x"); },
       0, {"a", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The start values -1 and -2 match no expected result, so a case whose body never ran cannot
    // pass.
    int done = -1;
    std::vector<std::string> entries;
    int32_t selection = -2;
    RunWith(std::make_shared<HookBackend>([&](UIWindow w) {
      // The entries go into list box 5 from the template; case "an item that is no list" targets
      // id 99, which the template does not hold.
      for (const char* text : {"a", "b", "c"}) UIAddListEntry(w, 5, text);
      UISetListSelection(w, 5, 1);
      done = c.act(w);
      entries = UIGetListEntries(w, 5);
      selection = UIGetListSelection(w, 5);
    }));
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(selection, c.selection);
  }
}

}  // namespace ui_runtime_items_test
