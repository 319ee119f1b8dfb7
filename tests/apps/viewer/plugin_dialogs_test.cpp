// The rectangle properties dialog and the command view through the viewer, played headless:
// what they show, what OK and Cancel store, and the view following the table and the tool.
#include "apps/viewer-plugin/command_catalogue.h"
#include "pdflib/coord/rect_text.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "platform/ui/ui_controls.h"
#include "tests/apps/viewer/viewer_fixture.h"
#include "tests/support/external_tools.h"

#include <filesystem>
#include <set>

namespace viewertest {
namespace plugin_dialogs_test {

constexpr int32_t kProperties = 114;
constexpr int32_t kView = 116;

std::string RotatedPage(int rotation) {
  return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                           std::to_string(rotation) + " >>"}});
}

// What a properties dialog showed when it came up.
struct Shown {
  std::vector<std::string> entries;
  int32_t selected = -2;
  std::string help, position, rotation;
  std::u16string found, parameter;
  bool parameterEnabled = false;
};

class DialogTest : public ViewerTest {
 protected:
  void TearDown() override {
    if (IsOpen(view_)) UIPressButton(view_, 1026);
    ViewerTest::TearDown();
  }
  static bool IsOpen(UIWindow w) { return w != nullptr && UIGetDialogTemplateId(w) == kView; }

  // Drags a rectangle; the properties dialog that follows is played by act (OK or Cancel).
  Shown DragWithDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       std::function<void(UIWindow)> act) {
    Shown shown;
    UIHeadlessScript script;
    script.dialog = [&](UIWindow w, UIModule, int32_t id) {
      if (id != kProperties) return;
      shown = Capture(w);
      act(w);
    };
    script.modeless = modeless_;
    UIScopedHeadlessScript scoped(std::move(script));
    Drag(x1, y1, x2, y2);
    return shown;
  }

  static Shown Capture(UIWindow w) {
    Shown s;
    s.entries = UIGetListEntries(w, 1002);
    s.selected = UIGetListSelection(w, 1002);
    s.help = UIItemText(w, 1010);
    s.position = UIItemText(w, 1015);
    s.rotation = UIItemText(w, 1016);
    s.found = UIItemTextWide(w, 1003);
    s.parameter = UIItemTextWide(w, 1005);
    s.parameterEnabled = UIIsItemEnabled(w, 1005) != 0;
    return s;
  }

  std::vector<CPCoordinateRect> SaveAndRead() {
    const std::string out = dir_.File("saved" + std::to_string(saves_++) + ".crd");
    RunWithChooser("ZNKT:KQVA:Save", out);
    last_ = out;
    return ReadBack(out);
  }

  // Opens the command view (accepting the floating dialog) and answers its window.
  UIWindow OpenView() {
    view_ = OpenCommandView();
    return view_;
  }

  // A blank unrotated page with a new coordinate file (and the rectangle tool).
  void StartOnABlankPage() {
    const std::string pdf = dir_.File("page.pdf");
    testsupport::WriteFile(pdf, RotatedPage(0));
    Open(pdf);
    VHMenuItemRun("ZNKT:KQVA:New");
  }
  // The same with one rectangle (OK on its dialog) and the command view open on it.
  UIWindow OneRectangleInTheView() {
    StartOnABlankPage();
    DragWithDialog(50, 50, 150, 120, [](UIWindow d) { UIPressButton(d, kUIIdOk); });
    return OpenView();
  }

  testsupport::TempDir dir_;
  std::string last_;
  UIWindow view_ = nullptr;
  int saves_ = 0;
  std::function<bool(UIWindow, UIModule, int32_t)> modeless_ = {};
};

void Choose(UIWindow w, const char* keyword, const std::u16string& text) {
  const auto entries = UIGetListEntries(w, 1002);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == keyword) UISetListSelection(w, 1002, static_cast<int32_t>(i));
  }
  UIPressButton(w, 1002);
  UISetItemTextWide(w, 1005, text.c_str());
}

TEST_F(DialogTest, PropertiesAfterADragShowTheCatalogueAndStoreOnOkOnly) {
  VwDocView view = Open(testsupport::CorpusPath("pdflatex-multicolumn-classic.pdf"));
  VHMenuItemRun("ZNKT:KQVA:New");
  const Shown shown = DragWithDialog(40, 200, 310, 600, [](UIWindow w) {
    Choose(w, "splitIfTextIsPresent", u"Intro");
    UIPressButton(w, kUIIdOk);
  });
  ASSERT_EQ(shown.entries.size(), static_cast<size_t>(kCommandSlotCount));
  for (int32_t slot = 0; slot < kCommandSlotCount; ++slot) {
    EXPECT_EQ(shown.entries[static_cast<size_t>(slot)], CommandTableSlot(slot)->keyword);
  }
  EXPECT_EQ(shown.selected, 0);
  EXPECT_EQ(shown.entries[0], "noop");
  EXPECT_EQ(shown.help, "Doesn't do anything");
  EXPECT_FALSE(shown.parameterEnabled);
  EXPECT_EQ(shown.rotation, "Page is not rotated");
  auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].code, 518);
  EXPECT_EQ(std::u16string(records[0].parameter), u"Intro");
  // The position text is the stored rectangle, in points.
  char expected[256];
  const double l = records[0].left / 65536.0, t = records[0].top / 65536.0;
  const double r = records[0].right / 65536.0, b = records[0].bottom / 65536.0;
  std::snprintf(expected, sizeof expected, " L [%lf] T [%lf] R [%lf] B [%lf]\nW [%lf] H [%lf]", l,
                t, r, b, r - l, t - b);
  EXPECT_EQ(shown.position, expected);
  // The found text is what the engine gathers for that rectangle on that page.
  std::vector<CPCoordinateRect> gathered = records;
  gathered[0].code = 0;  // as the rectangle was while the dialog showed
  ASSERT_EQ(CPGatherCoordinateRectText(view->doc->document, 0, gathered.data(), 1), 0);
  EXPECT_EQ(shown.found, std::u16string(gathered[0].foundText,
                                        static_cast<size_t>(gathered[0].foundLength / 2)));
  EXPECT_FALSE(shown.found.empty());

  // Cancel on a second rectangle keeps its empty command.
  DragWithDialog(330, 100, 560, 180, [](UIWindow w) {
    Choose(w, "splitOnTextChange", u"");
    UIPressButton(w, kUIIdCancel);
  });
  records = SaveAndRead();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(testsupport::ReadFile(last_).substr(0, 20).find("splitIfTextIsPresent"), 0u);
  EXPECT_NE(testsupport::ReadFile(last_).find("noop"), std::string::npos);
}

// Choosing each slot in turn shows its help and enables the string field only where it takes a
// string (emptied otherwise); Cancel then leaves the rectangle as it was.
TEST_F(DialogTest, EverySlotShowsItsHelpAndStringField) {
  StartOnABlankPage();
  DragWithDialog(50, 50, 150, 120, [](UIWindow w) {
    for (int32_t slot = 0; slot < kCommandSlotCount; ++slot) {
      SCOPED_TRACE(slot);
      const CommandSlot* entry = CommandTableSlot(slot);
      UISetItemText(w, 1005, "typed");
      UISetListSelection(w, 1002, slot);
      UIPressButton(w, 1002);
      EXPECT_EQ(UIItemText(w, 1010), entry->help);
      EXPECT_EQ(UIIsItemEnabled(w, 1005) != 0, entry->stringFlag == 1);
      EXPECT_EQ(UIItemText(w, 1005), entry->stringFlag == 1 ? "typed" : "");
    }
    UIPressButton(w, kUIIdCancel);
  });
  const auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::u16string(records[0].parameter), u"");
  EXPECT_NE(testsupport::ReadFile(last_).find("noop"), std::string::npos);
}

// Item 1003 is, unit for unit, what the engine gathers for the same rectangle.
TEST_F(DialogTest, FoundTextEqualsTheEnginesForATableOfRectangles) {
  struct Case {
    const char* pdf;
    int32_t page;
    int32_t x1, y1, x2, y2;
    int empty;  // 1 nothing found, 0 text found, -1 either
  };
  const Case cases[] = {
      {"pdflatex-multicolumn-classic.pdf", 0, 40, 200, 310, 600, 0},  // a column
      {"pdflatex-multicolumn-classic.pdf", 0, 40, 57, 580, 143, -1},      // the heading
      {"pdflatex-multicolumn-classic.pdf", 0, 2, 2, 30, 30, 1},        // an empty margin
      {"pdflatex-multicolumn-classic.pdf", 0, 40, 300, 580, 330, 0},  // across both columns
      {"geotopo-117-pages-outlines.pdf", 34, 40, 40, 560, 820, 0},     // page 35, form text too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pdf << " " << c.x1 << "," << c.y1);
    VwDocView view = Open(testsupport::CorpusPath(c.pdf));
    VHGoToPage(view, c.page);
    VHMenuItemRun("ZNKT:KQVA:New");
    const Shown shown = DragWithDialog(c.x1, c.y1, c.x2, c.y2,
                                       [](UIWindow w) { UIPressButton(w, kUIIdCancel); });
    auto records = SaveAndRead();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(CPGatherCoordinateRectText(view->doc->document, c.page, records.data(), 1), 0);
    EXPECT_EQ(shown.found,
              std::u16string(records[0].foundText, static_cast<size_t>(records[0].foundLength / 2)));
    if (c.empty >= 0) {
      EXPECT_EQ(shown.found.empty(), c.empty == 1);
    }
    Reset();
  }
}

TEST_F(DialogTest, RotatedPagesShowTheirRotationAndTheRotatedNote) {
  for (int rotation : {0, 90, 180, 270, 360}) {
    SCOPED_TRACE(rotation);
    const std::string pdf = dir_.File("r" + std::to_string(rotation) + ".pdf");
    testsupport::WriteFile(pdf, RotatedPage(rotation));
    Open(pdf);
    VHMenuItemRun("ZNKT:KQVA:New");
    const Shown shown = DragWithDialog(50, 50, 150, 150, [](UIWindow w) {
      UIPressButton(w, kUIIdCancel);
    });
    const bool turned = rotation % 360 != 0;
    EXPECT_EQ(shown.rotation, turned ? "Page is rotated " + std::to_string(rotation) + " degrees"
                                     : std::string("Page is not rotated"));
    EXPECT_EQ(shown.found.rfind(u"This page is rotated.", 0) == 0, turned);
    Reset();
  }
}

TEST_F(DialogTest, CommandViewFollowsTheTableTheToolAndItsButtons) {
  StartOnABlankPage();
  const char* keywords[] = {"splitOnTextChange", "splitIfTextIsPresent", "provideFilename"};
  for (int i = 0; i < 3; ++i) {
    const char* keyword = keywords[i];
    DragWithDialog(50, 50 + 100 * i, 150, 120 + 100 * i, [keyword](UIWindow w) {
      Choose(w, keyword, u"x");
      UIPressButton(w, kUIIdOk);
    });
  }
  const std::string before = (SaveAndRead(), testsupport::ReadFile(last_));
  UIWindow w = OpenView();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(UIGetListEntries(w, 1019),
            (std::vector<std::string>{keywords[0], keywords[1], keywords[2]}));
  // The tool's selection (the last drawn) is the entry selected.
  EXPECT_EQ(UIGetListSelection(w, 1019), 2);
  EXPECT_FALSE(UIIsItemEnabled(w, 4));
  EXPECT_TRUE(UIIsItemEnabled(w, 3));
  // Selecting on the page selects the entry.
  VHClick(60, 60, 1);
  EXPECT_EQ(UIGetListSelection(w, 1019), 0);
  EXPECT_FALSE(UIIsItemEnabled(w, 3));
  EXPECT_TRUE(UIIsItemEnabled(w, 4));
  // Move Down changes the order of Save's lines.
  UIPressButton(w, 4);
  EXPECT_EQ(UIGetListEntries(w, 1019),
            (std::vector<std::string>{keywords[1], keywords[0], keywords[2]}));
  EXPECT_EQ(UIGetListSelection(w, 1019), 1);
  SaveAndRead();
  const std::string moved = testsupport::ReadFile(last_);
  EXPECT_NE(moved, before);
  EXPECT_EQ(moved.size(), before.size());
  EXPECT_EQ(moved.find(keywords[1]), 0u);
  UIPressButton(w, 3);
  SaveAndRead();
  EXPECT_EQ(testsupport::ReadFile(last_), before);
  // Remove a middle, then the last, then the only entry.
  UISetListSelection(w, 1019, 1);
  UIPressButton(w, 1019);
  UIPressButton(w, 1021);
  EXPECT_EQ(UIGetListEntries(w, 1019), (std::vector<std::string>{keywords[0], keywords[2]}));
  EXPECT_EQ(UIGetListSelection(w, 1019), 1);
  UIPressButton(w, 1021);
  EXPECT_EQ(UIGetListEntries(w, 1019), (std::vector<std::string>{keywords[0]}));
  EXPECT_EQ(UIGetListSelection(w, 1019), 0);
  UIPressButton(w, 1021);
  EXPECT_TRUE(UIGetListEntries(w, 1019).empty());
  for (int32_t item : {1020, 1021, 3, 4}) EXPECT_FALSE(UIIsItemEnabled(w, item)) << item;
  EXPECT_EQ(UIItemText(w, 1003), "");
  EXPECT_TRUE(SaveAndRead().empty());
  // A rectangle drawn with the view open appears in it; New empties it.
  DragWithDialog(50, 50, 150, 120, [](UIWindow d) { UIPressButton(d, kUIIdOk); });
  EXPECT_EQ(UIGetListEntries(w, 1019), (std::vector<std::string>{"noop"}));
  VHMenuItemRun("ZNKT:KQVA:New");
  EXPECT_TRUE(UIGetListEntries(w, 1019).empty());
  // Remove after New drives nothing below zero.
  UIPressButton(w, 1021);
  DragWithDialog(50, 50, 150, 120, [](UIWindow d) { UIPressButton(d, kUIIdOk); });
  EXPECT_EQ(SaveAndRead().size(), 1u);
}

// A page change refreshes the view's found text: the engine's text on unrotated pages, the
// rotated-page note on the others.
TEST_F(DialogTest, PageChangesRefreshTheViewsFoundText) {
  VwDocView doc = Open(testsupport::CorpusPath("rotated-4-pages.pdf"));
  VHMenuItemRun("ZNKT:KQVA:New");
  DragWithDialog(20, 20, 400, 400, [](UIWindow d) { UIPressButton(d, kUIIdOk); });
  auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 1u);
  UIWindow w = OpenView();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(UIGetListSelection(w, 1019), 0);
  int rotatedPages = 0;
  for (int32_t page = 0; page < VHPageCount(doc); ++page) {
    SCOPED_TRACE(page);
    VHGoToPage(doc, page);
    const std::u16string shown = UIItemTextWide(w, 1003);
    if (VHPageRotation(doc) % 360 != 0) {
      ++rotatedPages;
      EXPECT_EQ(shown.rfind(u"This page is rotated.", 0), 0u);
    } else {
      std::vector<CPCoordinateRect> gathered = records;
      gathered[0].code = 0;
      ASSERT_EQ(CPGatherCoordinateRectText(doc->doc->document, page, gathered.data(), 1), 0);
      EXPECT_EQ(shown, std::u16string(gathered[0].foundText,
                                      static_cast<size_t>(gathered[0].foundLength / 2)));
    }
  }
  EXPECT_GT(rotatedPages, 0);
}

TEST_F(DialogTest, EveryWayOfClosingTheViewClosesItOnce) {
  StartOnABlankPage();
  const auto closers = CommandViewClosers();
  for (int round = 0; round < 40; ++round) {
    for (const auto& close : closers) {
      UIWindow w = OpenView();
      ASSERT_NE(w, nullptr);
      close(w);
      ASSERT_FALSE(IsOpen(w));
    }
  }
}

TEST_F(DialogTest, EditFromTheViewStoresAndRefreshesTheEntry) {
  UIWindow w = OneRectangleInTheView();
  ASSERT_NE(w, nullptr);
  for (int cycle = 0; cycle < 200; ++cycle) {
    const char* keyword = cycle % 2 == 0 ? "splitIfTextIsPresent" : "splitOnTextChange";
    UIHeadlessScript script;
    script.dialog = [keyword](UIWindow d, UIModule, int32_t id) {
      if (id != kProperties) return;
      Choose(d, keyword, u"T");
      UIPressButton(d, kUIIdOk);
    };
    UIScopedHeadlessScript scoped(std::move(script));
    UIPressButton(w, 1020);
    ASSERT_EQ(UIGetListEntries(w, 1019), (std::vector<std::string>{keyword}));
    ASSERT_EQ(UIGetListSelection(w, 1019), 0);
  }
  UIPressButton(w, 1026);
  EXPECT_FALSE(IsOpen(w));
}

// While the properties dialog is up nothing else reaches the plug-in (the toolbar's fly-out
// Close used to clear the table under it; OK then said "Could not obtain rect ptr" and lost the
// edit): not the toolbar or the menu, which read as disabled, not the page view or its keys, and
// not the command view's buttons. Both ways the dialog opens: a new rectangle, and Edit.
TEST_F(DialogTest, NothingElseReachesThePlugInWhileThePropertiesDialogIsUp) {
  UIWindow w = OneRectangleInTheView();
  ASSERT_NE(w, nullptr);
  struct Attempt {
    const char* name;
    bool isButton;
  };
  const Attempt attempts[] = {{"ZNKT:KQVA:Close", true},      {"ZNKT:KQVA:Close", false},
                              {"ZNKT:KQVA:New", true},        {"ZNKT:KQVA:ShowText", true},
                              {"ZNKT:KQVA:CommandOrder", false}, {"ZNKT:KQVA:About", false}};
  const std::vector<std::function<void()>> openers = {
      [this] { Drag(200, 200, 300, 300); },
      [w] {
        UISetListSelection(w, 1019, 0);
        UIPressButton(w, 1019);
        UIPressButton(w, 1020);
      },
  };
  for (size_t i = 0; i < openers.size(); ++i) {
    SCOPED_TRACE(i);
    bool up = false;
    UIHeadlessScript script;
    script.dialog = [&](UIWindow d, UIModule, int32_t id) {
      if (id != kProperties) return;
      up = true;
      Choose(d, "splitIfTextIsPresent", u"Intro");
      for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        if (attempt.isButton) {
          EXPECT_FALSE(VHButtonEnabled(attempt.name));
          EXPECT_FALSE(VHButtonRun(attempt.name));
        } else {
          EXPECT_FALSE(VHMenuItemEnabled(attempt.name));
          EXPECT_FALSE(VHMenuItemRun(attempt.name));
        }
      }
      // A drag would make another rectangle, Delete would remove the selected one.
      VHSetDragEnd(450, 450);
      VHClick(350, 350, 1);
      VHKey(127);
      for (int32_t button : {1021, 3, 4, 1026}) UIPressButton(w, button);
      EXPECT_TRUE(IsOpen(w));
      UIPressButton(d, kUIIdOk);
    };
    UIScopedHeadlessScript scoped(std::move(script));
    openers[i]();
    EXPECT_TRUE(up);
  }
  EXPECT_TRUE(AlertTexts().empty()) << AlertTexts().front();
  EXPECT_TRUE(IsOpen(w));
  EXPECT_FALSE(VHMenuItemMarked("ZNKT:KQVA:Show Text"));
  const auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 2u);
  for (const CPCoordinateRect& record : records) {
    EXPECT_EQ(record.code, 518);
    EXPECT_EQ(std::u16string(record.parameter), u"Intro");
  }
}

// The plug-in's about box blocks the viewer too: Show Text does not toggle and a drag makes no
// rectangle while it is up.
TEST_F(DialogTest, TheAboutBoxBlocksTheViewer) {
  StartOnABlankPage();
  bool up = false;
  UIHeadlessScript script;
  script.dialog = [&](UIWindow d, UIModule, int32_t id) {
    if (id == kProperties) return;  // a rectangle made after all: nobody answers it
    up = true;
    EXPECT_FALSE(VHButtonRun("ZNKT:KQVA:ShowText"));
    VHSetDragEnd(300, 300);
    VHClick(100, 100, 1);
    UIPressEscape(d);
  };
  UIScopedHeadlessScript scoped(std::move(script));
  ASSERT_TRUE(VHMenuItemRun("ZNKT:KQVA:About"));
  EXPECT_TRUE(up);
  EXPECT_FALSE(VHButtonMarked("ZNKT:KQVA:ShowText"));
  EXPECT_TRUE(SaveAndRead().empty());
}

// At the end of its initialisation a dialog sets the viewer's cursor 0 (the arrow, not the
// rectangle tool's cross); a modal one gives the focus back, when it goes, to the window that had
// it: the viewer's own after a drag, the command view after its Edit.
TEST_F(DialogTest, DialogsSetTheArrowAndGiveTheFocusBack) {
  StartOnABlankPage();
  VHWinTable()->SetFocusWindow(VHFrameWindow());
  void* focusInside = nullptr;
  int32_t cursorInside = -1;
  DragWithDialog(50, 50, 150, 120, [&](UIWindow d) {
    focusInside = VHFocusWindow();
    cursorInside = VHCursor();
    EXPECT_EQ(focusInside, static_cast<void*>(d));
    UIPressButton(d, kUIIdOk);
  });
  EXPECT_EQ(cursorInside, 1000);
  EXPECT_EQ(VHFocusWindow(), VHFrameWindow());

  UIWindow w = OpenView();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(VHFocusWindow(), static_cast<void*>(w));
  UIHeadlessScript script;
  script.dialog = [&](UIWindow d, UIModule, int32_t id) {
    if (id == kProperties) UIPressButton(d, kUIIdCancel);
  };
  UIScopedHeadlessScript scoped(std::move(script));
  UISetListSelection(w, 1019, 0);
  UIPressButton(w, 1019);
  UIPressButton(w, 1020);
  EXPECT_EQ(VHFocusWindow(), static_cast<void*>(w));
}

#ifdef QUORVEX_CLI_PROGRAM
// A person's first coordinate file: a rectangle over the running head with splitOnTextChange,
// saved, then paged through with the command view open. The command-line split by that file
// starts a fragment exactly on the pages where the text shown for the rectangle changed.
TEST_F(DialogTest, TryOutRunningHeadSplitStartsWhereTheShownTextChanges) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::string pdf = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  VwDocView doc = Open(pdf);
  VHMenuItemRun("ZNKT:KQVA:New");
  VHGoToPage(doc, 10);
  DragWithDialog(420, 20, 560, 40, [](UIWindow d) {
    Choose(d, "splitOnTextChange", u"");
    UIPressButton(d, kUIIdOk);
  });
  const auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].code, 501);
  const std::string crd = last_;
  UIWindow w = OpenView();
  ASSERT_NE(w, nullptr);
  std::set<int32_t> changed = {0};
  std::u16string previous;
  for (int32_t page = 0; page < VHPageCount(doc); ++page) {
    VHGoToPage(doc, page);
    const std::u16string shown = UIItemTextWide(w, 1003);
    if (page > 0 && shown != previous) changed.insert(page);
    previous = shown;
  }
  ASSERT_GT(changed.size(), 2u);
  const std::string out = dir_.File("fragments");
  std::filesystem::create_directories(out);
  ASSERT_EQ(testsupport::RunCommand(std::string(QUORVEX_CLI_PROGRAM) + " -t " +
                                    testsupport::Quoted(pdf) + " " + testsupport::Quoted(crd) +
                                    " " + testsupport::Quoted(out)),
            0);
  // Fragments are numbered in page order: the base name, then _1, _2 ...
  const std::string base = "geotopo-117-pages-outlines";
  std::set<int32_t> starts;
  int32_t page = 0;
  for (int n = 0;; ++n) {
    const std::string file =
        out + "/" + base + (n == 0 ? std::string() : "_" + std::to_string(n)) + ".pdf";
    if (!std::filesystem::exists(file)) break;
    std::string pages;
    ASSERT_EQ(testsupport::RunCommand("qpdf --show-npages " + testsupport::Quoted(file), &pages),
              0);
    starts.insert(page);
    page += std::stoi(pages);
  }
  EXPECT_EQ(page, VHPageCount(doc));
  EXPECT_EQ(starts, changed);
}
#endif

}  // namespace plugin_dialogs_test
}  // namespace viewertest
