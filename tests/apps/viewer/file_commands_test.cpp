// New, Open, Save, Close and Help through the viewer.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace file_commands_test {

namespace fs = std::filesystem;

// Each test starts with a four-page PDF open, so the commands have a document to work on.
class FileCommandsTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  }
  // Sorted names in the test folder, used to show that a save leaves nothing but the target.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  testsupport::TempDir dir_;
};

constexpr const char* kOverwrite = "This file already exists, do you wish to overwrite?";

// Every note of a failed Save names the coordinate file being made, never a temporary file.
TEST_F(FileCommandsTest, SaveNeverLosesThePreviousFile) {
  const std::string target = dir_.File("coord.crd");
  const std::string old = "splitOnTextChange 1.000000 2.000000 3.000000 1.000000\r\n";
  // Alert lines are joined with "\r", so the error names the target path.
  const std::string writeError = "There was an error writing the file.\r" + target;
  struct Case {
    const char* what;
    bool exists;
    int32_t answer;        // to the overwrite question
    bool limitSize;        // writing fails half-way
    bool targetIsFolder;   // the target cannot be replaced
    bool longParameter;
    std::vector<std::string> alerts;
    bool replaced;
  };
  // The answer is the button returned to every alert, where 1 accepts the overwrite question and 2
  // declines it. A folder at the target also raises the question and then fails to delete. The
  // over-long check comes before the question, so it is the only alert.
  const Case cases[] = {
      {"new file", false, 1, false, false, false, {}, true},
      {"declined", true, 2, false, false, false, {kOverwrite, writeError}, false},
      {"accepted", true, 1, false, false, false, {kOverwrite}, true},
      {"failing half-way", true, 1, true, false, false, {kOverwrite, writeError}, false},
      {"not replaceable", false, 1, false, true, false,
       {kOverwrite, "Couldn't delete.\r" + target, writeError}, false},
      {"over-long parameter", true, 1, false, false, true,
       {"The parameter of rectangle 2 (splitIfTextIsPresent) is too long for a coordinate "
        "file. Nothing was saved."},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears whatever the previous case left at the target.
    fs::remove_all(target);
    if (c.exists) testsupport::WriteFile(target, old);
    if (c.targetIsFolder) fs::create_directory(target);
    VHMenuItemRun("ZNKT:KQVA:New");
    // Forty drags, each 20 points lower, make forty rectangles and so forty lines in the saved
    // file.
    for (int i = 0; i < 40; ++i) Drag(10, 10 + 20 * i, 100, 22 + 20 * i);
    if (c.longParameter) {
      // A parameter the reader would cut, on the second rectangle: 300 units.
      testsupport::TempDir crd;
      std::string hex;
      for (int i = 0; i < 300; ++i) hex += "0041";
      testsupport::WriteFile(crd.File("long.crd"),
                             "splitOnTextChange 1 2 3 1\r\nsplitiftextispresent 1 2 3 1 <" + hex +
                                 ">\r\n");
      // The reader keeps 241 units of it; written back with six decimals per side the line
      // would be longer than the reader keeps.
      RunWithChooser("ZNKT:KQVA:Open", crd.File("long.crd"));
    }
    // Clears the alerts so that only the Save's alerts are compared.
    VHAlerts().clear();
    VHSetAlertAnswerer([&](const VHAlert&) { return c.answer; });
    rlimit saved{};
    if (c.limitSize) {
      // With SIGXFSZ ignored, going over the size limit makes the write fail instead of ending the
      // process. Forty lines need more than the 1000 bytes allowed.
      std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &saved);
      rlimit small = saved;
      small.rlim_cur = 1000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    ::testing::internal::CaptureStderr();
    RunWithChooser("ZNKT:KQVA:Save", target);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    // Restores the limit and the answerer right after the Save so later cases run normally.
    if (c.limitSize) setrlimit(RLIMIT_FSIZE, &saved);
    VHSetAlertAnswerer(nullptr);
    EXPECT_EQ(AlertTexts(), c.alerts);
    // The library's report of a write cut short names the file being made.
    if (c.limitSize) {
      EXPECT_NE(reported.find("  " + target), std::string::npos) << reported;
      EXPECT_EQ(reported.find(".quorvex-"), std::string::npos) << reported;
    }
    // A folder must survive. A replaced file has forty lines that start with noop, the keyword of
    // the new rectangles' code 0. A file that was not replaced keeps its old content exactly.
    if (c.targetIsFolder) {
      EXPECT_TRUE(fs::is_directory(target));
    } else if (c.replaced) {
      const std::string bytes = testsupport::ReadFile(target);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 40);
      EXPECT_EQ(bytes.rfind("noop ", 0), 0u);
    } else if (c.exists) {
      EXPECT_EQ(testsupport::ReadFile(target), old);
    }
    // No temporary file is left beside the target.
    EXPECT_EQ(FolderEntries(), (c.exists || c.replaced || c.targetIsFolder)
                                   ? std::vector<std::string>{"coord.crd"}
                                   : std::vector<std::string>{});
  }
}

TEST_F(FileCommandsTest, SaveRightAfterNewWritesTheCatalogueKeywords) {
  const std::string target = dir_.File("new.crd");
  VHMenuItemRun("ZNKT:KQVA:New");
  Drag(10, 10, 100, 100);
  RunWithChooser("ZNKT:KQVA:Save", target);
  // A new rectangle is saved with its catalogue keyword, noop.
  EXPECT_EQ(testsupport::ReadFile(target).rfind("noop ", 0), 0u);
}

TEST_F(FileCommandsTest, SaveCloseAndTogglesDoNothingWithoutAFile) {
  // With no coordinate file open, each of these items reports that it did not run. No overlay gets
  // marked, the tool stays Hand, and no alert appears.
  for (const char* item : {"ZNKT:KQVA:Save", "ZNKT:KQVA:Close", "ZNKT:KQVA:Show Text",
                           "ZNKT:KQVA:Show Run Start", "ZNKT:KQVA:RectangleTool"}) {
    EXPECT_FALSE(VHMenuItemRun(item)) << item;
    EXPECT_FALSE(VHButtonMarked("ZNKT:KQVA:ShowText"));
  }
  EXPECT_EQ(VHActiveToolType(), "Hand");
  EXPECT_TRUE(VHAlerts().empty());
}

TEST_F(FileCommandsTest, OpenClosesTheOpenFileAndKeepsTheRecordsBeforeAFault) {
  const std::string good = dir_.File("good.crd");
  // Five lines, where the fourth has left 30 above right 1. The includeAll and skipHeader lines
  // are kept as records by the editor's reading.
  testsupport::WriteFile(good,
                         "splitOnTextChange 1 20 30 1\r\nincludeAll 0 0 0 0 <00660061006c00730065>"
                         "\r\nskipHeader 0 0 0 0\r\nsplitOnTextChange 30 20 1 1\r\n"
                         "splitOnTextChange 1 20 30 1\r\n");
  VHMenuItemRun("ZNKT:KQVA:New");
  VHMenuItemRun("ZNKT:KQVA:Show Text");
  VHMenuItemRun("ZNKT:KQVA:Show Run Start");
  // Accepts any question the Open raises.
  VHSetAlertAnswerer([](const VHAlert&) { return 1; });
  RunWithChooser("ZNKT:KQVA:Open", good);
  // The open file was closed first: both overlays are off; the file is open for editing.
  EXPECT_FALSE(VHButtonMarked("ZNKT:KQVA:ShowText"));
  EXPECT_FALSE(VHButtonMarked("ZNKT:KQVA:ShowRunStart"));
  EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:Close"));
  EXPECT_EQ(VHActiveToolType(), "ZNKT:CoordinatorTool");
  // The reader stopped at the fourth line (left above right): three records were stored.
  const std::string saved = dir_.File("saved.crd");
  RunWithChooser("ZNKT:KQVA:Save", saved);
  EXPECT_EQ(testsupport::ReadFile(saved),
            "splitOnTextChange 1.000000 20.000000 30.000000 1.000000\r\n"
            "includeAll 0.000000 0.000000 0.000000 0.000000 <00660061006c00730065>\r\n"
            "skipHeader 0.000000 0.000000 0.000000 0.000000\r\n");
  // Cancel leaves everything as it was.
  RunWithChooser("ZNKT:KQVA:Open", std::nullopt);
  // After a cancelled Open the file is still open, so Save is still enabled.
  EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:Save"));
}

TEST_F(FileCommandsTest, HelpFindsTheGuideInThePlugInFolder) {
  const std::string folder = HelpRoot() + "/VORN PDF Quorvex Assistant";
  const std::string guide = folder + "/Quorvex_Assistant_User_Guide.pdf";
  // Starts with no help folder, so the missing-guide alert appears and nothing gets created.
  fs::remove_all(HelpRoot());
  const size_t documents = VHDocuments().size();
  VHMenuItemRun("ZNKT:KQVA:Help");
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Could not find Help. Please reinstall."});
  EXPECT_FALSE(fs::exists(HelpRoot()));  // nothing is created
  fs::create_directories(folder);
  // A guide that is not a PDF brings an "Exception raised:" alert with a reason and opens no
  // document.
  testsupport::WriteFile(guide, "this is no PDF");
  VHAlerts().clear();
  VHMenuItemRun("ZNKT:KQVA:Help");
  ASSERT_EQ(VHAlerts().size(), 1u);
  EXPECT_EQ(VHAlerts()[0].message.rfind("Exception raised: ", 0), 0u) << VHAlerts()[0].message;
  EXPECT_GT(VHAlerts()[0].message.size(), std::string("Exception raised: ").size());
  EXPECT_EQ(VHDocuments().size(), documents);
  // A real PDF at the guide's path opens as a new document with exactly that path and no alert.
  fs::copy_file(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"), guide,
                fs::copy_options::overwrite_existing);
  VHAlerts().clear();
  VHMenuItemRun("ZNKT:KQVA:Help");
  EXPECT_TRUE(VHAlerts().empty());
  ASSERT_EQ(VHDocuments().size(), documents + 1);
  EXPECT_EQ(VHDocumentPath(VHDocuments().back()), guide);
}

}  // namespace file_commands_test
}  // namespace viewertest
