/*
 * Tests a dialog class built on the headless dialog runner. A subclass declares a message map
 * chained to its base's, and DoDataExchange loads members into items when the dialog opens and
 * reads them back, with checks, on OK. A headless script plays the user by clicking, typing,
 * selecting and focusing, and a message-box hook collects validation messages. Each test registers
 * the template again before it makes a dialog, and the last test drives a plain procedure instead
 * of the class.
 */
#include "platform/ui/ui_dialog_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_headless.h"

namespace ui_dialog_class_test {

// Only this constant's address is used: it is the module key the template is registered under and
// that every dialog here opens with.
const char kModule = 'd';
constexpr int32_t kTemplate = 700;
// Item ids in the template; kRadioA and kRadioB form one radio group whose index counts from
// kRadioA.
enum : int32_t { kName = 10, kCount = 11, kFlag = 12, kRadioA = 13, kRadioB = 14, kList = 15,
                 kApply = 16 };

void RegisterTemplate() {
  using K = UIItemKind;
  // Each item gives an id, a kind, a text and four geometry numbers; these tests rely only on ids,
  // kinds and button texts.
  UIRegisterDialogTemplate(&kModule, {kTemplate, "Test", 100, 100,
                                      {{kName, K::kEdit, "", 0, 0, 10, 10},
                                       {kCount, K::kEdit, "", 0, 0, 10, 10},
                                       {kFlag, K::kCheckBox, "flag", 0, 0, 10, 10},
                                       {kRadioA, K::kRadioButton, "a", 0, 0, 10, 10},
                                       {kRadioB, K::kRadioButton, "b", 0, 0, 10, 10},
                                       {kList, K::kListBox, "", 0, 0, 10, 10},
                                       {kApply, K::kButton, "Apply", 0, 0, 10, 10},
                                       {kUIIdOk, K::kDefaultButton, "OK", 0, 0, 10, 10},
                                       {kUIIdCancel, K::kButton, "Cancel", 0, 0, 10, 10}}});
}

// Base handles kApply and kFlag through its own map, and calls records which handlers ran in the
// order they ran.
class Base : public UIDialogClass {
 public:
  Base() : UIDialogClass(&kModule, kTemplate) {}
  const UIMessageMap* GetMessageMap() const override;
  void OnApplyBase() { calls.push_back("base apply"); }
  void OnFlagBase() { calls.push_back("base flag"); }
  std::vector<std::string> calls;
};
// These entries name no notification code; the kName entry in Derived's map passes
// kUINotifyEditChanged so that it answers edits of the text.
const UIMessageMapEntry kBaseEntries[] = {UIOnCommand(kApply, &Base::OnApplyBase),
                                          UIOnCommand(kFlag, &Base::OnFlagBase)};
// Chains Base's map to UIDialogClass's, so an id not found here is looked up in the base class
// next.
UI_DEFINE_MESSAGE_MAP(Base, UIDialogClass, kBaseEntries)

class Derived : public Base {
 public:
  const UIMessageMap* GetMessageMap() const override;
  void OnApply() { calls.push_back("derived apply"); }
  void OnNameChanged() { calls.push_back("name changed"); }
  // The limit of 5 is also set as kName's text limit when the dialog opens. Int refuses
  // non-integers and values outside 1 to 9999. ListString selects the first list entry that begins
  // with the member's text, ignoring case, and reads the selected entry's full text back.
  void DoDataExchange(UIDataExchange& dx) override {
    dx.Text(kName, name, 5);
    dx.Int(kCount, count, 1, 9999);
    dx.Check(kFlag, flag);
    dx.Radio(kRadioA, choice);
    dx.ListString(kList, entry);
  }
  // The entries are added before the base OnInitDialog runs, so they are already there when the
  // script checks kList's selection.
  bool OnInitDialog() override {
    for (const char* text : {"Split by Control File", "Split by Control File - full", "Other"}) {
      UIAddListEntry(Window(), kList, text);
    }
    return Base::OnInitDialog();
  }
  // These defaults are what the items show at open: "abc" fits the 5-character limit, 7 lies
  // inside 1 to 9999, and flag 1 shows as checked.
  std::string name = "abc";
  int32_t count = 7;
  int32_t flag = 1;
  int32_t choice = 1;
  std::string entry = "split by control";
};
// Derived maps kApply again, so its OnApply runs instead of Base's. kFlag has no entry here and
// falls through to Base::OnFlagBase.
const UIMessageMapEntry kDerivedEntries[] = {
    UIOnCommand(kApply, &Derived::OnApply),
    UIOnCommand(kName, &Derived::OnNameChanged, kUINotifyEditChanged)};
UI_DEFINE_MESSAGE_MAP(Derived, Base, kDerivedEntries)

TEST(UIDialogClass, MapsSearchOwnEntriesBeforeTheBaseAndLoadMembersIntoItems) {
  RegisterTemplate();
  Derived dialog;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
    EXPECT_EQ(UIItemText(w, kName), "abc");
    EXPECT_EQ(UIGetItemTextLimit(w, kName), 5);
    EXPECT_EQ(UIItemText(w, kCount), "7");
    EXPECT_TRUE(UIIsItemChecked(w, kFlag));
    EXPECT_EQ(UIGetRadioGroup(w, kRadioA), 1);
    EXPECT_EQ(UIGetListSelection(w, kList), 0);  // a prefix of two entries: the first
    UIUserClick(w, kApply);
    UIUserClick(w, kFlag);
    UISetItemText(w, kName, "set");  // a program's set sends nothing
    // Ten characters typed into an edit limited to 5 leave "typed" in it and send the single
    // change notification that makes up "name changed" in calls.
    UIUserType(w, kName, "typed text");
    UIUserClick(w, kRadioA);
    UIUserSelect(w, kList, 2);
    // OK reads every item back into the members before the dialog ends with kUIIdOk.
    UIUserClick(w, kUIIdOk);
  }, {}, {}});
  EXPECT_EQ(dialog.DoModal(), kUIIdOk);
  EXPECT_EQ(dialog.calls,
            (std::vector<std::string>{"derived apply", "base flag", "name changed"}));
  EXPECT_EQ(dialog.name, "typed");  // cut at the limit while typing
  // The script's click unchecked kFlag; kRadioA, first in its group, gives choice 0; list index 2
  // reads back as "Other".
  EXPECT_EQ(dialog.flag, 0);
  EXPECT_EQ(dialog.choice, 0);
  EXPECT_EQ(dialog.entry, "Other");
  // Once DoModal has returned, the dialog no longer holds a window.
  EXPECT_EQ(dialog.Window(), nullptr);
}

struct BadValue {
  const char* count;
  const char* message;  // empty: accepted
};

TEST(UIDialogClass, ValidationShowsItsMessageFocusesTheItemAndKeepsTheDialogOpen) {
  RegisterTemplate();
  const BadValue cases[] = {
      {"", "Please enter an integer."},
      {"12a", "Please enter an integer."},
      {"99999999999", "Please enter an integer."},
      {"0", "Please enter an integer between 1 and 9999."},
      {"10000", "Please enter an integer between 1 and 9999."},
      {" 42 ", ""},
      {"-0", "Please enter an integer between 1 and 9999."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // A fresh dialog for each case, so count starts from 7 every time.
    Derived dialog;
    std::vector<std::string> messages;
    int32_t focus = 0;
    bool endedByOk = false;
    UIHeadlessScript s;
    s.dialog = [&](UIWindow w, UIModule, int32_t) {
      UIUserType(w, kCount, c.count);
      UIUserClick(w, kUIIdOk);
      // Read straight after OK: a refused value leaves the dialog open and moves the focus to
      // kCount.
      endedByOk = UIIsDialogEnded(w);
      focus = UIGetFocusItem(w);
      // Cancel ends the dialog without reading the items, so DoModal returns and the loop moves
      // on.
      if (!endedByOk) UIUserClick(w, kUIIdCancel);
    };
    s.messageBox = [&](UIWindow, const std::string& text, const std::string&, uint32_t) {
      messages.push_back(text);
      return kUIIdOk;
    };
    UIScopedHeadlessScript script(std::move(s));
    dialog.DoModal();
    if (*c.message == '\0') {
      EXPECT_TRUE(endedByOk);
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(dialog.count, 42);
    } else {
      EXPECT_FALSE(endedByOk);
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      EXPECT_EQ(focus, kCount);
    }
  }
}

TEST(UIDialogClass, TooLongTextIsRefusedWithTheCharacterMessage) {
  RegisterTemplate();
  Derived dialog;
  std::vector<std::string> messages;
  UIHeadlessScript s;
  s.dialog = [&](UIWindow w, UIModule, int32_t) {
    // These are ten bytes of UTF-8, and the limit counts characters, not bytes.
    UISetItemText(w, kName, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6");  // 5 characters pass
    UIUserClick(w, kUIIdOk);
    // If the text was refused, Cancel ends the dialog, and the expected kUIIdOk then fails instead
    // of the dialog being left open.
    if (UIIsDialogEnded(w)) return;
    UIUserClick(w, kUIIdCancel);
  };
  s.messageBox = [&](UIWindow, const std::string& text, const std::string&, uint32_t) {
    messages.push_back(text);
    return kUIIdOk;
  };
  {
    // Scoped so that this script is gone before the second one is installed.
    UIScopedHeadlessScript script(s);
    EXPECT_EQ(dialog.DoModal(), kUIIdOk);
  }
  s.dialog = [&](UIWindow w, UIModule, int32_t) {
    // Six characters exceed the limit, so OK shows the message and leaves the dialog open, and
    // Escape ends it with Cancel.
    UISetItemText(w, kName, "sixsix");
    UIUserClick(w, kUIIdOk);
    EXPECT_FALSE(UIIsDialogEnded(w));
    UIPressEscape(w);
  };
  UIScopedHeadlessScript script(s);
  EXPECT_EQ(dialog.DoModal(), kUIIdCancel);
  EXPECT_EQ(messages, std::vector<std::string>{"Please enter no more than 5 characters."});
}

TEST(UIUserActions, DisabledOrHiddenItemsAndReadOnlyEditsRefuseTheUser) {
  RegisterTemplate();
  Derived dialog;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
    // A disabled item refuses the click: UIUserClick returns 0 and no handler runs.
    UIEnableItem(w, kApply, 0);
    EXPECT_EQ(UIUserClick(w, kApply), 0);
    UIShowItem(w, kName, 0);
    EXPECT_EQ(UIUserType(w, kName, "x"), 0);
    // Disabling the whole window refuses clicks on items that are themselves enabled, here kFlag.
    UIEnableWindow(w, 0);
    EXPECT_EQ(UIUserClick(w, kFlag), 0);
    UIEnableWindow(w, 1);
    // The list holds three entries, indices 0 to 2.
    EXPECT_EQ(UIUserSelect(w, kList, 3), 0);  // no such entry
    // Escape cancels, so the items are never read back and every member keeps its default.
    UIPressEscape(w);
  }, {}, {}});
  EXPECT_EQ(dialog.DoModal(), kUIIdCancel);
  EXPECT_TRUE(dialog.calls.empty());
  EXPECT_EQ(dialog.name, "abc");  // cancel reads nothing
}

}  // namespace ui_dialog_class_test

namespace ui_dialog_class_test {

// A focus change is never a click: procedures that read only a command's item id must not see
// buttons or lists tell of their focus. Edits and statics do.
TEST(UIUserActions, OnlyEditsAndStaticsTellOfTheirFocus) {
  RegisterTemplate();
  // Static because the procedure below is a captureless lambda, which must convert to a plain
  // function pointer; clearing it keeps a repeated run of the test from seeing old commands.
  static std::vector<uintptr_t> commands;
  commands.clear();
  UIHeadlessScript script;
  script.dialog = [](UIWindow w, UIModule, int32_t) {
    UIUserFocus(w, kApply);
    UIUserFocus(w, kList);
    UIUserFocus(w, kName);
    UIUserFocus(w, kFlag);
    EXPECT_EQ(UIGetFocusItem(w), kFlag);
    // The dialog's result, 5, is not checked by this test.
    UIEndDialog(w, 5);
  };
  UIScopedHeadlessScript scope(std::move(script));
  // Opened without UIDialogClass, so the procedure sees each command message just as the runner
  // sends it.
  UIDialogBoxParam(&kModule, kTemplate, nullptr,
                   [](UIWindow, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
                     if (message == kUIMsgCommand) commands.push_back(wParam);
                     return 0;
                   },
                   0);
  // Moving to kName sends its set-focus, and moving on to kFlag sends kName's kill-focus. kApply,
  // kList and kFlag send nothing.
  EXPECT_EQ(commands, (std::vector<uintptr_t>{UICommandParam(kName, kUINotifySetFocus),
                                              UICommandParam(kName, kUINotifyKillFocus)}));
}

}  // namespace ui_dialog_class_test
