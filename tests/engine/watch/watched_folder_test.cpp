// Watched folders run in-process: their thread, the watcher dialog on the test's thread, the
// set-up dialog played by a script, and the settings' registry value.
#include "engine/watch/watched_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/worker/job_progress.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui_checks.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_positions.h"
#include "platform/ui/ui_queue.h"
#include "tests/engine/job/job_fixture.h"
#include "tests/support/wait_until.h"

namespace watched_folder_test {

namespace fs = std::filesystem;
using testsupport::CorpusPath;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Passes of the poll threads that found nothing more to take.
std::atomic<int> gIdlePasses{0};
void CountIdlePass(const SplitJob*) { gIdlePasses.fetch_add(1); }

class WatchedFolderTest : public jobtest::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    previousIdleHook_ = WatchedFolderSetIdleHook(&CountIdlePass);
    for (const char* name : {"in", "out", "busy", "done", "error", "stage"}) {
      fs::create_directories(Folder(name));
    }
    UIRegisterDialogTemplate(nullptr, WatchedFolderDialogTemplate());
    UIRegisterDialogTemplate(nullptr, WatchedFolderSetUpTemplate());
    savedSettings_ = gWatchedFolderSettings;
  }

  void TearDown() override {
    StopAll();
    WatchedFolderSetIdleHook(previousIdleHook_);
    gWatchedFolderSettings = savedSettings_;
    JobTest::TearDown();
  }

  std::string Folder(const std::string& name) const { return temp_.File(name); }

  ErrorNumber StartPages() {
    return WatchedFolderStart(nullptr, nullptr, nullptr, Folder("busy").c_str(),
                              Folder("in").c_str(), Folder("out").c_str(),
                              Folder("done").c_str(), Folder("error").c_str(),
                              WatchModeSinglePages, 0, 1, NamingAddSuffix, 0);
  }

  // Puts a whole file into the input folder at once, as a move from elsewhere does.
  void Drop(const std::string& name, const std::string& bytes) {
    const std::string staged = Folder("stage") + "/" + name;
    WriteFile(staged, bytes);
    fs::last_write_time(staged, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    fs::rename(staged, Folder("in") + "/" + name);
  }

  // Serves this thread's messages (the watcher dialogs live here) until done() holds.
  static bool Serving(const std::function<bool()>& done) {
    return testsupport::WaitUntil(done, [] {
      UIMessage message;
      while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
    });
  }
  static bool WaitFor(const std::string& path) {
    return Serving([&] { return FileExists(path); });
  }
  // Waits until the poll thread has come to the end of `passes` more passes than it had at the
  // call; the pass under way counts as one of them.
  static bool WaitForIdlePasses(int passes) {
    const int wanted = gIdlePasses.load() + passes;
    return Serving([wanted] { return gIdlePasses.load() >= wanted; });
  }

  // Stops every job and waits until each has ended; the records stay in the table, readable.
  static void StopAndWait() {
    for (int32_t i = 0; i < SplitJobTableCount(); ++i) SplitJobTableGet(i)->cancel.store(1);
    EXPECT_TRUE(Serving([] {
      for (int32_t i = 0; i < SplitJobTableCount(); ++i) {
        if (SplitJobTableGet(i)->finished.load() == 0) return false;
      }
      return true;
    })) << "a watched folder never ended";
  }

  static void StopAll() {
    StopAndWait();
    SplitJobTableReap();
  }

  WatchedFolderSettings savedSettings_{};
  WatchedFolderIdleHook previousIdleHook_ = nullptr;
};

TEST_F(WatchedFolderTest, SinglePagesGoIntoASubfolderAndInputsAreNumberedInDone) {
  testsupport::SilentModeScope silent(1);
  ASSERT_EQ(StartPages(), 0u);
  const std::string pdf = ReadFile(CorpusPath("outlines-4-pages.pdf"));
  Drop("report.pdf", pdf);
  ASSERT_TRUE(WaitFor(Folder("done") + "/report.pdf"));
  for (int page = 1; page <= 4; ++page) {
    EXPECT_TRUE(FileExists(Folder("out") + "/report/report" + std::to_string(page) + ".pdf"));
  }
  Drop("report.pdf", pdf);
  ASSERT_TRUE(WaitFor(Folder("done") + "/report_2.pdf"));
  EXPECT_EQ(ReadFile(Folder("done") + "/report.pdf"), pdf);
  EXPECT_EQ(ReadFile(Folder("done") + "/report_2.pdf"), pdf);
  // The second run's fragments did not replace the first's.
  EXPECT_TRUE(FileExists(Folder("out") + "/report/report1_1.pdf"));
  EXPECT_TRUE(fs::is_empty(Folder("busy")));
}

TEST_F(WatchedFolderTest, UpdateModeTakesInputAfterInput) {
  testsupport::SilentModeScope silent(1);
  ASSERT_EQ(WatchedFolderStart(nullptr, nullptr, nullptr, Folder("busy").c_str(),
                               Folder("in").c_str(), Folder("out").c_str(),
                               Folder("done").c_str(), Folder("error").c_str(),
                               WatchModeSinglePages, 0, 1, NamingAddSuffix, 1),
            0u);
  const std::string pdf = ReadFile(CorpusPath("outlines-4-pages.pdf"));
  // Each run holds its fragments in the watched folder's one job folder, which must outlive
  // the run before it.
  for (const char* name : {"first", "second"}) {
    Drop(std::string(name) + ".pdf", pdf);
    ASSERT_TRUE(WaitFor(Folder("done") + "/" + name + ".pdf")) << name;
    EXPECT_TRUE(FileExists(Folder("out") + "/" + name + "/" + name + "4.pdf")) << name;
  }
  EXPECT_TRUE(fs::is_empty(Folder("error")));
  const std::string jobFolder = SplitJobTableGet(0)->tempFolder;
  StopAndWait();
  EXPECT_FALSE(fs::exists(jobFolder));  // and goes, empty, when the watched folder ends
}

// A missing input folder is reported once, with its number and path; the watched folder keeps
// looking, takes inputs once the folder is there, and reports a new loss again.
TEST_F(WatchedFolderTest, AMissingInputFolderIsReportedOnceAndAgainAfterANewLoss) {
  testsupport::SilentModeScope silent(1);
  StatusLogCapture log;
  auto reports = [&] {
    const std::string text = log.Content();
    int count = 0;
    for (size_t at = text.find(kTextInputFolderMissing); at != std::string::npos;
         at = text.find(kTextInputFolderMissing, at + 1)) {
      ++count;
    }
    return count;
  };
  auto waitForReports = [&](int wanted) {
    return Serving([&] { return reports() >= wanted; }) && reports() == wanted;
  };
  fs::remove(Folder("in"));
  ASSERT_EQ(StartPages(), 0u);
  ASSERT_TRUE(waitForReports(1)) << log.Content();
  EXPECT_NE(log.Content().find("Directory not found. (409)"), std::string::npos)
      << log.Content();
  EXPECT_NE(log.Content().find(Folder("in")), std::string::npos) << log.Content();
  // A later pass does not report it again: the pass that reported ends, then a whole one more.
  ASSERT_TRUE(WaitForIdlePasses(2));
  EXPECT_EQ(reports(), 1);

  fs::create_directories(Folder("in"));
  Drop("late.pdf", ReadFile(CorpusPath("outlines-4-pages.pdf")));
  ASSERT_TRUE(WaitFor(Folder("done") + "/late.pdf"));
  fs::remove(Folder("in"));
  EXPECT_TRUE(waitForReports(2)) << log.Content();
  EXPECT_EQ(SplitJobTableGet(0)->finished.load(), 0);  // still watching
}

// Busy, done and error folders that do not exist are made, with the folders above them. When
// done or error cannot be made (a file stands in its place) the input stays in busy, and the
// report says so with the system's reason and the destination it was going to.
TEST_F(WatchedFolderTest, MissingFoldersAreMadeAndAFailedMoveIsReportedAsItWas) {
  testsupport::SilentModeScope silent(1);
  StatusLogCapture log;
  const std::string busy = Folder("work/busy");
  const std::string done = Folder("filed/done");
  const std::string error = Folder("filed/error");
  ASSERT_EQ(WatchedFolderStart(nullptr, nullptr, nullptr, busy.c_str(), Folder("in").c_str(),
                               Folder("out").c_str(), done.c_str(), error.c_str(),
                               WatchModeSinglePages, 0, 1, NamingAddSuffix, 0),
            0u);
  const std::string pdf = ReadFile(CorpusPath("outlines-4-pages.pdf"));
  const std::string broken = pdf.substr(0, 300);
  Drop("good.pdf", pdf);
  Drop("broken.pdf", broken);
  ASSERT_TRUE(WaitFor(done + "/good.pdf"));
  ASSERT_TRUE(WaitFor(error + "/broken.pdf"));
  EXPECT_EQ(ReadFile(done + "/good.pdf"), pdf);
  EXPECT_EQ(ReadFile(error + "/broken.pdf"), broken);
  EXPECT_TRUE(fs::is_empty(busy));
  // The library's report of the broken input says which input it is about.
  EXPECT_NE(log.Content().find("  Input file: " + busy + "/broken.pdf\r\n"), std::string::npos)
      << log.Content();

  struct Case {
    const char* which;
    std::string folder;
    std::string bytes;
  };
  const Case cases[] = {{"done", done, pdf}, {"error", error, broken}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    const std::string name = "late" + std::to_string(++number) + ".pdf";
    fs::remove_all(c.folder);
    WriteFile(c.folder, "a file where the folder belongs");
    const size_t before = log.Content().size();
    const std::string where = "source: " + busy + "/" + name +
                              " (it stays in the busy folder)  dest: " + c.folder + "/" + name;
    Drop(name, c.bytes);
    EXPECT_TRUE(Serving([&] { return log.Content().find(where, before) != std::string::npos; }));
    const std::string report = log.Content().substr(before);
    EXPECT_NE(report.find(std::string("Error moving file to '") + c.which +
                          "' folder.  number = " + std::to_string(ENOTDIR) + "  " +
                          std::strerror(ENOTDIR) + "  Input file: " + busy + "/" + name +
                          "\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(where), std::string::npos) << report;
    // The system's failure, not a name that was taken.
    const std::string head = "Error: IO Error (403)  from source code";
    const size_t first = report.find(head);
    EXPECT_NE(first, std::string::npos) << report;
    EXPECT_NE(report.find(head, first + 1), std::string::npos) << report;
    EXPECT_EQ(report.find("(419)"), std::string::npos) << report;
    EXPECT_EQ(ReadFile(busy + "/" + name), c.bytes);
    EXPECT_EQ(ReadFile(c.folder), "a file where the folder belongs");
  }
}

// A busy folder that cannot be made keeps each input in the input folder, where every pass
// finds it again: its failed move is reported once (with the input it concerns), not at every
// pass, and again once the folder has worked and failed anew.
TEST_F(WatchedFolderTest, AMoveThatKeepsFailingIsReportedOnce) {
  testsupport::SilentModeScope silent(1);
  StatusLogCapture log;
  const std::string busy = Folder("busy");
  fs::remove_all(busy);
  WriteFile(busy, "a file where the folder belongs");
  ASSERT_EQ(StartPages(), 0u);
  const std::string pdf = ReadFile(CorpusPath("outlines-4-pages.pdf"));
  Drop("stuck.pdf", pdf);
  const std::string head = "Error moving file to 'busy' folder.";
  auto count = [&](const std::string& text) {
    const std::string content = log.Content();
    int n = 0;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) {
      ++n;
    }
    return n;
  };
  ASSERT_TRUE(Serving([&] { return count(head) > 0; })) << log.Content();
  // Two more passes, each trying the move again: the one that reported ends, then two more.
  ASSERT_TRUE(WaitForIdlePasses(3));
  EXPECT_EQ(count(head), 1) << log.Content();
  EXPECT_EQ(count("source: " + Folder("in") + "/stuck.pdf  dest: " + busy + "/stuck.pdf"), 1)
      << log.Content();
  EXPECT_EQ(count("  Input file: " + Folder("in") + "/stuck.pdf\r\n"), 1) << log.Content();
  EXPECT_EQ(ReadFile(Folder("in") + "/stuck.pdf"), pdf);
  EXPECT_FALSE(fs::exists(Folder("out") + "/stuck"));  // made once the input is in busy

  // Once the folder works the input goes through; a new failure is reported again.
  fs::remove(busy);
  ASSERT_TRUE(WaitFor(Folder("done") + "/stuck.pdf"));
  fs::remove_all(busy);
  WriteFile(busy, "a file again");
  Drop("stuck.pdf", pdf);
  EXPECT_TRUE(Serving([&] { return count(head) >= 2; })) << log.Content();
  EXPECT_EQ(count(head), 2) << log.Content();
}

TEST_F(WatchedFolderTest, ErrorItemsShowAfterAFailureAndStayAndDialogsCascade) {
  testsupport::SilentModeScope loud(0);
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  script.messageBox = [](UIWindow, const std::string&, const std::string&, uint32_t) {
    return int{kUIIdOk};
  };
  UIScopedHeadlessScript scope(script);
  gWatchedFolderCascade.store(1);
  ASSERT_EQ(StartPages(), 0u);
  UIWindow dialog = SplitJobTableGet(0)->dialog.load();
  ASSERT_NE(dialog, nullptr);
  int32_t x = 0, y = 0;
  ASSERT_EQ(UIGetWindowPosition(dialog, &x, &y), 1);
  EXPECT_EQ(x, 55);
  EXPECT_EQ(y, 70);
  EXPECT_FALSE(UIIsItemVisible(dialog, kWatcherItemErrorPicture));
  EXPECT_FALSE(UIIsItemVisible(dialog, kWatcherItemErrorText));

  const std::string pdf = ReadFile(CorpusPath("outlines-4-pages.pdf"));
  Drop("broken.pdf", pdf.substr(0, 300));
  ASSERT_TRUE(WaitFor(Folder("error") + "/broken.pdf"));
  EXPECT_EQ(ReadFile(Folder("error") + "/broken.pdf"), pdf.substr(0, 300));
  Drop("good.pdf", pdf);
  ASSERT_TRUE(WaitFor(Folder("done") + "/good.pdf"));
  EXPECT_TRUE(UIIsItemVisible(dialog, kWatcherItemErrorPicture));
  EXPECT_TRUE(UIIsItemVisible(dialog, kWatcherItemErrorText));
  EXPECT_EQ(UIItemText(dialog, kWatcherItemErrorText), kTextWatcherErrors);

  // The next dialogs stand at their places in the cascade, which wraps.
  gWatchedFolderCascade.store(10);
  ASSERT_EQ(StartPages(), 0u);
  ASSERT_EQ(StartPages(), 0u);
  const int32_t expected[][2] = {{25, 150}, {55, 190}};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(UIGetWindowPosition(SplitJobTableGet(i + 1)->dialog.load(), &x, &y), 1);
    EXPECT_EQ(x, expected[i][0]);
    EXPECT_EQ(y, expected[i][1]);
  }
  EXPECT_EQ(gWatchedFolderCascade.load(), 12);
}

TEST_F(WatchedFolderTest, ClosingTheWatcherDialogEndsTheWatchedFolder) {
  testsupport::SilentModeScope loud(0);
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scope(script);
  ASSERT_EQ(StartPages(), 0u);
  SplitJob* job = SplitJobTableGet(0);
  UIClickClose(job->dialog.load());
  EXPECT_EQ(job->cancel.load(), 1);
}

TEST_F(WatchedFolderTest, RefusesEmptyFoldersAndKeepsPlacementPerFolder) {
  testsupport::SilentModeScope silent(1);
  EXPECT_EQ(WatchedFolderStart(nullptr, nullptr, nullptr, "", Folder("in").c_str(),
                               Folder("out").c_str(), Folder("done").c_str(),
                               Folder("error").c_str(), WatchModeSinglePages, 0, 1,
                               NamingAddSuffix, 0),
            kErrBadParameter);
  EXPECT_EQ(SplitJobTableCount(), 0);
  // A coordinate file that cannot be opened is refused before the watch starts, named with the
  // system's reason.
  const uint32_t first = gFirstErrorCode.exchange(0);
  const std::string missing = Folder("missing.crd");
  EXPECT_EQ(WatchedFolderStart(nullptr, nullptr, missing.c_str(), Folder("busy").c_str(),
                               Folder("in").c_str(), Folder("out").c_str(),
                               Folder("done").c_str(), Folder("error").c_str(),
                               WatchModeCoordinateFile, 1, 1, NamingAddSuffix, 0),
            kErrIO);
  EXPECT_EQ(SplitJobTableCount(), 0);
  EXPECT_EQ(GetFirstErrorFile(), "coordinate file: " + missing);
  EXPECT_EQ(GetFirstErrorReason(), "No such file or directory");
  gFirstErrorCode.store(first);

  // A coordinate-file folder without subfolders changes its own placement only.
  gWatchedFolderSettings.placement = 0;
  const std::string rules = Folder("rules.crd");
  WriteFile(rules, "extracttext 10 10 5 0\n");  // refused by the reader: inputs go to error
  ASSERT_EQ(WatchedFolderStart(nullptr, nullptr, rules.c_str(), Folder("busy").c_str(),
                               Folder("in").c_str(), Folder("out").c_str(),
                               Folder("done").c_str(), Folder("error").c_str(),
                               WatchModeCoordinateFile, 1, 1, NamingAddSuffix, 0),
            0u);
  Drop("scan.pdf", ReadFile(CorpusPath("outlines-4-pages.pdf")));
  ASSERT_TRUE(WaitFor(Folder("error") + "/scan.pdf"));
  StopAndWait();  // the folder's own fields are read once its thread has ended
  EXPECT_EQ(SplitJobTableGet(0)->settings.placement, 1);
  EXPECT_EQ(gWatchedFolderSettings.placement, 0);
  EXPECT_FALSE(fs::exists(Folder("out") + "/scan"));
}

// Mode 303: a PDF with a page whose text cannot be read is split whole, but the failure is
// reported with its number and the input goes to the error folder; a coordinate file the reader
// refuses sends every input there with the reader's number.
TEST_F(WatchedFolderTest, CoordinateFileFailuresAreReportedAndFileTheInputAsAnError) {
  testsupport::SilentModeScope silent(1);
  const uint32_t first = gFirstErrorCode.exchange(0);
  const std::string rules = Folder("stage") + "/rules.crd";
  WriteFile(rules, "splitontextchange 60 720 400 690\n");
  ASSERT_EQ(WatchedFolderStart(nullptr, nullptr, rules.c_str(), Folder("busy").c_str(),
                               Folder("in").c_str(), Folder("out").c_str(),
                               Folder("done").c_str(), Folder("error").c_str(),
                               WatchModeCoordinateFile, 1, 1, NamingAddSuffix, 0),
            0u);
  Drop("scan.pdf", ReadFile(std::string(QUORVEX_SOURCE_DIR) +
                            "/tests/fixtures/real-world/unreadable-page-broken-flate.pdf"));
  ASSERT_TRUE(WaitFor(Folder("error") + "/scan.pdf"));
  EXPECT_EQ(gFirstErrorCode.load(), kErrZlib);
  for (const char* name : {"scan.pdf", "scan_1.pdf", "scan_2.pdf"}) {
    EXPECT_TRUE(FileExists(Folder("out") + "/" + name)) << name;
  }

  gFirstErrorCode.store(0);
  WriteFile(rules, "extracttext 10 10 5 0\n");
  Drop("other.pdf", ReadFile(CorpusPath("outlines-4-pages.pdf")));
  ASSERT_TRUE(WaitFor(Folder("error") + "/other.pdf"));
  EXPECT_EQ(gFirstErrorCode.load(), kErrIrregularRect);
  EXPECT_FALSE(FileExists(Folder("out") + "/other.pdf"));
  StopAll();
  gFirstErrorCode.store(first);
}

// An input whose split fails leaves no subfolder in the output folder, in every mode that makes
// one, and the report that failed it names it for the program's last line (the input in hand,
// where it was then), as a single split's names its input.
TEST_F(WatchedFolderTest, AFailedInputLeavesNoSubfolderAndIsNamedForTheLastLine) {
  testsupport::SilentModeScope silent(1);
  const uint32_t firstBefore = gFirstErrorCode.exchange(0);
  const std::string broken = ReadFile(CorpusPath("outlines-4-pages.pdf")).substr(0, 300);
  const std::string brokenPath = Folder("stage") + "/broken-source.pdf";
  WriteFile(brokenPath, broken);
  const std::string rules = Folder("stage") + "/rules.crd";
  WriteFile(rules, "splitontextchange 60 720 400 690\n");
  struct Case {
    WatchMode mode;
    const char* coordinateFile;
    const char* name;
    std::string bytes;
    const char* subfolder;
  };
  const Case cases[] = {
      {WatchModeSinglePages, nullptr, "pages.pdf", broken, "pages"},
      // WatchedFolderStart takes "*.pdf" in every mode: the control file is named so.
      {WatchModeControlFile, nullptr, "list.pdf", brokenPath + "\n1\tone.pdf\n", "list"},
      {WatchModeCoordinateFile, rules.c_str(), "rules.pdf", broken, "rules"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFirstErrorCode.store(0);
    ASSERT_EQ(WatchedFolderStart(nullptr, nullptr, c.coordinateFile, Folder("busy").c_str(),
                                 Folder("in").c_str(), Folder("out").c_str(),
                                 Folder("done").c_str(), Folder("error").c_str(), c.mode, 0, 1,
                                 NamingAddSuffix, 0),
              0u);
    Drop(c.name, c.bytes);
    ASSERT_TRUE(WaitFor(Folder("error") + "/" + c.name));
    StopAll();
    EXPECT_EQ(gFirstErrorCode.load(), kErrNoStartXRef);
    EXPECT_EQ(GetFirstErrorFile(), "Input file: " + Folder("busy") + "/" + c.name);
    EXPECT_FALSE(fs::exists(Folder("out") + "/" + c.subfolder)) << "an empty subfolder stayed";
  }
  // A subfolder that was there before the input stays, also empty.
  fs::create_directories(Folder("out") + "/pages");
  ASSERT_EQ(StartPages(), 0u);
  Drop("pages.pdf", broken);
  ASSERT_TRUE(WaitFor(Folder("error") + "/pages_2.pdf"));
  StopAll();
  EXPECT_TRUE(fs::is_directory(Folder("out") + "/pages"));
  gFirstErrorCode.store(firstBefore);
}

// A failure that no input in hand concerns names the folder or file that failed for the last
// line, with the system's reason: a missing input folder, a busy folder that cannot be made, a
// file name the watched folder will not take (".pdf" would give a nameless subfolder).
TEST_F(WatchedFolderTest, FailuresOutsideAnInputNameTheirFileForTheLastLine) {
  testsupport::SilentModeScope silent(1);
  const uint32_t firstBefore = gFirstErrorCode.exchange(0);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string file;
    std::string reason;
  };
  const std::string in = Folder("in");
  const std::string busy = Folder("busy");
  const Case cases[] = {
      {"missing input folder", [&] { fs::remove_all(in); }, "input folder: " + in,
       std::strerror(ENOENT)},
      {"busy folder a file",
       [&] {
         fs::remove_all(busy);
         WriteFile(busy, "a file where the folder belongs");
         Drop("stuck.pdf", "%PDF-1.4");
       },
       "busy folder: " + busy + "/stuck.pdf", std::strerror(ENOTDIR)},
      {"name of an extension alone", [&] { Drop(".pdf", "%PDF-1.4"); },
       "Input file: " + in + "/.pdf",
       "File name cannot be used; the file stays in the input folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFirstErrorCode.store(0);
    fs::remove_all(in);
    fs::remove_all(busy);
    fs::create_directories(in);
    c.arrange();
    ASSERT_EQ(StartPages(), 0u);
    ASSERT_TRUE(Serving([] { return gFirstErrorCode.load() != 0; }));
    StopAll();
    EXPECT_EQ(GetFirstErrorFile(), c.file);
    EXPECT_EQ(GetFirstErrorReason(), c.reason);
  }
  gFirstErrorCode.store(firstBefore);
}

// Mode 302 through the set-up dialog: each control file names its PDF on its first line.
TEST_F(WatchedFolderTest, ControlFilesThroughTheSetUpDialog) {
  testsupport::SilentModeScope silent(1);
  UIHeadlessScript script;
  std::string browsedFrom;
  script.chooseFolder = [&](const UIFolderDialog& request) -> std::optional<std::string> {
    browsedFrom = request.initialFolder;
    return Folder("in");
  };
  script.dialog = [&](UIWindow dialog, UIModule, int32_t templateId) {
    ASSERT_EQ(templateId, kWatchedFolderSetUpTemplate);
    EXPECT_TRUE(UIIsItemChecked(dialog, kSetUpSubfolders));
    UIPressButton(dialog, kSetUpBrowseInput);  // the chooser gives the input folder
    UISetItemText(dialog, kSetUpBusy, Folder("busy").c_str());
    UISetItemText(dialog, kSetUpOutput, Folder("out").c_str());
    UISetItemText(dialog, kSetUpDone, Folder("done").c_str());
    UISetItemText(dialog, kSetUpError, Folder("error").c_str());
    UIPressButton(dialog, kSetUpOverwrite);
    UIPressButton(dialog, kUIIdOk);
  };
  UIScopedHeadlessScript scope(script);
  std::strcpy(gWatchedFolderSettings.inputFolder, "/where/it/was");
  SplitJob* job = nullptr;
  ASSERT_EQ(WatchedFolderInteractive(nullptr, nullptr, &job, WatchModeControlFile, "*.txt"), 0u);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(browsedFrom, "/where/it/was");
  EXPECT_EQ(std::string(gWatchedFolderSettings.inputFolder), Folder("in"));
  EXPECT_EQ(job->namingType, NamingOverwrite);

  const std::string source = Folder("stage") + "/source.pdf";
  fs::copy_file(CorpusPath("outlines-4-pages.pdf"), source);
  Drop("list.txt", source + "\n1-2\tfirst.pdf\n3\tsecond.pdf\n");
  ASSERT_TRUE(WaitFor(Folder("done") + "/list.txt"));
  EXPECT_TRUE(FileExists(Folder("out") + "/list.txt/first.pdf"));
  EXPECT_TRUE(FileExists(Folder("out") + "/list.txt/second.pdf"));

  // A name that climbs out of the output folder fails the input; nothing lands outside.
  Drop("evil.txt", source + "\n1\t../../escaped.pdf\n");
  ASSERT_TRUE(WaitFor(Folder("error") + "/evil.txt"));
  EXPECT_FALSE(FileExists(Folder("out") + "/escaped.pdf"));
  EXPECT_FALSE(FileExists(temp_.File("escaped.pdf")));

  // A first line longer than the input field is refused, not cut.
  Drop("long.txt", "/" + std::string(300, 'x') + ".pdf\n1\ta.pdf\n");
  ASSERT_TRUE(WaitFor(Folder("error") + "/long.txt"));
}

TEST_F(WatchedFolderTest, CancelledSetUpStartsNothing) {
  UIHeadlessScript script;
  script.dialog = [](UIWindow dialog, UIModule, int32_t) { UIPressButton(dialog, kUIIdCancel); };
  UIScopedHeadlessScript scope(script);
  SplitJob* job = reinterpret_cast<SplitJob*>(1);
  EXPECT_EQ(WatchedFolderInteractive(nullptr, nullptr, &job, WatchModeSinglePages, "*.pdf"), 0u);
  EXPECT_EQ(job, nullptr);
  SplitJobTableReap();
  EXPECT_EQ(SplitJobTableCount(), 0);
}

class WatchedFolderSettingsTest : public jobtest::JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    saved_ = gWatchedFolderSettings;
    RegDeleteTree(RegRoot::kCurrentUser, "Software");
  }
  void TearDown() override {
    gWatchedFolderSettings = saved_;
    JobTest::TearDown();
  }

  static std::string StoredValue() {
    RegKey key;
    if (RegOpenKey(RegRoot::kCurrentUser, "Software\\Kestrine", &key) != kRegOk) return {};
    RegValue value;
    if (RegQueryValue(key, kWatchedFolderValueName, &value) != kRegOk) return {};
    return std::string(value.data.begin(), value.data.end());
  }

  static void StoreValue(const std::string& bytes) {
    RegKey key;
    ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\Kestrine", &key), kRegOk);
    ASSERT_EQ(RegSetValue(key, kWatchedFolderValueName, kRegBinary, bytes.data(), bytes.size()),
              kRegOk);
  }

  WatchedFolderSettings saved_{};
};

TEST_F(WatchedFolderSettingsTest, StoredValueRoundTripsExceptPlacement) {
  WatchedFolderLoadSettings();
  const std::string state = std::string(std::getenv("QUORVEX_HOME")) + "/state";
  EXPECT_EQ(std::string(gWatchedFolderSettings.busyFolder), state + "/busy");
  EXPECT_EQ(std::string(gWatchedFolderSettings.outputFolder), state + "/output");
  EXPECT_EQ(gWatchedFolderSettings.namingType, 1);

  std::strcpy(gWatchedFolderSettings.inputFolder, "/data/in");
  std::strcpy(gWatchedFolderSettings.suffix, "_p");
  gWatchedFolderSettings.placement = 1;
  gWatchedFolderSettings.namingType = 2;
  gWatchedFolderSettings.updateMode = 1;
  WatchedFolderSaveSettings();
  const std::string stored = StoredValue();
  ASSERT_EQ(stored.size(), 1584u);
  EXPECT_EQ(stored.substr(0, 12), std::string("\x01\0\0\0\x03\0\0\0sLEQ", 12));
  struct stat info;
  ASSERT_EQ(stat(RegStoreFile(RegRoot::kCurrentUser).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  gWatchedFolderSettings = WatchedFolderSettings{};
  WatchedFolderLoadSettings();
  EXPECT_EQ(std::string(gWatchedFolderSettings.inputFolder), "/data/in");
  EXPECT_EQ(std::string(gWatchedFolderSettings.suffix), "_p");
  EXPECT_EQ(gWatchedFolderSettings.placement, 0);
  EXPECT_EQ(gWatchedFolderSettings.namingType, 2);
  EXPECT_EQ(gWatchedFolderSettings.updateMode, 1);
}

TEST_F(WatchedFolderSettingsTest, BadValuesKeepTheDefaults) {
  WatchedFolderLoadSettings();
  const WatchedFolderSettings defaults = gWatchedFolderSettings;
  std::string good(12 + kWatchedFolderSettingsBytes, '\0');
  std::memcpy(good.data(), "\x01\0\0\0\x03\0\0\0sLEQ", 12);
  std::memcpy(good.data() + 12, "/stored", 7);
  const std::string cases[] = {
      good.substr(0, good.size() - 1),          // one byte short
      good + "x",                               // one byte long
      std::string("\x02", 1) + good.substr(1),  // another first value
      good.substr(0, 4) + "\x04" + good.substr(5),
      good.substr(0, 8) + "QELs" + good.substr(12),
  };
  for (const std::string& bytes : cases) {
    StoreValue(bytes);
    gWatchedFolderSettings = WatchedFolderSettings{};
    WatchedFolderLoadSettings();
    EXPECT_EQ(std::memcmp(&gWatchedFolderSettings, &defaults, sizeof defaults), 0);
  }
}

TEST_F(WatchedFolderSettingsTest, StoredFieldsAreMadeSafe) {
  std::string bytes(12 + kWatchedFolderSettingsBytes, 'A');  // no terminator anywhere
  std::memcpy(bytes.data(), "\x01\0\0\0\x03\0\0\0sLEQ", 12);
  const int32_t numbers[3] = {5, 7, 9};  // placement, namingType, updateMode
  std::memcpy(bytes.data() + 12 + 1560, numbers, sizeof numbers);
  StoreValue(bytes);
  WatchedFolderLoadSettings();
  EXPECT_EQ(std::strlen(gWatchedFolderSettings.inputFolder), 259u);
  EXPECT_EQ(std::strlen(gWatchedFolderSettings.suffix), 259u);
  EXPECT_EQ(gWatchedFolderSettings.placement, 0);
  EXPECT_EQ(gWatchedFolderSettings.namingType, 1);
  EXPECT_EQ(gWatchedFolderSettings.updateMode, 0);
}

}  // namespace watched_folder_test
