// The file-size split: fragments end with the page that brings their file to the limit, the
// measure is the size of the file written, names count after the base name, a stop leaves the
// growing fragment unwritten, and nothing of the measures is left on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/split/file_size.h"
#include "engine/split/page_range.h"
#include "tests/engine/split/cross_link_check.h"
#include "tests/engine/split/split_fixture.h"

namespace file_size_test {

namespace fs = std::filesystem;
using splittest::FilesIn;
using splittest::Quoted;

// A corpus document with outlines; the tests below expect it to split into exactly 117 pages in
// all.
constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

// Page k shows "Page k" and carries about kilobytes[k - 1] KB of content (a comment that no
// filter shrinks).
std::string SizedPdf(const std::vector<int>& kilobytes) {
  dstest::PdfText pdf;
  // The number of pages is the length of the list, so {150, 30, 30} builds three pages.
  const int pages = static_cast<int>(kilobytes.size());
  splittest::AddPageTreeHead(pdf, pages, "");
  for (int k = 1; k <= pages; ++k) {
    // Each page's content carries one PDF comment line of kilobytes[k - 1] * 1024 'x' characters,
    // e.g. 30 gives 30720 bytes, ended by a newline so the page text stays "Page k".
    splittest::AddTextPage(
        pdf, k, "%" + std::string(static_cast<size_t>(kilobytes[k - 1]) * 1024, 'x') + "\n");
  }
  return pdf.Build();
}

// Joins "Page a" through "Page b" with newlines, the text expected from a fragment holding those
// pages; PagesText(1, 3) is "Page 1\nPage 2\nPage 3", and b < a gives "".
std::string PagesText(int a, int b) {
  std::string text;
  for (int k = a; k <= b; ++k) text += (text.empty() ? "" : "\n") + ("Page " + std::to_string(k));
  return text;
}

// The cases show the number going before a ".pdf" or ".PDF" extension with its case kept, ".pdf"
// being added when the base has no such extension (notes.txt gives notes.txt3.pdf), and a bare
// number for an empty base.
TEST(FileSizeNameTest, NumberGoesBeforeTheExtension) {
  struct Case {
    const char* base;
    int32_t number;
    const char* name;
  };
  const Case cases[] = {
      {"report.PDF", 1, "report1.PDF"}, {"report", 2, "report2.pdf"},
      {"out/geo.pdf", 117, "out/geo117.pdf"}, {"notes.txt", 3, "notes.txt3.pdf"},
      {"", 4, "4.pdf"},
  };
  for (const Case& c : cases) {
    char name[300];
    // A result of 0 means the name was made; the base is streamed on failure to tell the cases
    // apart.
    ASSERT_EQ(SplitByFileSizeMakeName(c.base, c.number, name, sizeof name), 0u) << c.base;
    EXPECT_STREQ(name, c.name);
  }
  // The capture holds whatever report the refused call below makes.
  sbtest::ReportCapture reports;
  char small[12];
  // A 12-byte buffer is refused with kErrBadFilename.
  EXPECT_EQ(SplitByFileSizeMakeName("a.pdf", 1, small, sizeof small), kErrBadFilename);
}

class FileSizeTest : public splittest::SplitTest {
 protected:
  // Must run before Run: it opens the source, makes the job and sets its limit. An ASSERT failure
  // here leaves only Prepare, not the test.
  void Prepare(const std::string& bytes, int32_t limitKb) {
    OpenSource(bytes);
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
    job_->sizeLimitKb = limitKb;
  }
  ErrorNumber Run(const std::string& base) {
    // The base name is placed inside Out(), and fragments are named from it.
    return SplitByFileSizeLoop(source_->doc(), (Out() + "/" + base).c_str(), job_);
  }
  // Pairs of file name and extracted text for each file in Out(), compared whole against the
  // expected list.
  std::vector<std::pair<std::string, std::string>> Written() {
    return splittest::WrittenFiles(Out());
  }
  SplitJob* job_ = nullptr;
};

using FileTexts = std::vector<std::pair<std::string, std::string>>;

TEST_F(FileSizeTest, AFragmentEndsWithThePageThatReachesTheLimit) {
  struct Case {
    const char* what;
    std::vector<int> kilobytes;
    int32_t limit;
    FileTexts expected;
  };
  const std::vector<Case> cases = {
      {"30 KB pages, limit 100: four pages each",
       std::vector<int>(10, 30),
       100,
       {{"b1.pdf", PagesText(1, 4)}, {"b2.pdf", PagesText(5, 8)}, {"b3.pdf", PagesText(9, 10)}}},
      {"a first page of 150 KB is a fragment alone",
       {150, 30, 30},
       100,
       {{"b1.pdf", PagesText(1, 1)}, {"b2.pdf", PagesText(2, 3)}}},
      {"limit 0: one page each",
       {1, 1, 1},
       0,
       {{"b1.pdf", PagesText(1, 1)}, {"b2.pdf", PagesText(2, 2)}, {"b3.pdf", PagesText(3, 3)}}},
      {"a negative limit: one page each, never an empty fragment",
       {1, 1},
       -5,
       {{"b1.pdf", PagesText(1, 1)}, {"b2.pdf", PagesText(2, 2)}}},
      {"one page whatever the limit", {1}, 100000, {{"b1.pdf", PagesText(1, 1)}}},
  };
  // Worked case: at 30 KB a page and a limit of 100, three pages make about 90 KB, and the fourth
  // passes the limit. So b1 ends at page 4, b2 at 8, and b3 takes what is left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in both update modes and must give the same fragments either way.
    for (uint32_t update : {0u, 1u}) {
      SCOPED_TRACE(update);
      // The folder is emptied so that files from the previous pass are not counted.
      fs::remove_all(Out());
      fs::create_directories(Out());
      Prepare(SizedPdf(c.kilobytes), c.limit);
      job_->updateMode = update;
      ASSERT_EQ(Run("b.pdf"), 0u);
      EXPECT_EQ(Written(), c.expected);
      // filesDone counts fragments written, while pagesDone counts every source page.
      EXPECT_EQ(job_->filesDone, static_cast<int32_t>(c.expected.size()));
      EXPECT_EQ(job_->pagesDone, static_cast<int32_t>(c.kilobytes.size()));
    }
  }
}

TEST_F(FileSizeTest, TakenNamesTakeASuffix) {
  Prepare(SizedPdf({1, 1}), 0);
  // With report1.pdf taken, the first fragment goes to report1_1.pdf; the second name is free and
  // is used as is.
  job_->namingType = 0;  // read as NamingAddSuffix
  testsupport::WriteFile(Out() + "/report1.pdf", "keep");
  ASSERT_EQ(Run("report.pdf"), 0u);
  EXPECT_EQ(FilesIn(Out()),
            (std::vector<std::string>{"report1.pdf", "report1_1.pdf", "report2.pdf"}));
  EXPECT_EQ(splittest::Text(Out() + "/report1_1.pdf"), PagesText(1, 1));
  // The taken file keeps its content.
  EXPECT_EQ(testsupport::ReadFile(Out() + "/report1.pdf"), "keep");
  fs::remove_all(Out());
  fs::create_directories(Out());
  // In an empty folder, an uppercase base extension carries into every fragment name.
  ASSERT_EQ(Run("report.PDF"), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"report1.PDF", "report2.PDF"}));
}

TEST_F(FileSizeTest, AMissingFolderOfTheBaseNameIsMade) {
  Prepare(splittest::TextPdf(2), 0);
  ASSERT_EQ(Run("new/deeper/part.pdf"), 0u);
  // The missing folders are created under Out(), and the fragments are written there.
  EXPECT_EQ(splittest::WrittenFiles(Out() + "/new/deeper"),
            (FileTexts{{"part1.pdf", "Page 1"}, {"part2.pdf", "Page 2"}}));
}

TEST_F(FileSizeTest, AStopWhileAFragmentGrowsWritesNothingMoreAndIsNoFailure) {
  // Eight pages of 30 KB at limit 100 give pages 1–4 as the first fragment, the only one finished
  // before the stop.
  Prepare(SizedPdf(std::vector<int>(8, 30)), 100);
  splittest::ProgressWindow window;
  // The window is the job's dialog, and its user data points back at the job, so pressing Stop on
  // it reaches this job.
  job_->dialog.store(window.get());
  UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
  UIWindow dialog = window.get();
  // Stop once the second fragment is being measured.
  auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
      [dialog](UIWindow changed, int32_t item) {
        // The watcher sees every item change. It presses Stop only when one file is done and the
        // status begins "Calculating fragment size", which happens while the second fragment
        // grows.
        if (changed == dialog && item == kJobItemStatus &&
            UIItemText(changed, kJobItemFilesDone) == "1" &&
            UIItemText(changed, item).rfind("Calculating fragment size", 0) == 0) {
          UIPressButton(changed, kJobItemStop);
        }
      }));
  const ErrorNumber result = Run("s.pdf");
  // The previous backend is restored before the checks, so a failing check leaves no watcher
  // behind.
  UISetBackend(previous);
  job_->dialog.store(nullptr);
  // A stop is no failure: the run returns 0, and the half-grown second fragment is not written.
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Written(), (FileTexts{{"s1.pdf", PagesText(1, 4)}}));
  EXPECT_EQ(job_->filesDone, 1);
}

TEST_F(FileSizeTest, AFailedRunKeepsTheFragmentsItWrote) {
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    fs::remove_all(Out());
    fs::create_directories(Out());
    // With limit 0, page 1 is its own fragment and is finished before page 2 fails.
    Prepare(splittest::BrokenSecondPagePdf(), 0);
    job_->updateMode = update;
    // The run fails, yet f1.pdf stays on disk and qpdf accepts it.
    EXPECT_NE(Run("f.pdf"), 0u);
    EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"f1.pdf"});
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/f1.pdf"));
  }
}

TEST_F(FileSizeTest, GeotopoFragmentsReachTheLimitAndTheMeasureIsTheFile) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf and pdftotext are needed to read the fragments";
  }
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  const std::vector<std::string> sourceTexts = splittest::PageTexts(sourcePath);
  DobDoc source = OpenPath(sourcePath);
  job_ = NewJob();
  job_->sizeLimitKb = 200;
  ASSERT_EQ(SplitByFileSizeLoop(source, (Out() + "/geo.pdf").c_str(), job_), 0u);
  const int32_t files = job_->filesDone;
  ASSERT_GT(files, 2);
  EXPECT_EQ(static_cast<int32_t>(FilesIn(Out()).size()), files);
  // The 0-based source index of the current fragment's first page, moved past each fragment in
  // turn.
  int first = 0;
  for (int32_t n = 1; n <= files; ++n) {
    const std::string path = Out() + "/geo" + std::to_string(n) + ".pdf";
    SCOPED_TRACE(path);
    ASSERT_TRUE(testsupport::FileExists(path));
    EXPECT_TRUE(splittest::QpdfAccepts(path));
    const std::vector<std::string> texts = splittest::PageTexts(path);
    // Each fragment page must match the source page at the same position, so no page is lost,
    // doubled or reordered.
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], sourceTexts[first + i]);
    const int last = first + static_cast<int>(texts.size()) - 1;
    const auto bytes = static_cast<int64_t>(fs::file_size(path));
    // The measure is the size of the file written.
    int32_t measured = -1;
    // The estimate for source pages first..last is the written size divided by 1024 and rounded
    // down, e.g. 250000 bytes measure 244.
    ASSERT_EQ(SplitByFileSizeEstimate(source, first, last, nullptr, &measured, 0), 0u);
    EXPECT_EQ(measured, bytes / 1024);
    if (n < files) {
      // Every fragment but the last holds at least 204800 bytes.
      EXPECT_GE(bytes, 200 * 1024);
      // Without its last page the fragment had not reached the limit.
      if (last > first) {
        // Dropping the last page must measure under 200, so the fragment ended at the first page
        // that reached the limit.
        ASSERT_EQ(SplitByFileSizeEstimate(source, first, last - 1, nullptr, &measured, 0), 0u);
        EXPECT_LT(measured, 200);
      }
    }
    first = last + 1;
  }
  // The fragments together cover all 117 pages with no gap.
  EXPECT_EQ(first, 117);
  EXPECT_EQ(job_->pagesDone, 117);
  // Grown page by page, a fragment has the bytes the fragment writer gives the same pages.
  job_->firstPage = 0;
  // The range covers the pages of geo1.pdf, counted from its extracted text.
  job_->pageCount = static_cast<int32_t>(splittest::PageTexts(Out() + "/geo1.pdf").size());
  ASSERT_EQ(ExtractPageRangeRun(source, (Work() + "/range.pdf").c_str(), job_), 0u);
  // The two files must be byte-identical.
  EXPECT_TRUE(testsupport::ReadFile(Work() + "/range.pdf") ==
              testsupport::ReadFile(Out() + "/geo1.pdf"));
  // No measure left a file anywhere.
  EXPECT_TRUE(!fs::exists(job_->tempFolder) || fs::is_empty(job_->tempFolder));
  // Only folders may remain anywhere under Root().
  for (const auto& entry : fs::recursive_directory_iterator(Root())) {
    EXPECT_TRUE(entry.is_directory()) << entry.path();
  }
}

TEST_F(FileSizeTest, GeotopoLimitZeroGivesOneFilePerPage) {
  DobDoc source = OpenPath(testsupport::CorpusPath(kGeotopo));
  job_ = NewJob();
  job_->sizeLimitKb = 0;
  // The base "geo" has no extension, so ".pdf" is added after each number.
  ASSERT_EQ(SplitByFileSizeLoop(source, (Out() + "/geo").c_str(), job_), 0u);
  std::vector<std::string> expected;
  for (int k = 1; k <= 117; ++k) expected.push_back("geo" + std::to_string(k) + ".pdf");
  // String order puts geo10.pdf before geo2.pdf; the expected list is sorted to compare in that
  // order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(Out()), expected);
}

// In update mode the measure is taken before the navigation is pointed at the other fragments,
// which changes the size of the file: the limit is not checked here.
TEST_F(FileSizeTest, GeotopoUpdateModeFragmentsPointAtEachOther) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext") ||
      doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  }
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  DobDoc source = OpenPath(sourcePath);
  job_ = NewJob();
  job_->sizeLimitKb = 400;
  job_->updateMode = 1;
  // The limit is 400 KB, and fragments are written in update mode.
  ASSERT_EQ(SplitByFileSizeLoop(source, (Out() + "/u.pdf").c_str(), job_), 0u);
  std::string arguments;
  int first = 0;
  for (int32_t n = 1; n <= job_->filesDone; ++n) {
    const std::string path = Out() + "/u" + std::to_string(n) + ".pdf";
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << path;
    const int count = static_cast<int>(splittest::PageTexts(path).size());
    // Each argument is "path:first:count", first being the 0-based source index of the fragment's
    // first page.
    arguments += " " + Quoted(path + ":" + std::to_string(first) + ":" + std::to_string(count));
    first += count;
  }
  // All 117 pages must land in some fragment before the cross-links are checked.
  EXPECT_EQ(first, 117);
  splittest::ExpectCrossLinksHold(Work(), sourcePath, arguments);
}

TEST_F(FileSizeTest, TheStartRunsTheSplitOnItsWorker) {
  OpenSource(SizedPdf({1, 1, 1}));
  splittest::StartsWaitScope wait;
  // Inside the wait scope the split is done when the start returns, so the files are checked at
  // once.
  EXPECT_EQ(SplitByFileSizeStart(nullptr, nullptr, sourcePath_.c_str(), (Out() + "/w").c_str(),
                                 0, 0, 1, 0, 0),
            0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"w1.pdf", "w2.pdf", "w3.pdf"}));
  // Overwrite takes the names again.
  EXPECT_EQ(SplitByFileSizeStart(nullptr, nullptr, sourcePath_.c_str(), (Out() + "/w").c_str(),
                                 0, 0, 1, 1, 0),
            0u);
  // The second start differs only in its eighth argument, and it yields the same three names.
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"w1.pdf", "w2.pdf", "w3.pdf"}));
  // A source that does not exist is refused with kErrIO.
  EXPECT_EQ(SplitByFileSizeStart(nullptr, nullptr, (Work() + "/missing.pdf").c_str(),
                                 (Out() + "/m").c_str(), 0, 0, 1, 0, 0),
            kErrIO);
  const std::string longPath(300, 'x');
  // An output base of 300 characters is refused with kErrBadFilename.
  EXPECT_EQ(SplitByFileSizeStart(nullptr, nullptr, sourcePath_.c_str(), longPath.c_str(), 0, 0,
                                 1, 0, 0),
            kErrBadFilename);
}

}  // namespace file_size_test
