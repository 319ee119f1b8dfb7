// Whole runs of a real split mode through the worker: the memory flush of long runs, and stops
// that must not lose what was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/split/split_pages.h"
#include "tests/engine/worker/worker_fixture.h"

namespace worker_run_test {

namespace fs = std::filesystem;
using workertest::kInstance;

// Joins copies of a corpus file into one long PDF with the shared tool (python3-pikepdf); empty
// when the tool cannot run here.
std::string MakeLongPdf(const std::string& path, int copies, const std::string& corpusName) {
  const std::string tool = testsupport::CorpusPath("../tools/make-big-pdf.py");
  const std::string command = "/usr/bin/python3 '" + tool + "' '" + path + "' " +
                              std::to_string(copies) + " '" +
                              testsupport::CorpusPath(corpusName) + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !testsupport::FileExists(path)) return "";
  return path;
}

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = testsupport::ReadFile(entry.path().string());
  }
  return files;
}

bool IsWholePdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.size() > 16 &&
         bytes.find("%%EOF", bytes.size() - 16) != std::string::npos;
}

class WorkerRunTest : public workertest::WorkerTest {
 protected:
  // The job the last start put into the table.
  static SplitJob* LastJob() { return SplitJobTableGet(SplitJobTableCount() - 1); }

  // Splits input into single pages under folder/frag####.pdf and waits for the end.
  SplitJob* SplitPages(const std::string& input, const std::string& folder, uint32_t updateMode) {
    fs::create_directories(folder);
    const std::string prefix = folder + "/frag.pdf";
    EXPECT_EQ(SplitIntoPagesStart(&kInstance, nullptr, prefix.c_str(), input.c_str(), 0, 4, 1, 1,
                                  0, updateMode),
              0u);
    return LastJob();
  }
};

TEST_F(WorkerRunTest, ALongRunFlushesOncePerThousandPagesAndWritesTheSameBytes) {
  const std::string source = MakeLongPdf(temp_.File("long.pdf"), 276, "rotated-4-pages.pdf");
  if (source.empty()) GTEST_SKIP() << "python3-pikepdf is not available";

  SplitJob* job = SplitPages(source, temp_.File("flushed"), 0);
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(job->resultCode.load(), 0u);
  EXPECT_EQ(job->pagesDone, 1104);
  EXPECT_EQ(job->filesDone, 1104);
  EXPECT_EQ(recorder_->Count("Flushing memory"), 1);  // before the 1002nd page, and only then

  const int32_t previous = SplitJobSetFlushThreshold(INT32_MAX);
  job = SplitPages(source, temp_.File("unflushed"), 0);
  ASSERT_TRUE(WaitFinished(job));
  SplitJobSetFlushThreshold(previous);
  EXPECT_EQ(job->resultCode.load(), 0u);
  EXPECT_EQ(recorder_->Count("Flushing memory"), 1);

  const auto flushed = FolderFiles(temp_.File("flushed"));
  const auto unflushed = FolderFiles(temp_.File("unflushed"));
  ASSERT_EQ(flushed.size(), 1104u);
  EXPECT_TRUE(flushed == unflushed) << "a flush changed what was written";
  EXPECT_EQ(flushed.count("frag1104.pdf"), 1u);
}

TEST_F(WorkerRunTest, AStoppedUpdateRunKeepsEveryFragmentItWrote) {
  const std::string source = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  const std::string folder = temp_.File("out");
  // Stop pressed as the third fragment is counted, so the run cannot end on its own first.
  recorder_->PressWhen(kJobItemFilesDone, "3", kJobItemStop);
  SplitJob* job = SplitPages(source, folder, 1);
  ASSERT_EQ(dialogs_.size(), 1u);
  ASSERT_TRUE(WaitFinished(job));

  EXPECT_EQ(job->resultCode.load(), 0u);  // a stop is no failure
  ASSERT_GE(job->filesDone, 3);
  EXPECT_LT(job->filesDone, 117);
  const auto files = FolderFiles(folder);
  EXPECT_EQ(files.size(), static_cast<size_t>(job->filesDone));
  for (int32_t number = 1; number <= job->filesDone; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "frag%04d.pdf", static_cast<int>(number));
    auto found = files.find(name);
    ASSERT_NE(found, files.end()) << name << " was lost";
    EXPECT_TRUE(IsWholePdf(found->second)) << name;
  }
  // Nothing is left behind in the job's own folder.
  std::string tempFolder = job->tempFolder;
  if (fs::exists(tempFolder)) {
    EXPECT_TRUE(fs::is_empty(tempFolder)) << tempFolder;
  }
}

}  // namespace worker_run_test
