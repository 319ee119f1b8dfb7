// The bookmark and file-size splits run whole through their starts and workers: the status-log
// lines, pause and stop through the progress dialog, and memory flushes that change no byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/split/bookmarks.h"
#include "engine/split/file_size.h"
#include "tests/engine/worker/worker_fixture.h"
#include "tests/pdflib/errors/status_log_capture.h"

namespace split_modes_run_test {

namespace fs = std::filesystem;
using workertest::kInstance;

// Both modes split this one corpus file, so their runs and their flush counts are measured on the
// same input.
constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

// Maps each regular file anywhere under folder, subfolders included, to its bytes, keyed by file
// name alone, so two files with one name in different subfolders leave one entry; directories are
// skipped, and comparing two maps compares names and bytes together.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = testsupport::ReadFile(entry.path().string());
    }
  }
  return files;
}

// A file counts as whole when it starts with "%PDF-" and "%%EOF" begins within its last 16 bytes;
// the size check runs first, so a file of 16 bytes or fewer fails instead of making size() - 16
// wrap around.
bool IsWholePdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.size() > 16 &&
         bytes.find("%%EOF", bytes.size() - 16) != std::string::npos;
}

// One split mode as the tests drive it: the name labels traces and output folders, and the action
// is the text the status log shows between "start " or "done " and ":  ".
struct Mode {
  const char* name;
  const char* action;  // of the status-log lines
  // Starts a split of input into folder.
  std::function<ErrorNumber(const std::string& input, const std::string& folder, uint32_t update)>
      start;
};

const Mode kModes[] = {
    {"bookmarks", "splitting by bookmarks",
     [](const std::string& input, const std::string& folder, uint32_t update) {
       return SplitByBookmarkStart(&kInstance, nullptr, input.c_str(), folder.c_str(), 1, 9999, 1,
                                   0, update);
     }},
    {"file size", "splitting by file size",
     [](const std::string& input, const std::string& folder, uint32_t update) {
       return SplitByFileSizeStart(&kInstance, nullptr, input.c_str(),
                                   (folder + "/part.pdf").c_str(), 0, 100, 1, 0, update);
     }},
};

class SplitModesRunTest : public workertest::WorkerTest {
 protected:
  // Each start appends its job to the table, so the last entry belongs to the latest start; with
  // an empty table this would ask for index -1.
  static SplitJob* LastJob() { return SplitJobTableGet(SplitJobTableCount() - 1); }
};

TEST_F(SplitModesRunTest, PauseThenStopThroughTheDialogKeepsWholeFragments) {
  const std::string source = testsupport::CorpusPath(kGeotopo);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    StatusLogCapture log;
    // Cleared for each mode so that dialogs_[0] below is this mode's dialog, not the one left from
    // the previous mode.
    dialogs_.clear();
    const std::string folder = temp_.File(std::string("out-") + mode.name);
    fs::create_directories(folder);
    // Pause after the second fragment and Stop after the fourth, pressed as the worker counts
    // them: a quick run cannot end before either.
    recorder_->PressWhen(kJobItemFilesDone, "2", kJobItemPause);
    recorder_->PressWhen(kJobItemFilesDone, "4", kJobItemStop);
    // Update 1 asks for a progress dialog, and exactly one must have been made from the progress
    // template.
    ASSERT_EQ(mode.start(source, folder, 1), 0u);
    SplitJob* job = LastJob();
    ASSERT_EQ(dialogs_.size(), 1u);
    UIWindow dialog = dialogs_[0];
    // Pump serves this thread's messages, where the dialog lives, until the press made at count 2
    // has shown "Paused".
    ASSERT_TRUE(Pump([&] { return UIItemText(dialog, kJobItemStatus) == "Paused"; }));
    EXPECT_EQ(UIItemText(dialog, kJobItemPause), "Resume");
    EXPECT_EQ(UIItemText(dialog, kJobItemFilesDone), "2");
    // The Pause button now reads "Resume", so this press lets the worker go on until the press
    // waiting for count 4 stops it.
    UIPressButton(dialog, kJobItemPause);
    ASSERT_TRUE(WaitFinished(job));

    EXPECT_EQ(job->resultCode.load(), 0u);  // a stop is no failure
    const int32_t written = job->filesDone;
    // At least 4, not exactly 4: the Stop press comes when the count reads 4, and the worker may
    // finish more fragments before it acts on it.
    EXPECT_GE(written, 4);
    const auto files = FolderFiles(folder);
    // Every fragment the job counted is a file in the folder, and the folder holds no other file.
    EXPECT_EQ(files.size(), static_cast<size_t>(written));
    for (const auto& [name, bytes] : files) EXPECT_TRUE(IsWholePdf(bytes)) << name;
    EXPECT_EQ(files.count("untitled.pdf"), 0u);  // a stopped bookmark split writes none
    const std::string lines = log.Content();
    // A stopped run still writes both its "start" and its "done" line to the status log.
    EXPECT_NE(lines.find(std::string("start ") + mode.action + ":  "), std::string::npos) << lines;
    EXPECT_NE(lines.find(std::string("done ") + mode.action + ":  "), std::string::npos) << lines;
  }
}

TEST_F(SplitModesRunTest, FlushesChangeNoByte) {
  const std::string source = testsupport::CorpusPath(kGeotopo);
  // Kept for the whole test; the fixture's TearDown sets it back to 0, and each folder is read as
  // soon as the start returns.
  SplitJobSetStartsWait(1);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    // A flush after every 30 copied pages, against none at all.
    const int before = recorder_->Count("Flushing memory");
    // The previous threshold is returned and is restored after the unflushed run, so later tests
    // see the old value.
    const int32_t previous = SplitJobSetFlushThreshold(30);
    const std::string flushed = temp_.File(std::string("flushed-") + mode.name);
    fs::create_directories(flushed);
    ASSERT_EQ(mode.start(source, flushed, 0), 0u);
    EXPECT_GE(recorder_->Count("Flushing memory"), before + 3);

    // With INT32_MAX as the threshold no flush is reached, which the unchanged count below
    // confirms.
    SplitJobSetFlushThreshold(INT32_MAX);
    const int after = recorder_->Count("Flushing memory");
    const std::string unflushed = temp_.File(std::string("unflushed-") + mode.name);
    fs::create_directories(unflushed);
    ASSERT_EQ(mode.start(source, unflushed, 0), 0u);
    SplitJobSetFlushThreshold(previous);
    EXPECT_EQ(recorder_->Count("Flushing memory"), after);

    const auto a = FolderFiles(flushed);
    const auto b = FolderFiles(unflushed);
    // At least 10 files, so two empty or nearly empty folders cannot pass the byte comparison by
    // agreeing.
    EXPECT_GE(a.size(), 10u);
    EXPECT_TRUE(a == b) << "a flush changed what was written";
  }
}

}  // namespace split_modes_run_test
