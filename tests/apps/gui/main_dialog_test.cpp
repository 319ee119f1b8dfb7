/*
 * Tests the main dialog through GuiHarness: each test runs the whole program once or several
 * times, with a lambda playing the main dialog, and registers handlers with On for the other
 * dialogs it expects to open. Afterwards it checks what the harness recorded: message boxes, file
 * and folder chooser requests and opened templates. It also checks the profile, the status log and
 * any files a split wrote. A handler registered inside the main dialog's lambda replaces the
 * earlier one for that template, so it plays the next opening only. Split jobs report from worker
 * threads, so the tests wait on GuiAnyJobRunning before reading outputs or leaving.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "apps/common/about_box.h"
#include "apps/gui/gui_engine_calls.h"
#include "engine/watch/watched_folder.h"
#include "platform/sys/program_files.h"
#include "platform/ui/ui_chooser_start.h"
#include "tests/apps/gui/gui_harness.h"
#include "tests/support/external_tools.h"
#include "tests/support/scopes.h"

namespace guitest {
namespace main_dialog_test {

using testsupport::ReadFile;
using testsupport::TempDir;

// Items whose enabled state Disabled inspects; an item missing from this list can never appear in
// a compared set.
const int32_t kAllInputs[] = {1015, 1016, 1007, 1008, 1040, 1010, 1011, 1012, 1013, 1039, 1037,
                              1044};

// Collects into an ordered set, so comparisons ignore this array's order; at first start it yields
// {1012, 1013, 1037, 1039, 1040, 1044}.
std::set<int32_t> Disabled(UIWindow w) {
  std::set<int32_t> disabled;
  for (int32_t item : kAllInputs) {
    if (!UIIsItemEnabled(w, item)) disabled.insert(item);
  }
  return disabled;
}

using MainDialogTest = GuiHarness;

TEST_F(MainDialogTest, FirstStartShowsTheDefaultsAndStoresNothingOnEscapeOrClose) {
  // Runs the program twice, leaving once by Escape and once by the close box; since neither writes
  // the profile, both runs start from the defaults.
  for (auto leave : {&UIPressEscape, &UIClickClose}) {
    RunProgram([&](UIWindow w) {
      EXPECT_EQ(UIGetWindowCaption(w), GuiTitle());
      // rfind with position 0 only matches at the start, so this is a starts-with test.
      EXPECT_EQ(UIGetWindowCaption(w).rfind("VORN PDF Quorvex ", 0), 0u);
      EXPECT_EQ(UIGetListEntries(w, kMainItemMethod).size(), 6u);
      EXPECT_EQ(UIGetListSelection(w, kMainItemMethod), 0);
      EXPECT_EQ(UIItemText(w, kMainItemLowLevel), "1");
      EXPECT_EQ(UIItemText(w, kMainItemHighLevel), "9999");
      EXPECT_EQ(UIItemText(w, kMainItemFragmentSize), "100");
      EXPECT_EQ(UIGetRadioGroup(w, kMainItemSameFolder), 0);
      // Method 0 with "Same as source folder": case 0 of the per-method table plus 1012 and 1013.
      EXPECT_EQ(Disabled(w), (std::set<int32_t>{1040, 1039, 1037, 1044, 1012, 1013}));
      // Split stays disabled while no source is given.
      EXPECT_FALSE(UIIsItemEnabled(w, kMainItemSplit));
      EXPECT_EQ(UIGetWindowIcon(w), kPictureIcon);
      EXPECT_EQ(UIGetWindowMenuEntries(w),
                (std::vector<std::pair<int32_t, std::string>>{{16, "&About VORN Quorvex..."}}));
      UIUserType(w, kMainItemSource, "/x/changed.pdf");
      leave(w);
    });
    // Checked inside the loop, so each way out is shown to discard the typed source.
    EXPECT_FALSE(testsupport::FileExists(GuiProfilePath()));
  }
}

// The expected text is compared whole, so key order and the CRLF line ends both count: thirteen
// keys under one section.
TEST_F(MainDialogTest, ExitWritesTheThirteenKeysInOrder) {
  // OK is Exit, the only way out in these tests that writes the profile.
  RunProgram([](UIWindow w) { UIUserClick(w, kUIIdOk); });
  EXPECT_EQ(ReadFile(GuiProfilePath()),
            "[UserSettings]\r\nControlFile=\r\nDestinationFolder=\r\nSourcePDF=\r\n"
            "Destination=0\r\nSplitMethod=Split PDF by Control File\r\nBaseFilename=\r\n"
            "BookmarkSplitEnd=9999\r\nBookmarkSplitStart=1\r\nFragmentSize=100\r\nLogging=1\r\n"
            "SilentMode=0\r\nOverwriteOutput=0\r\nUpdateNavigationalElements=0\r\n");
  // A second run sees them; ending with the close box keeps them.
  RunProgram([](UIWindow w) {
    // Entry 4 is stored as "Split PDF by Bookmarks", as checked below.
    UIUserSelect(w, kMainItemMethod, 4);
    // No base name is typed; "b_" is derived from this source when Exit completes the edit.
    UIUserType(w, kMainItemSource, "/a/b.pdf");
    // Clicking "In" is what stores Destination=1.
    UIUserClick(w, kMainItemIn);
    UIUserType(w, kMainItemDestination, "/out");
    UIUserClick(w, kUIIdOk);
  });
  EXPECT_EQ(Profile("SplitMethod"), "Split PDF by Bookmarks");
  EXPECT_EQ(Profile("SourcePDF"), "/a/b.pdf");
  EXPECT_EQ(Profile("BaseFilename"), "b_");
  EXPECT_EQ(Profile("Destination"), "1");
  EXPECT_EQ(Profile("DestinationFolder"), "/out");
  // The third run sees the stored method; the emptied base name is lost because the close box
  // writes nothing, so "b_" stays.
  RunProgram([](UIWindow w) {
    EXPECT_EQ(UIGetListSelection(w, kMainItemMethod), 4);
    UIUserType(w, kMainItemBaseName, "");
    UIClickClose(w);
  });
  EXPECT_EQ(Profile("BaseFilename"), "b_");
}

// Low level 0 is outside 1 to 9999: Exit shows a box, refocuses that edit and keeps the dialog
// open, and the Escape after it writes nothing.
TEST_F(MainDialogTest, ExitRefusesInvalidValuesAndKeepsTheDialogOpen) {
  RunProgram([](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 4);  // bookmark levels enabled
    UIUserType(w, kMainItemLowLevel, "0");
    UIUserClick(w, kUIIdOk);
    EXPECT_FALSE(UIIsDialogEnded(w));
    EXPECT_EQ(UIGetFocusItem(w), kMainItemLowLevel);
    UIPressEscape(w);
  });
  // Asserted first so back() is never called on an empty vector.
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "Please enter an integer between 1 and 9999.");
  EXPECT_FALSE(testsupport::FileExists(GuiProfilePath()));
}

struct StoredMethod {
  const char* stored;
  int32_t selected;
};

// Matching ignores case and needs only a prefix; "Split PDF by Control File" prefixes entries 0
// and 1 and the first wins, and a text prefixing none falls back to 0.
TEST_F(MainDialogTest, AStoredMethodSelectsTheFirstEntryItPrefixes) {
  const StoredMethod cases[] = {
      {"Split PDF by Control File", 0},
      {"Split PDF by Control File - full path", 1},
      {"split pdf by co-ORDINATE", 3},
      {"Split PDF by File Size", 5},
      {"", 0},
      {"Split by nothing", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case overwrites the key; the Escape inside the run stores nothing, so the next case
    // reads only its own value.
    Store("SplitMethod", c.stored);
    RunProgram([&](UIWindow w) {
      EXPECT_EQ(UIGetListSelection(w, kMainItemMethod), c.selected);
      UIPressEscape(w);
    });
  }
}

struct MethodCase {
  int32_t method;
  std::set<int32_t> disabled;  // with "Same as source folder"; "In" enables 1012 and 1013
  bool needsControlFile;
  bool needsDestination;
};

// Per method: the disabled set with "Same as source folder", whether Split needs a control file
// besides the source, and, after "In", whether it also needs a destination.
TEST_F(MainDialogTest, UpdateControlsPerMethodAndDestination) {
  const MethodCase cases[] = {
      {0, {1040, 1039, 1037, 1044}, true, true},
      {1, {1040, 1010, 1011, 1012, 1013, 1039, 1037, 1044}, true, false},
      {2, {1007, 1008, 1039, 1037, 1044}, false, true},
      {3, {1040, 1039, 1037, 1044}, true, true},
      {4, {1007, 1008, 1040, 1044}, false, true},
      {5, {1007, 1008, 1039, 1037}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kMethods[c.method]);
    RunProgram([&](UIWindow w) {
      UIUserSelect(w, kMainItemMethod, c.method);
      // "Same as source folder".
      std::set<int32_t> same = c.disabled;
      // Method 1's own set already holds 1012 and 1013; for the others "Same as source folder"
      // adds them.
      if (c.method != 1) same.insert({1012, 1013});
      EXPECT_EQ(Disabled(w), same);
      EXPECT_FALSE(UIIsItemEnabled(w, kMainItemSplit));
      UIUserType(w, kMainItemSource, "/in/source.pdf");
      // != 0 turns the int result into a bool; for method 2, needsControlFile is false, so Split
      // is enabled by the source alone.
      EXPECT_EQ(UIIsItemEnabled(w, kMainItemSplit) != 0, !c.needsControlFile);
      // When the user cannot type into the control file, the text is set directly, so the Split
      // check below holds for every method.
      if (!UIUserType(w, kMainItemControlFile, "/in/control.txt")) {
        UISetItemText(w, kMainItemControlFile, "/in/control.txt");
      }
      EXPECT_TRUE(UIIsItemEnabled(w, kMainItemSplit));
      if (c.method == 1) {  // no destination: its radios stay disabled
        // The click returns 0 for method 1, so that case ends here.
        EXPECT_EQ(UIUserClick(w, kMainItemIn), 0);
        UIPressEscape(w);
        return;
      }
      // "In" with an empty destination.
      UIUserClick(w, kMainItemIn);
      if (c.method != 1) {
        EXPECT_EQ(Disabled(w), c.disabled);
      }
      // Method 1 has returned, and every remaining case needs a destination, so Split is disabled
      // until one is typed.
      EXPECT_EQ(UIIsItemEnabled(w, kMainItemSplit) != 0, !c.needsDestination);
      UIUserType(w, kMainItemDestination, "/out");
      EXPECT_TRUE(UIIsItemEnabled(w, kMainItemSplit));
      UIPressEscape(w);
    });
  }
}

// A final ".pdf" of any case is cut and "_" added; other extensions stay without "_". Both
// separators count. "/dir/a.pdf.pdf" loses only its last extension to give "a.pdf_", and
// "/dir/.PDF" gives "_".
TEST(MainDialogNames, BaseNamesAndSourceFolders) {
  const std::pair<const char*, const char*> names[] = {
      {"C:\\dir\\Report.PDF", "Report_"}, {"/dir/a.pdf.pdf", "a.pdf_"}, {"b.pdf", "b_"},
      {"/dir/.PDF", "_"},                 {"/dir/notes.txt", "notes.txt"},
      {"/dir\\mixed/x.Pdf", "x_"},         {"pdf", "pdf"},   {"", ""},
      {"/dir/", ""},
  };
  for (const auto& [source, base] : names) {
    EXPECT_EQ(MainDerivedBaseName(source), base) << source;
  }
  // A bare file name's folder is the current directory, read here to compare against.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(MainSourceFolder("/a/b/c.pdf"), "/a/b");
  EXPECT_EQ(MainSourceFolder("C:\\a\\c.pdf"), "C:\\a");
  EXPECT_EQ(MainSourceFolder("c.pdf"), std::string(cwd));
  // The root keeps its slash instead of becoming an empty folder.
  EXPECT_EQ(MainSourceFolder("/c.pdf"), "/");
}

// The base name is filled only while empty: "First_" stays after a second source is typed, and
// after it is emptied a chosen source refills it.
TEST_F(MainDialogTest, TypingOrBrowsingTheSourceSetsAnEmptyBaseNameOnce) {
  RunProgram([this](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 2);
    // Moving the focus in and out marks the typed source as complete, which is when the base name
    // is derived.
    UIUserFocus(w, kMainItemSource);
    UIUserType(w, kMainItemSource, "/data/First.PDF");
    UIUserFocus(w, kMainItemBaseName);
    EXPECT_EQ(UIItemText(w, kMainItemBaseName), "First_");
    UIUserFocus(w, kMainItemSource);
    UIUserType(w, kMainItemSource, "/data/second.pdf");
    UIUserFocus(w, kMainItemBaseName);
    EXPECT_EQ(UIItemText(w, kMainItemBaseName), "First_");
    UIUserType(w, kMainItemBaseName, "");
    // Queued before the click: the harness answers each chooser from the front of its queue, and
    // an empty queue answers as a cancel.
    ChooseNext("/other/Chosen.pdf");
    UIUserClick(w, kMainItemBrowseSource);
    EXPECT_EQ(UIItemText(w, kMainItemSource), "/other/Chosen.pdf");
    EXPECT_EQ(UIItemText(w, kMainItemBaseName), "Chosen_");
    // The control-file chooser's filter follows the method.
    UIUserSelect(w, kMainItemMethod, 3);
    UIUserClick(w, kMainItemBrowseControl);
    UIPressEscape(w);
  });
  // Two file requests: the source chooser, then the control-file chooser, whose first filter is
  // "*.crd" under method 3.
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].defaultExtension, "pdf");
  EXPECT_EQ(requests[0].filters[0].first, "PDF file (*.pdf)");
  EXPECT_EQ(requests[1].filters[0].second, "*.crd");
}

// A source typed a key at a time names nothing until its edit is complete: the focus leaves it,
// Split, or Enter (which reaches Exit). Then the fragments and the stored base name follow the
// whole path, as for a chosen source (a name from the first keys gave "t1.pdf" and the like).
TEST_F(MainDialogTest, ATypedSourceGivesItsBaseNameOnceItsEditIsComplete) {
  // A four-page corpus file: method 2 writes one numbered file per page, 1 to 4.
  const std::string source = testsupport::CorpusPath("pdflatex-4-pages-classic.pdf");
  const std::string base = "pdflatex-4-pages-classic_";
  const struct {
    const char* how;
    bool leaveFocus;
    bool splits;
  } cases[] = {
      {"the focus leaves it", true, true},
      {"Split", false, true},
      {"Enter", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Exit writes the profile, so removing it keeps one case's base name from prefilling the next.
    std::remove(GuiProfilePath().c_str());
    TempDir out;
    RunProgram([&](UIWindow w) {
      UIUserSelect(w, kMainItemMethod, 2);
      UIUserClick(w, kMainItemIn);
      UIUserType(w, kMainItemDestination, out.path());
      UIUserFocus(w, kMainItemSource);
      // Each call sets a longer prefix, as typing does; the base name must stay empty throughout.
      for (size_t keys = 1; keys <= source.size(); ++keys) {
        UIUserType(w, kMainItemSource, source.substr(0, keys));
      }
      EXPECT_EQ(UIItemText(w, kMainItemBaseName), "");
      // Method 2 needs no control file and the destination is set, so Split is enabled by the
      // partial source alone.
      EXPECT_TRUE(UIIsItemEnabled(w, kMainItemSplit));
      if (c.leaveFocus) {
        ASSERT_TRUE(UIUserFocus(w, kMainItemDestination));
        EXPECT_EQ(UIItemText(w, kMainItemBaseName), base);
      }
      if (c.splits) {
        UIUserClick(w, kMainItemSplit);
        EXPECT_EQ(UIItemText(w, kMainItemBaseName), base);
        // Split starts a job; WaitServing keeps the back end serving until no job runs, so the
        // folder listing below sees every output.
        UICurrentBackend()->WaitServing([] { return !GuiAnyJobRunning(); }, 60000);
      }
      // Exit; with the focus still in the source this is what Enter does.
      UIUserClick(w, kUIIdOk);
    });
    // Every case stores the full base name, Enter included, since Exit also completes the edit.
    EXPECT_EQ(Profile("BaseFilename"), base);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // The Enter case never splits, so the output folder stays empty.
    if (c.splits) {
      EXPECT_EQ(names, (std::vector<std::string>{base + "1.pdf", base + "2.pdf", base + "3.pdf",
                                                 base + "4.pdf"}));
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
}

// A base name the person set is never replaced, and leaving the source's edit shows no
// validation message of another item.
TEST_F(MainDialogTest, LeavingTheSourceKeepsAGivenBaseNameAndValidatesNothing) {
  // Method 5 with an invalid fragment size "lots"; the given base name "mine_" must survive
  // leaving the source.
  RunProgram([](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 5);
    UIUserType(w, kMainItemBaseName, "mine_");
    UIUserType(w, kMainItemFragmentSize, "lots");
    UIUserFocus(w, kMainItemSource);
    UIUserType(w, kMainItemSource, "/data/a.pdf");
    UIUserFocus(w, kMainItemBaseName);
    EXPECT_EQ(UIItemText(w, kMainItemBaseName), "mine_");
    UIPressEscape(w);
  });
  // Typing the source reads every item, so the bad size is told once; leaving the source tells
  // it no second time.
  const auto boxes = Boxes();
  // Exactly one box: the one shown once while the source is typed.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter an integer.");
}

// A chosen folder's trailing slash is trimmed, and the next chooser starts at the trimmed text; a
// cancel (nullopt) keeps the field.
TEST_F(MainDialogTest, TheDestinationButtonChoosesAFolderFromTheTypedOne) {
  RunProgram([this](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 2);
    UIUserClick(w, kMainItemIn);
    UIUserType(w, kMainItemDestination, "/old/place");
    ChooseNext("/picked/dir/");
    UIUserClick(w, kMainItemBrowseDestination);
    EXPECT_EQ(UIItemText(w, kMainItemDestination), "/picked/dir");
    // Cancel keeps what is there.
    ChooseNext(std::nullopt);
    UIUserClick(w, kMainItemBrowseDestination);
    EXPECT_EQ(UIItemText(w, kMainItemDestination), "/picked/dir");
    UIPressEscape(w);
  });
  // The destination button uses only the folder chooser, so no file request is recorded.
  EXPECT_TRUE(Requests().empty());  // the folder chooser, never the file chooser
  const auto requests = FolderRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "Select destination folder");
  EXPECT_EQ(requests[0].initialFolder, "/old/place");
  EXPECT_EQ(requests[1].initialFolder, "/picked/dir");
  // The request carries a non-null owner window.
  EXPECT_NE(requests[0].owner, nullptr);
}

// Every chooser of the program opens at the folder its field holds, else where the person last
// chose something, else at home: never at a folder another chooser happened to show.
TEST_F(MainDialogTest, EachChooserOpensAtItsFieldsFolderElseTheLastChosenElseHome) {
  // Absolute, normalized paths, so they compare equal with the choosers' startFolder strings.
  TempDir work;
  const auto folder = [&](const std::string& name) {
    std::filesystem::create_directories(work.File(name));
    return std::filesystem::absolute(work.File(name)).lexically_normal().string();
  };
  const std::string home = folder("home"), src = folder("src"), rules = folder("rules"),
                    out = folder("out"), watched = folder("watched");
  // HOME points at a known folder for the last fallback; UIChooserForget clears the remembered
  // last choice here and at the end so other tests neither affect nor see it.
  testsupport::EnvScope homeScope("HOME", home);
  UIChooserForget();
  std::vector<std::string> starts;  // "<chooser> <folder>", in the order they open
  // Records the start folder of the latest request of that kind, so it must follow each chooser
  // opening at once.
  const auto opened = [&](const char* chooser) {
    const auto files = Requests();
    const auto folders = FolderRequests();
    const std::string start =
        std::string(chooser) == "folder" ? folders.back().startFolder : files.back().startFolder;
    starts.push_back(std::string(chooser) + " " + start);
  };
  // The type dialog's browse starts from its typed file's folder, rules, not the destination shown
  // just before.
  On(kWatchTypeTemplate, [&](UIWindow t) {
    UIUserClick(t, kTypeItemCoordinateFile);
    UIUserType(t, kTypeItemFile, rules + "/watch.crd");
    UIUserClick(t, kTypeItemBrowse);
    opened("file");
    UIUserClick(t, kUIIdOk);
  });
  // This set-up dialog opens after the type dialog's OK; its browse starts from the edit as typed.
  On(kWatchedFolderSetUpTemplate, [&](UIWindow s) {
    // The edit as typed, not the folder the settings held when the dialog opened.
    UIUserType(s, kSetUpInput, watched);
    UIPressButton(s, kSetUpBrowseInput);
    opened("folder");
    UIPressButton(s, kUIIdCancel);
  });
  RunProgram([&](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 3);
    UIUserClick(w, kMainItemIn);
    // Empty field and nothing chosen yet: the chooser opens at home.
    UIUserClick(w, kMainItemBrowseSource);  // empty field, nothing chosen yet
    opened("file");
    UIUserType(w, kMainItemSource, src + "/a.pdf");
    UIUserType(w, kMainItemControlFile, rules + "/a.crd");
    UIUserType(w, kMainItemDestination, out);
    UIUserClick(w, kMainItemBrowseSource);
    opened("file");
    UIUserClick(w, kMainItemBrowseControl);
    opened("file");
    UIUserClick(w, kMainItemBrowseDestination);
    opened("folder");
    UIUserClick(w, kMainItemWatchFolder);
    // A source chosen in src; the emptied control file's chooser opens there.
    ChooseNext(src + "/b.pdf");
    // The chosen source becomes the last choice; after the control file is emptied, its chooser
    // opens there, in src, not at rules.
    UIUserClick(w, kMainItemBrowseSource);
    opened("file");
    UIUserType(w, kMainItemControlFile, "");
    UIUserClick(w, kMainItemBrowseControl);
    opened("file");
    UIPressEscape(w);
  });
  // Eight openings in order: home, then each field's folder, the watch type's rules and set-up's
  // watched, then src twice.
  EXPECT_EQ(starts, (std::vector<std::string>{
                        "file " + home, "file " + src, "file " + rules, "folder " + out,
                        "file " + rules, "folder " + watched, "file " + src, "file " + src}));
  UIChooserForget();
}

// A relative source "four.pdf" with the current folder changed: the pages land beside it, not at
// the root.
TEST_F(MainDialogTest, SinglePagesWithASourceWithoutFolderGoIntoTheCurrentFolder) {
  TempDir work;
  const std::string source = work.File("four.pdf");
  std::filesystem::copy_file(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"), source);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The old folder is restored below, before the checks, so a failed check never leaves the
  // process in the temporary folder.
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  RunProgram([](UIWindow w) {
    UIUserSelect(w, kMainItemMethod, 2);
    UIUserType(w, kMainItemSource, "four.pdf");
    UIUserClick(w, kMainItemSplit);
    UICurrentBackend()->WaitServing([] { return !GuiAnyJobRunning(); }, 60000);
    UIUserClick(w, kUIIdOk);
  });
  ASSERT_EQ(chdir(old), 0);
  for (int page = 1; page <= 4; ++page) {
    EXPECT_TRUE(testsupport::FileExists(work.File("four_" + std::to_string(page) + ".pdf")))
        << page;
  }
  EXPECT_FALSE(testsupport::FileExists("/four_1.pdf"));
}

// Methods 3, 4 and 5 start one after another without waiting, so their workers may report at once
// through template 137.
TEST_F(MainDialogTest, EachMethodReachesItsEngineStart) {
  // Each job's worker reports on its own thread, and the three may report at once.
  std::mutex detailsLock;
  std::vector<std::string> details;
  On(137, [&](UIWindow w) {
    const std::string detail = UIItemText(w, 1034) + "|" + UIItemText(w, 1019);
    std::lock_guard<std::mutex> hold(detailsLock);
    details.push_back(detail);
    UIPressButton(w, kUIIdOk);
  });
  RunProgram([](UIWindow w) {
    UIUserType(w, kMainItemSource, "/in/a.pdf");
    // Set directly, so the control file is present for each method whether or not its edit accepts
    // typing.
    UISetItemText(w, kMainItemControlFile, "/in/a.crd");
    for (int32_t method : {3, 4, 5}) {
      UIUserSelect(w, kMainItemMethod, method);
      UIUserClick(w, kMainItemSplit);
    }
    UIPressEscape(w);
  });
  // Each start's worker tries the missing source and reports it.
  EXPECT_EQ(details, (std::vector<std::string>{"IO Error|/in/a.pdf", "IO Error|/in/a.pdf",
                                               "IO Error|/in/a.pdf"}));
}

// A source that is not a PDF, or whose cross-reference table is damaged, is named by the error
// dialog and by the status log's record of every method's split, as quorvexcl's last line names
// it: the library's report of such a file says nothing of which file it read.
TEST_F(MainDialogTest, EveryMethodsReportNamesTheSourceThatIsNoPdfOrIsDamaged) {
  // Inputs for every method: a control list, a coordinate rules file, a text file named .pdf and a
  // PDF with a damaged cross-reference.
  TempDir work;
  const std::string control = work.File("list.txt");
  testsupport::WriteFile(control, "1\tone.pdf\n");
  const std::string rules = work.File("rules.crd");
  testsupport::WriteFile(rules, "splitontextchange 60 720 400 690\n");
  const std::string notPdf = work.File("notes.pdf");
  testsupport::WriteFile(notPdf, "Some notes, no PDF.\n");
  const std::string damaged = work.File("damaged.pdf");
  testsupport::WriteFile(damaged,
                         "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nstartxref\n9\n%%EOF\n");
  struct Method {
    int32_t entry;  // in the method list
    const char* controlFile;
  };
  // Methods 2, 4 and 5 take no control file, so their text is empty.
  const Method methods[] = {{0, control.c_str()}, {1, control.c_str()}, {2, ""},
                            {3, rules.c_str()},   {4, ""},              {5, ""}};
  std::mutex detailsLock;
  std::vector<std::string> details;
  On(137, [&](UIWindow w) {
    std::lock_guard<std::mutex> hold(detailsLock);
    details.push_back(UIItemText(w, 1015) + "  " + UIItemText(w, 1019));
    UIPressButton(w, kUIIdOk);
  });
  for (const std::string& source : {notPdf, damaged}) {
    SCOPED_TRACE(source);
    for (const Method& method : methods) {
      SCOPED_TRACE(method.entry);
      // Cleared per run so details[0] is this run's first report.
      details.clear();
      RunProgram([&](UIWindow w) {
        UISetItemText(w, kMainItemControlFile, method.controlFile);
        UIUserSelect(w, kMainItemMethod, method.entry);
        UIUserType(w, kMainItemSource, source);
        UIUserClick(w, kMainItemSplit);
        UICurrentBackend()->WaitServing([] { return !GuiAnyJobRunning(); }, 60000);
        UIPressEscape(w);
      });
      ASSERT_FALSE(details.empty());
      EXPECT_NE(details[0].find("input: " + source), std::string::npos) << details[0];
      const std::string log = ReadFile(GuiStatusLogPath("quorvexgui"));
      // The record runs from the first "\r\nError: " to the next blank line; if none follows, end
      // is npos and substr keeps the rest.
      const size_t report = log.find("\r\nError: ");
      ASSERT_NE(report, std::string::npos) << log;
      const size_t end = log.find("\r\n\r\n", report + 2);
      EXPECT_NE(log.substr(report, end - report).find("input: " + source), std::string::npos)
          << log;
      // Removed so the next method's log holds only its own record; the harness removes the log
      // only in SetUp.
      std::remove(GuiStatusLogPath("quorvexgui").c_str());
    }
  }
}

// Each opening records four checkbox states, twelve in all; the second opening repeats the first
// because Escape applied nothing, and the third differs from the second in exactly the three boxes
// the OK changed.
TEST_F(MainDialogTest, OptionsShowTheCurrentValuesAndApplyOnlyOnOk) {
  Store("OverwriteOutput", "1");
  std::vector<int> seen;
  On(kOptionsTemplate, [&](UIWindow w) {
    for (int32_t item : {1048, 1050, 1049, 1056}) seen.push_back(UIIsItemChecked(w, item));
    UIUserClick(w, kOptionsItemSilent);
    UIUserClick(w, kOptionsItemLogging);
    UIPressEscape(w);
  });
  RunProgram([&](UIWindow w) {
    UIUserClick(w, kMainItemOptions);  // cancelled: nothing changes
    EXPECT_EQ(gSilentMode.load(), 0);
    // Replaces the Options handler for the next opening only; the map keeps one handler per
    // template.
    On(kOptionsTemplate, [&](UIWindow o) {
      for (int32_t item : {1048, 1050, 1049, 1056}) seen.push_back(UIIsItemChecked(o, item));
      UIUserClick(o, kOptionsItemSilent);
      UIUserClick(o, kOptionsItemUpdate);
      UIUserClick(o, kOptionsItemLogging);
      UIUserClick(o, kUIIdOk);
    });
    UIUserClick(w, kMainItemOptions);
    EXPECT_EQ(gSilentMode.load(), 1);
    On(kOptionsTemplate, [&](UIWindow o) {
      for (int32_t item : {1048, 1050, 1049, 1056}) seen.push_back(UIIsItemChecked(o, item));
      UIUserClick(o, kOptionsItemLogging);
      UIUserClick(o, kOptionsItemSilent);
      UIUserClick(o, kUIIdOk);
    });
    UIUserClick(w, kMainItemOptions);
    EXPECT_EQ(gSilentMode.load(), 0);
    UIUserClick(w, kUIIdOk);
  });
  // The first four values show the stored OverwriteOutput=1 among the defaults.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(Profile("Logging"), "1");
  EXPECT_EQ(Profile("SilentMode"), "0");
  EXPECT_EQ(Profile("UpdateNavigationalElements"), "1");
  // Logging on at start, off, on again: two first records.
  const std::string log = ReadFile(GuiStatusLogPath("quorvexgui"));
  size_t records = 0;
  for (size_t at = log.find("VORN Quorvex status log\r\n"); at != std::string::npos;
       at = log.find("VORN Quorvex status log\r\n", at + 1)) {
    ++records;
  }
  // Logging on at start writes one first record; turned off and on again it writes another, giving
  // two.
  EXPECT_EQ(records, 2u);
}

// The type dialog starts with radio 0 and its file and browse disabled; the coordinate choice
// enables both, and OK stores type 2 and the chosen file.
TEST_F(MainDialogTest, TheWatchedFolderTypeDialogKeepsItsLastOkAndCancelStartsNothing) {
  std::vector<std::string> seen;
  auto record = [&](UIWindow t) {
    seen.push_back(std::to_string(UIGetRadioGroup(t, kTypeItemSinglePages)) + ":" +
                   UIItemText(t, kTypeItemFile) + ":" +
                   std::to_string(UIIsItemEnabled(t, kTypeItemFile)) +
                   std::to_string(UIIsItemEnabled(t, kTypeItemBrowse)));
  };
  std::vector<std::string> reports;
  On(137, [&](UIWindow r) {
    reports.push_back(UIItemText(r, 1019));
    UIPressButton(r, kUIIdOk);
  });
  int setUps = 0;
  // Template 129's handler cancels; it runs once, after the first OK, since the second opening
  // ends with Escape.
  On(129, [&](UIWindow s) {
    ++setUps;
    UIPressButton(s, kUIIdCancel);
  });
  RunProgram([&](UIWindow w) {
    On(kWatchTypeTemplate, [&](UIWindow t) {
      record(t);
      UIUserClick(t, kTypeItemCoordinateFile);
      record(t);
      ChooseNext("/crd/rules.crd");
      UIUserClick(t, kTypeItemBrowse);
      UIUserClick(t, kUIIdOk);
    });
    UIUserClick(w, kMainItemWatchFolder);
    EXPECT_EQ(std::string(gWatchedFolderCoordinateFile), "/crd/rules.crd");
    On(kWatchTypeTemplate, [&](UIWindow t) {
      record(t);
      UIUserClick(t, kTypeItemControlFile);
      UIPressEscape(t);
    });
    UIUserClick(w, kMainItemWatchFolder);
    UIPressEscape(w);
  });
  // The second opening shows the stored type and file; its switch to control file is discarded by
  // Escape.
  EXPECT_EQ(seen, (std::vector<std::string>{"0::00", "2::11", "2:/crd/rules.crd:11"}));
  EXPECT_EQ(Profile("WatchFolderType"), "2");
  EXPECT_EQ(Profile("WatchFolderCoordinateFile"), "/crd/rules.crd");
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(setUps, 1);  // the OK only reaches the watched folder's set-up
  ASSERT_FALSE(Requests().empty());
  // The last file request is the type dialog's browse: extension "crd" and three filters.
  EXPECT_EQ(Requests().back().defaultExtension, "crd");
  EXPECT_EQ(Requests().back().filters.size(), 3u);
}

TEST_F(MainDialogTest, HelpWithoutTheUserGuideShowsItsMessage) {
  TempDir bin;
  testsupport::WriteFile(bin.File("xdg-open"), "#!/bin/sh\n[ -e \"$1\" ] || exit 2\nexit 0\n");
  chmod(bin.File("xdg-open").c_str(), 0700);
  testsupport::EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  RunProgram([](UIWindow w) {
    UIUserClick(w, kMainItemHelp);
    UIPressEscape(w);
  });
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string text = Boxes()[0].text;
  EXPECT_EQ(text.rfind("An error occured while attempting to open the help file.\n\n", 0), 0u);
  EXPECT_NE(text.find("/Quorvex_User_Guide.pdf"), std::string::npos);
}

// Installed, the program sits in bin/ and the guide in the install layout's guide folder; in the
// build tree the guide lies beside the program and wins. The opener gets the path as one
// argument, blanks and all.
TEST_F(MainDialogTest, HelpHandsTheGuideBesideTheProgramOrInstalledToTheOpener) {
  // The opener appends its first argument as one line, quoted, so the blank in "my prefix" stays
  // within one path.
  TempDir bin;
  const std::string opened = bin.File("opened");
  testsupport::WriteFile(bin.File("xdg-open"),
                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  chmod(bin.File("xdg-open").c_str(), 0700);
  testsupport::EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  TempDir prefix;
  const std::string program = prefix.File("my prefix/bin");
  const std::string installed =
      program + "/" + kInstalledDocFolder + "/" + kUserGuideName;
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(std::filesystem::path(installed).parent_path());
  testsupport::WriteFile(installed, "%PDF-1.4\n");
  const auto help = [&] {
    RunProgram(
        [](UIWindow w) {
          UIUserClick(w, kMainItemHelp);
          UIPressEscape(w);
        },
        program);
  };
  // First only the installed guide exists; after a guide is written beside the program, the second
  // Help opens that one.
  help();
  testsupport::WriteFile(program + "/" + kUserGuideName, "%PDF-1.4\n");
  help();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(opened), installed + "\n" + program + "/" + kUserGuideName + "\n");
}

// The assistant and About buttons each open their dialog; the menu command opens About again and
// resets the caption set just before.
TEST_F(MainDialogTest, AssistantAndAboutBoxesOpenAndTheMenuEntryRestoresTheCaption) {
  On(kAboutTemplate, [](UIWindow a) {
    EXPECT_EQ(UIGetWindowCaption(a), "About VORN PDF Quorvex");
    UIUserClick(a, kUIIdOk);
  });
  On(kAssistantTemplate, [](UIWindow a) {
    EXPECT_EQ(UIGetItemPicture(a, kAssistantItemPicture), kPictureAssistant);
    UIUserClick(a, kUIIdOk);
  });
  RunProgram([](UIWindow w) {
    UIUserClick(w, kMainItemAssistant);
    UIUserClick(w, kMainItemAbout);
    UISetWindowCaption(w, "changed");
    UIPressButton(w, kMainCommandAboutBox);
    EXPECT_EQ(UIGetWindowCaption(w), GuiTitle());
    UIPressEscape(w);
  });
  EXPECT_EQ(Opened(), (std::vector<int32_t>{kMainTemplate, kAssistantTemplate, kAboutTemplate,
                                            kAboutTemplate}));
}

}  // namespace main_dialog_test
}  // namespace guitest
