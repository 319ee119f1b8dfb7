// The windowed program in-process on the graphical back end: QTest drives the widgets the back
// end made, found by item id.
#include <gtest/gtest.h>

#include <QListWidget>
#include <sys/stat.h>
#include <QTabBar>
#include <filesystem>
#include <set>

#include "apps/common/about_box.h"
#include "apps/gui/gui_app.h"
#include "apps/gui/main_dialog.h"
#include "engine/diagnostics/debug_tools.h"
#include "engine/split/bookmarks.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_progress.h"
#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report.h"
#include "platform/sys/temp_root.h"
#include "platform/ui/ui_profile.h"
#include "tests/qt/qt_harness.h"
#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace qttest {
namespace qt_gui_test {

using testsupport::TempDir;

// Clicks the centre of the row in the list's viewport, as a mouse would, and then requires the
// record's selection to have followed. An assertion failure here leaves only this helper, not the
// test.
void SelectMethod(UIWindow main, int row) {
  auto* list = ItemWidget<QListWidget>(main, kMainItemMethod);
  ASSERT_NE(list, nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(row)).center());
  ASSERT_EQ(UIGetListSelection(main, kMainItemMethod), row);
}

// Returns the first child window built from the given template, or nullptr when there is none.
UIWindow ChildWithTemplate(UIWindow parent, int32_t templateId) {
  for (UIWindow child : UIGetChildWindows(parent)) {
    if (UIGetDialogTemplateId(child) == templateId) return child;
  }
  return nullptr;
}

// Clicks the centre of the tab at the index on the first QTabBar found under the dialog.
void PickTab(QWidget* about, int index) {
  auto* bar = about->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// Each test starts with no stored profile and with gSilentMode at 0. TearDown closes the status
// log and resets the mode again, so no test inherits either.
class QtGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(GuiProfilePath().c_str());
    gSilentMode = 0;
  }
  void TearDown() override {
    CloseStatusLog();
    gSilentMode = 0;
  }
};

// Each Click on the main dialog opens a modal dialog whose hook checks it and closes it, so one
// dialog is handled before the next opens. The final list records the order in which the hooks
// ran.
TEST_F(QtGuiTest, EveryDialogOfTheProgramIsLaidOutWithoutClippingOrOverlap) {
  ShownHooks hooks;
  std::vector<std::string> checked;
  hooks.On(kOptionsTemplate, [&](UIWindow w, QWidget* top) {
    CheckLayout(w, top, "options");
    checked.push_back("options");
    Click(w, kUIIdCancel);
  });
  hooks.On(kWatchTypeTemplate, [&](UIWindow w, QWidget* top) {
    // Choosing the coordinate-file type is expected to enable the file item before the layout
    // check.
    Click(w, kTypeItemCoordinateFile);
    EXPECT_TRUE(UIQtItemWidget(w, kTypeItemFile)->isEnabled());
    CheckLayout(w, top, "watch-type");
    checked.push_back("watch-type");
    Click(w, kUIIdCancel);
  });
  hooks.On(kAssistantTemplate, [&](UIWindow w, QWidget* top) {
    CheckLayout(w, top, "assistant");
    checked.push_back("assistant");
    Click(w, kUIIdOk);
  });
  hooks.On(kLicenseTemplate, [&](UIWindow w, QWidget* top) {
    CheckLayout(w, top, "license");
    checked.push_back("license");
    Click(w, kUIIdOk);
  });
  hooks.On(kAboutTemplate, [&](UIWindow w, QWidget* top) {
    CheckLayout(w, top, "about-box");
    // The About dialog hosts two page children; at first only the About page is visible, and
    // picking tab 1 swaps which page is shown.
    UIWindow about = ChildWithTemplate(w, kAboutPageTemplate);
    UIWindow info = ChildWithTemplate(w, kProductInfoPageTemplate);
    ASSERT_NE(about, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(UIQtWindowWidget(about)->isVisible());
    EXPECT_FALSE(UIQtWindowWidget(info)->isVisible());
    CheckLayout(about, UIQtWindowWidget(about), "about-page");
    EXPECT_TRUE(top->grab().save(QStringLiteral("screenshots/about-tab-about.png")));
    PickTab(top, 1);
    EXPECT_FALSE(UIQtWindowWidget(about)->isVisible());
    EXPECT_TRUE(UIQtWindowWidget(info)->isVisible());
    CheckLayout(info, UIQtWindowWidget(info), "product-info-page");
    EXPECT_TRUE(top->grab().save(QStringLiteral("screenshots/about-tab-product-info.png")));
    // Back on tab 0 so the page button being clicked is the visible one.
    PickTab(top, 0);
    Click(about, kAboutItemPageButton);
    checked.push_back("about");
    Click(w, kUIIdOk);
  });
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget* top) {
    // Rows 0 to 5, checked as main-method-1 to main-method-6.
    for (int method = 0; method < 6; ++method) {
      SelectMethod(w, method);
      CheckLayout(w, top, "main-method-" + std::to_string(method + 1));
    }
    checked.push_back("main");
    Click(w, kMainItemOptions);
    Click(w, kMainItemWatchFolder);
    Click(w, kMainItemAssistant);
    Click(w, kMainItemAbout);
    Click(w, kUIIdOk);
  });
  EXPECT_EQ(GuiRun(), 0);
  EXPECT_EQ(checked, (std::vector<std::string>{"main", "options", "watch-type", "assistant",
                                               "license", "about"}));
}

// Ends the dialog with the low 16 bits of wParam, the item id, so clicking OK makes
// UIDialogBoxParam return kUIIdOk.
intptr_t EndOnCommand(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == kUIMsgCommand) UIEndDialog(window, static_cast<intptr_t>(wParam & 0xFFFF));
  return message == kUIMsgInitDialog ? 1 : 0;
}

TEST_F(QtGuiTest, TheEnginesDialogsInTheProgramsStyle) {
  ShownHooks hooks;
  bool errorChecked = false;
  hooks.On(kErrorReportDialogId, [&](UIWindow w, QWidget* top) {
    EXPECT_EQ(UIGetWindowCaption(w), "VORN Quorvex - An error has occurred");
    CheckLayout(w, top, "error-report-137");
    errorChecked = true;
    Click(w, kUIIdOk);
  });
  EXPECT_EQ(UIDialogBoxParam(nullptr, kErrorReportDialogId, nullptr, EndOnCommand, 0), kUIIdOk);
  EXPECT_TRUE(errorChecked);
  // A modeless dialog: the call returns at once, so the test waits until its widget is visible
  // before checking its layout.
  UIWindow progress =
      UICreateDialogParam(nullptr, kJobProgressTemplate, nullptr, EndOnCommand, 0);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(UIGetWindowCaption(progress), "VORN Quorvex - Splitting Progress");
  ASSERT_TRUE(ServeUntil([&] { return UIQtWindowWidget(progress)->isVisible(); }));
  CheckLayout(progress, UIQtWindowWidget(progress), "progress-136");
  UIDestroyWindowFromAnyThread(progress);

  // The watched folder's set-up and its own window, the debug page number and the bookmark
  // level, as the program registers them.
  CheckDialogs(nullptr, nullptr, {{kWatchedFolderSetUpTemplate, "watch-setup-129"},
                                  {kWatchedFolderDialogTemplate, "watched-folder-138"},
                                  {kDebugPageNumberTemplate, "page-number-146"},
                                  {kBookmarkLevelTemplate, "bookmark-level-147"}});
}

// Sorted, so the comparison does not depend on directory order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(QtGuiTest, ARealSplitByControlFileFromTypedInput) {
  TempDir work;
  const std::string source = testsupport::CorpusPath("pdflatex-outline-classic.pdf");
  const std::string control = work.File("ranges.txt");
  // Each line is a page range, a tab, then an output name. "1-2" gives pages 0 and 1, "2-4" gives
  // 1, 2 and 3, and "3,1" gives 2 then 0, in the order written; the expected table below uses the
  // same zero-based pages.
  testsupport::WriteFile(control, "1-2\tfirst.pdf\n2-4\tsecond.pdf\n3,1\tthird.pdf\n");
  const std::string out = work.File("out");
  std::filesystem::create_directory(out);
  ShownHooks hooks;
  int progressShown = 0;
  // The progress dialog may show after the main hook has ended, so the count is awaited after
  // GuiRun.
  hooks.On(kJobProgressTemplate, [&](UIWindow, QWidget*) { ++progressShown; });
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget*) {
    Type(w, kMainItemSource, QString::fromStdString(source));
    SelectMethod(w, 0);
    EXPECT_EQ(UIItemText(w, kMainItemMethod), "");
    Type(w, kMainItemControlFile, QString::fromStdString(control));
    Click(w, kMainItemIn);
    Type(w, kMainItemDestination, QString::fromStdString(out));
    ASSERT_TRUE(UIQtItemWidget(w, kMainItemSplit)->isEnabled());
    Click(w, kMainItemSplit);
    // The job must finish before OK closes the main dialog, or the files checked below might not
    // exist yet.
    EXPECT_TRUE(ServeUntil([] { return !GuiAnyJobRunning(); }));
    Click(w, kUIIdOk);
  });
  EXPECT_EQ(GuiRun(), 0);
  ASSERT_TRUE(ServeUntil([&] { return progressShown > 0; }));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"first.pdf", "second.pdf", "third.pdf"}));
  const auto pages = testsupport::PageTexts(source);
  ASSERT_EQ(pages.size(), 4u);
  const std::pair<const char*, std::vector<int>> expected[] = {
      {"first.pdf", {0, 1}}, {"second.pdf", {1, 2, 3}}, {"third.pdf", {2, 0}}};
  for (const auto& [name, indexes] : expected) {
    const std::string path = out + "/" + name;
    // Each output must pass qpdf --check and hold the source's page texts in the expected order.
    EXPECT_EQ(testsupport::RunCommand("qpdf --check " + testsupport::Quoted(path) + " >/dev/null"),
              0)
        << name;
    std::vector<std::string> want;
    for (int i : indexes) want.push_back(pages[static_cast<size_t>(i)]);
    EXPECT_EQ(testsupport::PageTexts(path), want) << name;
  }
  // The control file typed into the dialog is stored in the profile under ControlFile.
  EXPECT_EQ(UIProfileGetString(GuiProfilePath(), kProfileSection, "ControlFile", ""), control);
}

TEST_F(QtGuiTest, AnEncryptedSourceIsReportedWhileTheMainDialogStillAnswers) {
  TempDir work;
  ShownHooks hooks;
  std::string reported;
  std::string reportedText;
  std::string answered;
  UIWindow main = nullptr;
  hooks.On(kErrorReportDialogId, [&](UIWindow report, QWidget*) {
    // The report belongs to a thread other than the one running this hook.
    EXPECT_NE(UIGetWindowThreadId(report), PlatformThreadCurrentId());
    reported = UIItemText(report, kErrorItemNumber);
    reportedText = UIItemText(report, kErrorItemText);
    // The worker waits for its report; the main dialog takes typing meanwhile.
    Type(main, kMainItemBaseName, QStringLiteral("answered"));
    answered = UIItemText(main, kMainItemBaseName);
    Click(report, kUIIdOk);
  });
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget*) {
    main = w;
    SelectMethod(w, 2);
    Type(w, kMainItemSource,
         QString::fromStdString(testsupport::CorpusPath("libreoffice-encrypted.pdf")));
    Click(w, kMainItemIn);
    Type(w, kMainItemDestination, QString::fromStdString(work.path()));
    Click(w, kMainItemSplit);
    EXPECT_TRUE(ServeUntil([] { return !GuiAnyJobRunning(); }));
    QTest::keyClick(UIQtWindowWidget(w), Qt::Key_Escape);
  });
  EXPECT_EQ(GuiRun(), 0);
  // The encrypted source is refused with error 103, and no output file is left.
  EXPECT_EQ(reported, "Error Number: 103");
  EXPECT_EQ(reportedText, "Encrypted PDF files are not supported.");
  EXPECT_EQ(answered, "answered");
  EXPECT_TRUE(FilesIn(work.path()).empty());
}

// Lists everything under the temporary root; comparing the set before and after shows whether the
// jobs left folders behind.
std::set<std::string> JobFolders() {
  std::string root, why;
  EXPECT_EQ(PlatformTempRoot(&root, &why), 0);
  std::set<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    folders.insert(entry.path().string());
  }
  return folders;
}

TEST_F(QtGuiTest, ExitWithAPausedUpdateModeSplitAndAWatchedFolderEndsBothAndKeepsEveryFragment) {
  TempDir work;
  TempDir watch;
  const std::string names[] = {"input", "busy", "output", "done", "error"};
  const int32_t setUpItems[] = {kSetUpInput, kSetUpBusy, kSetUpOutput, kSetUpDone, kSetUpError};
  for (const auto& name : names) std::filesystem::create_directories(watch.File(name));
  const std::set<std::string> before = JobFolders();
  ShownHooks hooks;
  hooks.On(kWatchTypeTemplate, [](UIWindow t, QWidget*) {
    Click(t, kTypeItemSinglePages);
    Click(t, kUIIdOk);
  });
  hooks.On(kWatchedFolderSetUpTemplate, [&](UIWindow s, QWidget*) {
    // names[i] and setUpItems[i] pair up: each set-up item gets the matching subfolder created
    // above.
    for (int i = 0; i < 5; ++i) Type(s, setUpItems[i], QString::fromStdString(watch.File(names[i])));
    Click(s, kUIIdOk);
  });
  hooks.On(kOptionsTemplate, [](UIWindow o, QWidget*) {
    Click(o, kOptionsItemUpdate);
    Click(o, kUIIdOk);
  });
  UIWindow progress = nullptr;
  hooks.On(kJobProgressTemplate, [&](UIWindow p, QWidget*) { progress = p; });
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget*) {
    Click(w, kMainItemWatchFolder);
    // The watched-folder job has to be running before the split starts, so both are running at
    // Exit.
    ASSERT_TRUE(ServeUntil([] { return GuiAnyJobRunning(); }));
    // The options hook turns Update on; its stored value 1 is checked after the program ends.
    Click(w, kMainItemOptions);
    SelectMethod(w, 2);
    Type(w, kMainItemSource,
         QString::fromStdString(testsupport::CorpusPath("geotopo-117-pages-outlines.pdf")));
    Click(w, kMainItemIn);
    Type(w, kMainItemDestination, QString::fromStdString(work.path()));
    Click(w, kMainItemSplit);
    // A few fragments held, then paused, then Exit.
    ASSERT_TRUE(ServeUntil([&] {
      return progress != nullptr && std::atoi(UIItemText(progress, kJobItemFilesDone).c_str()) >= 5;
    }));
    // Pause first, then OK on the main dialog, so Exit comes while the split is paused.
    Click(progress, kJobItemPause);
    Click(w, kUIIdOk);
  });
  // The paused split does not hold the Exit: the program ends (a hang here is the fault).
  EXPECT_EQ(GuiRun(), 0);
  EXPECT_EQ(UIProfileGetInt(GuiProfilePath(), kProfileSection, "UpdateNavigationalElements", 0),
            1);
  const auto files = FilesIn(work.path());
  for (const auto& name : files) {
    // A name of four characters or fewer is compared whole, so only ".pdf" itself would pass.
    EXPECT_EQ(name.size() > 4 ? name.substr(name.size() - 4) : name, ".pdf") << name;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check " + testsupport::Quoted(work.File(name)) +
                                      " >/dev/null"),
              0)
        << name;
  }
  // At least the 5 fragments awaited before the pause are kept.
  EXPECT_GE(files.size(), 5u);
  EXPECT_EQ(JobFolders(), before);
  // The watched folder's set-up is stored for the command line.
  gWatchedFolderSettings = WatchedFolderSettings{};
  WatchedFolderLoadSettings();
  EXPECT_EQ(std::string(gWatchedFolderSettings.inputFolder), watch.File("input"));
  EXPECT_EQ(std::string(gWatchedFolderSettings.errorFolder), watch.File("error"));
}

}  // namespace qt_gui_test
}  // namespace qttest

namespace qttest {
namespace qt_gui_test {

// The link's current colour, as its palette's WindowText.
QColor TextColour(QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

TEST_F(QtGuiTest, LinksFollowClicksAndSpaceAndShowTheirStateInColour) {
  TempDir bin;
  // The script appends its first argument to the file opened, one per line, so the order of opens
  // is kept.
  testsupport::WriteFile(bin.File("xdg-open"),
                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + bin.File("opened") + "'\n");
  chmod(bin.File("xdg-open").c_str(), 0700);
  testsupport::EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  ShownHooks hooks;
  std::vector<QColor> colours;
  hooks.On(kAboutTemplate, [&](UIWindow w, QWidget*) {
    UIWindow page = ChildWithTemplate(w, kAboutPageTemplate);
    QWidget* web = UIQtItemWidget(page, kAboutItemWebLink);
    QWidget* email = UIQtItemWidget(page, kAboutItemEmailLink);
    ASSERT_NE(web, nullptr);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(web->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(web->font().underline());
    EXPECT_EQ(web->toolTip().toStdString(), "https://www.kestrine.example/quorvex/");
    colours.push_back(TextColour(web));
    // (3, 3) lies inside the link. The colour goes from blue (0, 0, 255) before the click to (0,
    // 128, 128) while focused, then to (128, 0, 128) once the focus leaves.
    QTest::mouseClick(web, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ServeUntil([&] { return TextColour(web) == QColor(0, 128, 128); });
    colours.push_back(TextColour(web));  // focused
    email->setFocus(Qt::TabFocusReason);
    ServeUntil([&] { return TextColour(web) == QColor(128, 0, 128); });
    colours.push_back(TextColour(web));  // visited
    // Space on the e-mail link opens it, after the web link's click, which sets the order of the
    // two lines in the log.
    QTest::keyClick(email, Qt::Key_Space);
    Click(w, kUIIdOk);
  });
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget*) {
    Click(w, kMainItemAbout);
    QTest::keyClick(UIQtWindowWidget(w), Qt::Key_Escape);
  });
  EXPECT_EQ(GuiRun(), 0);
  EXPECT_EQ(colours, (std::vector<QColor>{QColor(0, 0, 255), QColor(0, 128, 128),
                                          QColor(128, 0, 128)}));
  EXPECT_EQ(testsupport::ReadFile(bin.File("opened")),
            "https://www.kestrine.example/quorvex/\nmailto:info@kestrine.example\n");
}

}  // namespace qt_gui_test
}  // namespace qttest

namespace qttest {
namespace qt_gui_test {

// Found under Xvfb: showing the record again (on any focus change) set each edit's limit anew,
// which drops the selection a Tab into the edit makes, so typing appended instead of replacing.
TEST_F(QtGuiTest, TabbingIntoAnEditSelectsItsTextSoTypingReplacesIt) {
  testsupport::TempDir work;
  // The source edit starts with old text, so typing must replace it for the result to be exactly
  // "/new.pdf".
  UIProfileWriteString(GuiProfilePath(), kProfileSection, "SourcePDF", "/old/source.pdf");
  ShownHooks hooks;
  std::string typed;
  hooks.On(kMainTemplate, [&](UIWindow w, QWidget* top) {
    QWidget* list = UIQtItemWidget(w, kMainItemMethod);
    list->setFocus(Qt::OtherFocusReason);
    ServeUntil([&] { return UIGetFocusItem(w) == kMainItemMethod; });
    // The Tab goes to whichever widget holds the focus, as a keyboard would send it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ServeUntil([&] { return UIGetFocusItem(w) == kMainItemSource; });
    ASSERT_TRUE(ServeUntil([] { return !UIQtRefreshPending(); }));  // past the refresh
    // Typed only after the refresh, so a refresh that dropped the selection would leave
    // "/old/source.pdf/new.pdf".
    QTest::keyClicks(QApplication::focusWidget(), "/new.pdf");
    typed = UIItemText(w, kMainItemSource);
    QTest::keyClick(top, Qt::Key_Escape);
  });
  EXPECT_EQ(GuiRun(), 0);
  EXPECT_EQ(typed, "/new.pdf");
}

}  // namespace qt_gui_test
}  // namespace qttest
