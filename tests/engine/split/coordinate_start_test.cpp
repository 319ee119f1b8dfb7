// The coordinate-file split through its start and worker thread, and its interactive start.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/job/split_job_table.h"
#include "platform/ui/ui_headless.h"
#include "tests/engine/split/coordinate_fixture.h"

namespace coordinate_start_test {

namespace fs = std::filesystem;
using coordsplit::CoordinateSplitTest;
using coordsplit::kRect;
using coordsplit::Labels;
using splittest::FilesIn;

// The rules every test here shares: each page's label both starts a new fragment and names it, so
// labels A and B give A.pdf and B.pdf when no number is asked for.
const std::string kRules = "splitontextchange" + kRect + "\nprovidefilename" + kRect + "\n";

TEST_F(CoordinateSplitTest, TheStartRunsTheSplitOnItsWorkerAndLogsItsLines) {
  Prepare(Labels({"A", "B"}), kRules);
  // The files are checked as soon as the start returns, so the wait scope is held across the call.
  splittest::StartsWaitScope wait;
  // The names traced below, A05 and B06, show a two-digit number counting up from 5 added after
  // each label.
  EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 1,
                                       coordinatePath_.c_str(), Out().c_str(), 2, 5, 0, 1, 0, 0),
            0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"A05.pdf", "B06.pdf"}));
  const std::string log = reports_->Text();
  // Only the start frames the run with these two lines; the next test shows that the run on its
  // own writes neither.
  EXPECT_NE(log.find("start splitting with coordinate file:  "), std::string::npos) << log;
  EXPECT_NE(log.find("done splitting with coordinate file:  "), std::string::npos) << log;
}

// The standalone run writes no line of its own.
TEST_F(CoordinateSplitTest, TheRunWritesNoStatusLine) {
  SplitJob* job = Prepare(Labels({"A"}), kRules);
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u);
  EXPECT_EQ(reports_->Text().find("splitting with coordinate file"), std::string::npos);
}

TEST_F(CoordinateSplitTest, ThePaperSizeStartNeedsNoCoordinateFile) {
  // Two pages with empty labels and different sizes, 612 by 792 and 595.28 by 841.89, and no
  // rules; the source is named report.pdf so that its stem shows in the names.
  Prepare({{"", 612, 792}, {"", 595.28, 841.89}}, "", "report.pdf");
  splittest::StartsWaitScope wait;
  // The coordinate path is empty, yet the split runs: each page becomes its own file, numbered 1
  // and 2 and named from the stem and a size name that differs between the two pages.
  EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 0, "",
                                       Out().c_str(), 0, 0, 1, 1, 0, 0),
            0u);
  EXPECT_EQ(FilesIn(Out()),
            (std::vector<std::string>{"1_report_LetterP_1.pdf", "2_report_A4P_1.pdf"}));
}

// Failures on the worker become the job's result; the start and done lines are written also
// when the source cannot be opened.
TEST_F(CoordinateSplitTest, TheStartReturnsTheWorkersFailure) {
  Prepare(Labels({"A"}), kRules);
  splittest::StartsWaitScope wait;
  const std::string missing = Work() + "/missing.pdf";
  EXPECT_NE(SplitByCoordinateFileStart(nullptr, nullptr, missing.c_str(), 0,
                                       coordinatePath_.c_str(), Out().c_str(), 0, 0, 0, 1, 0, 0),
            0u);
  const std::string log = reports_->Text();
  EXPECT_NE(log.find("start splitting with coordinate file:  "), std::string::npos) << log;
  EXPECT_NE(log.find("done splitting with coordinate file:  "), std::string::npos) << log;
  // The source is good this time but the rewritten coordinate file holds a rectangle the split
  // refuses; that error reaches the caller, and no fragment is left behind.
  testsupport::WriteFile(coordinatePath_, "extracttext 10 10 5 0\n");
  EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 0,
                                       coordinatePath_.c_str(), Out().c_str(), 0, 0, 0, 1, 0, 0),
            kErrIrregularRect);
  EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(CoordinateSplitTest, AStartThatMakesNoJobReportsIt) {
  Prepare(Labels({"A"}), kRules);
  // The table's count before the refused starts; the same count afterwards shows a refused start
  // leaves no job.
  const int32_t jobs = SplitJobTableCount();
  // Paths that do not fit a job are refused before any job is made.
  const std::string longPath(300, 'x');
  EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 0,
                                       coordinatePath_.c_str(), longPath.c_str(), 0, 0, 0, 1, 0,
                                       0),
            kErrBadFilename);
  // Without a temporary root no job can be made: never reported as a success.
  testsupport::WriteFile(temp_.File("notafolder"), "");
  // TMPDIR names the plain file just written, and only for as long as this scope lives.
  testsupport::EnvScope tmp("TMPDIR", temp_.File("notafolder"));
  EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 0,
                                       coordinatePath_.c_str(), Out().c_str(), 0, 0, 0, 1, 0, 0),
            kErrNoMem);
  EXPECT_EQ(SplitJobTableCount(), jobs);
  EXPECT_TRUE(FilesIn(Out()).empty());
}

TEST_F(CoordinateSplitTest, InteractiveStartAsksForSourceCoordinateFileAndFolder) {
  Prepare(Labels({"A", "B"}), kRules);
  // The coordinate file elsewhere: the folder chooser must not open where it was chosen.
  const std::string rules = Work() + "/rules";
  fs::create_directories(rules);
  fs::copy_file(coordinatePath_, rules + "/rules.crd");
  // The scripted choosers answer the file choosers in order, first the source and then the copied
  // coordinate file, and answer the folder chooser with Out().
  splittest::ScriptedChoosers choosers({sourcePath_, rules + "/rules.crd"}, Out());
  const std::vector<UIFileDialog>& asked = choosers.asked;
  const std::vector<UIFolderDialog>& folders = choosers.folders;
  splittest::StartsWaitScope wait;
  EXPECT_EQ(SplitByCoordinateFileInteractive(nullptr, nullptr, 1, 0, 0), 0u);
  // Exactly two file choosers, in this order; the second one's title, filters, must-exist flag and
  // 659-character limit are pinned here.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Choose a PDF file");
  EXPECT_EQ(asked[1].title, "Choose a coordinate file");
  ASSERT_EQ(asked[1].filters.size(), 2u);
  EXPECT_EQ(asked[1].filters[0].first, "Coordinate file (*.crd)");
  EXPECT_EQ(asked[1].filters[0].second, "*.crd");
  EXPECT_EQ(asked[1].filters[1].first, "Any File (*.*)");
  EXPECT_EQ(asked[1].filters[1].second, "*.*");
  EXPECT_TRUE(asked[1].mustExist);
  EXPECT_EQ(asked[1].maxChars, 659);
  // The output folder comes from a folder chooser, opening at the PDF's folder.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].title, "Select a folder");
  std::error_code error;
  // The error_code form of equivalent reports a missing path through error instead of throwing;
  // the start folder must be Work(), the PDF's folder, not the rules folder.
  EXPECT_TRUE(fs::equivalent(folders[0].startFolder, Work(), error)) << folders[0].startFolder;
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"A.pdf", "B.pdf"}));
}

TEST_F(CoordinateSplitTest, InteractiveCancelsStartNothing) {
  Prepare(Labels({"A"}), kRules);
  const int32_t jobs = SplitJobTableCount();
  // answered is how many file choosers the script answers before it cancels: 0 cancels the source
  // chooser, 1 the coordinate-file chooser, and 2 answers both.
  for (size_t answered = 0; answered < 3; ++answered) {
    size_t asked = 0;
    const std::vector<std::string> answers = {sourcePath_, coordinatePath_};
    // Gives the next entry of answers while fewer than answered have been given, and std::nullopt,
    // a cancel, after that.
    UIScopedHeadlessScript script({{}, {}, [&](const UIFileDialog&) {
                                     return asked < answered
                                                ? std::optional<std::string>(answers[asked++])
                                                : std::nullopt;
                                   }});
    const ErrorNumber result = SplitByCoordinateFileInteractive(nullptr, nullptr, 1, 0, 0);
    // Only a cancel at the first chooser comes back as a failure; the later rounds return 0.
    if (answered == 0) {
      EXPECT_NE(result, 0u);
    } else {
      EXPECT_EQ(result, 0u) << answered;
    }
    // No round leaves a job in the table, and after all three rounds the output folder is still
    // empty.
    EXPECT_EQ(SplitJobTableCount(), jobs);
  }
  EXPECT_TRUE(FilesIn(Out()).empty());
}

}  // namespace coordinate_start_test
