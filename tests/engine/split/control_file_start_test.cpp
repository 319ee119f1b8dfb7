// The control-file split through its start and its worker thread, and its interactive start.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/job/split_job_table.h"
#include "platform/ui/ui_headless.h"
#include "tests/engine/split/control_file_fixture.h"
#include "tests/support/wait_until.h"

namespace control_file_start_test {

namespace fs = std::filesystem;
using controltest::ControlFileTest;
using splittest::FilesIn;

TEST_F(ControlFileTest, TheStartRunsTheSplitOnItsWorker) {
  OpenSource(splittest::TextPdf(3));
  const std::string control = WriteControl({"3,1\tw.pdf", "2\tsub/v.pdf"});
  splittest::StartsWaitScope wait;
  const ErrorNumber result = SplitByControlFileStart(nullptr, nullptr, sourcePath_.c_str(), 0,
                                                     control.c_str(), Out().c_str(), 0, 1, 0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"sub", "w.pdf"}));
  EXPECT_TRUE(fs::exists(Out() + "/sub/v.pdf"));
  const std::string log = reports_->Text();
  EXPECT_NE(log.find("start splitting with control file:  "), std::string::npos) << log;
  EXPECT_NE(log.find("done splitting with control file:  "), std::string::npos) << log;
  if (HaveTools()) {
    EXPECT_EQ(splittest::Text(Out() + "/w.pdf"), PagesText({3, 1}));
  }
}

// Failures on the worker become the job's result, which a waiting start returns.
TEST_F(ControlFileTest, TheStartReturnsTheWorkersFailure) {
  OpenSource(splittest::TextPdf(3));
  splittest::StartsWaitScope wait;
  const std::string missing = Work() + "/missing.txt";
  EXPECT_NE(SplitByControlFileStart(nullptr, nullptr, sourcePath_.c_str(), 0, missing.c_str(),
                                    Out().c_str(), 0, 1, 0),
            0u);
  const std::string control = WriteControl({"1\tok.pdf", "4\tbeyond.pdf"});
  EXPECT_EQ(SplitByControlFileStart(nullptr, nullptr, sourcePath_.c_str(), 1, control.c_str(),
                                    Out().c_str(), 0, 1, 0),
            kErrUnsuccessful);
  EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"ok.pdf"});
  // Paths that do not fit the job are refused before any job is made.
  const int32_t jobs = SplitJobTableCount();
  const std::string longPath(300, 'x');
  EXPECT_EQ(SplitByControlFileStart(nullptr, nullptr, sourcePath_.c_str(), 0, control.c_str(),
                                    longPath.c_str(), 0, 1, 0),
            kErrBadFilename);
  EXPECT_EQ(SplitJobTableCount(), jobs);
}

// One failure, one report: a malformed line's 108 is not followed by the 102 the run ends with.
// A control file that cannot be opened is the file that failed, not the source.
TEST_F(ControlFileTest, AFailureIsReportedOnceAndNamesTheFileThatFailed) {
  OpenSource(splittest::TextPdf(3));
  const std::string missing = Work() + "/missing.txt";
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> lines;  // none: the control file is missing
    ErrorNumber first;               // the first error number of the run
    std::string failedFile;          // what the first error names besides the input ("" none)
  };
  const Case cases[] = {
      {"malformed line", sourcePath_, {"1\tok.pdf", "x\tbad.pdf"}, kErrControlFileMalformed,
       "control file: " + Work() + "/control.txt, line 2"},
      {"pages outside", sourcePath_, {"4\tbeyond.pdf"}, kErrControlFileMalformed,
       "control file: " + Work() + "/control.txt, line 1"},
      {"line too long", sourcePath_, {std::string(800000, '1') + "\tlong.pdf"},
       kErrControlFileMalformed, "control file: " + Work() + "/control.txt, line 1"},
      {"missing control file", sourcePath_, {}, kErrIO, "control file: " + missing},
      {"missing source", Work() + "/missing.pdf", {"1\tok.pdf"}, kErrIO,
       "input: " + Work() + "/missing.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string control = c.lines.empty() ? missing : WriteControl(c.lines);
    gFirstErrorCode.store(0);
    const size_t before = reports_->Text().size();
    splittest::StartsWaitScope wait;
    EXPECT_NE(SplitByControlFileStart(nullptr, nullptr, c.source.c_str(), 0, control.c_str(),
                                      Out().c_str(), 0, 1, 0),
              0u);
    const std::string log = reports_->Text().substr(before);
    EXPECT_EQ(log.find("Error: "), log.rfind("Error: ")) << log;
    EXPECT_NE(log.find("(" + std::to_string(c.first) + ")  from source code"), std::string::npos)
        << log;
    EXPECT_EQ(GetFirstErrorCode(), c.first);
    EXPECT_EQ(GetFirstErrorFile(), c.failedFile);
  }
}

// A start that does not wait returns 0 at once; the job ends on its own.
TEST_F(ControlFileTest, AStartThatDoesNotWaitReturnsZero) {
  OpenSource(splittest::TextPdf(2));
  const std::string control = WriteControl({"1\tx.pdf", "5\tbad.pdf"});
  ASSERT_EQ(SplitJobTableCount(), 0);
  EXPECT_EQ(SplitByControlFileStart(nullptr, nullptr, sourcePath_.c_str(), 0, control.c_str(),
                                    Out().c_str(), 0, 1, 1),
            0u);
  ASSERT_EQ(SplitJobTableCount(), 1);
  SplitJob* job = SplitJobTableGet(0);
  ASSERT_TRUE(testsupport::WaitUntil([job] { return job->finished.load() != 0; }))
      << "the split never finished";
  EXPECT_EQ(job->resultCode.load(), kErrUnsuccessful);
  EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"x.pdf"});
}

TEST_F(ControlFileTest, InteractiveStartAsksForSourceControlFileAndFolder) {
  OpenSource(splittest::TextPdf(2));
  const std::string control = WriteControl({"2\ti.pdf"});
  for (const uint32_t fullPath : {0u, 1u}) {
    splittest::ScriptedChoosers choosers({sourcePath_, control}, Out());
    const std::vector<UIFileDialog>& asked = choosers.asked;
    const std::vector<UIFolderDialog>& folders = choosers.folders;
    splittest::StartsWaitScope wait;
    const std::string here = temp_.File("here");
    fs::create_directories(here);
    const fs::path previous = fs::current_path();
    fs::current_path(here);
    const ErrorNumber result = SplitByControlFileInteractive(nullptr, nullptr, fullPath, 1, 0);
    fs::current_path(previous);
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(asked.size(), 2u);
    // The output folder comes from the folder browser, opening where the control file was just
    // chosen, not in the process's current folder.
    ASSERT_EQ(folders.size(), fullPath ? 0u : 1u);
    if (!fullPath) {
      EXPECT_EQ(folders[0].title, "Select a folder");
      std::error_code error;
      EXPECT_TRUE(fs::equivalent(folders[0].startFolder, fs::path(control).parent_path(), error))
          << folders[0].startFolder;
    }
    EXPECT_EQ(asked[0].title, "Choose a PDF file");
    EXPECT_EQ(asked[1].title, "Choose a tab delimited database");
    ASSERT_EQ(asked[1].filters.size(), 2u);
    EXPECT_EQ(asked[1].filters[0].first, "Tab delimited file (*.txt)");
    EXPECT_EQ(asked[1].filters[0].second, "*.txt");
    EXPECT_TRUE(asked[1].mustExist);
    // With the full-path flag the names are used as they stand: here, the current folder.
    EXPECT_TRUE(fs::exists((fullPath ? here : Out()) + "/i.pdf")) << fullPath;
  }
}

TEST_F(ControlFileTest, InteractiveCancelsStartNothing) {
  OpenSource(splittest::TextPdf(2));
  const std::string control = WriteControl({"2\ti.pdf"});
  for (size_t answered = 0; answered < 3; ++answered) {
    size_t asked = 0;
    UIScopedHeadlessScript script({{}, {}, [&](const UIFileDialog&) {
                                     const std::vector<std::string> answers = {sourcePath_,
                                                                               control};
                                     return asked < answered
                                                ? std::optional<std::string>(answers[asked++])
                                                : std::nullopt;
                                   }});
    const ErrorNumber result = SplitByControlFileInteractive(nullptr, nullptr, 0, 1, 0);
    // Cancelling the source choice gives its error; the later choices give 0.
    if (answered == 0) {
      EXPECT_NE(result, 0u);
    } else {
      EXPECT_EQ(result, 0u) << answered;
    }
    EXPECT_EQ(SplitJobTableCount(), 0);
  }
  EXPECT_TRUE(FilesIn(Out()).empty());
}

}  // namespace control_file_start_test
