// Text extraction through its starts: the jobs run on their own threads and the test waits for
// them to finish, as a front end's sweep would.
#include "engine/text/text_extraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/split_job_table.h"
#include "engine/worker/job_progress.h"
#include "platform/ui/ui_queue.h"
#include "tests/engine/split/split_fixture.h"
#include "tests/engine/text/text_file_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/item_watcher.h"
#include "tests/support/wait_until.h"

namespace text_extraction_test {

using texttest::FromUtf16;
using texttest::Utf16;

class TextExtractionTest : public splittest::SplitTest {
 protected:
  // The job the last start put in the table, once finished; its result.
  ErrorNumber WaitForLastJob() {
    EXPECT_GT(SplitJobTableCount(), 0);
    if (SplitJobTableCount() == 0) return kErrUnsuccessful;
    SplitJob* job = SplitJobTableGet(SplitJobTableCount() - 1);
    return texttest::WaitForJob(job);
  }
  ErrorNumber Range(const std::string& input, const std::string& output, int32_t first,
                    int32_t last) {
    const ErrorNumber started = TextExtractionRangeStart(nullptr, nullptr, input.c_str(), 0,
                                                         output.c_str(), first, last);
    if (started != 0) return started;
    return WaitForLastJob();
  }
  ErrorNumber FirstPage(const std::string& input, const std::string& output) {
    const ErrorNumber started =
        TextExtractionStart(nullptr, nullptr, input.c_str(), 1, output.c_str());
    if (started != 0) return started;
    return WaitForLastJob();
  }
  std::string Source(int pages) {
    sourcePath_ = Work() + "/source.pdf";
    testsupport::WriteFile(sourcePath_, splittest::TextPdf(pages));
    return sourcePath_;
  }
};

std::string PageListing(int k) {
  return "Page " + std::to_string(k) + "\r\ntext 72.000000,700.000000 (Page " + std::to_string(k) +
         ")\r\n\r\n";
}

TEST_F(TextExtractionTest, RangeFormWritesHeadersAndItemsOfThePagesThatExist) {
  const std::string source = Source(4);
  const std::string out = Out() + "/t.txt";
  struct Case {
    int32_t first, last;
    std::string text;
  };
  const Case cases[] = {
      {0, 3, PageListing(1) + PageListing(2) + PageListing(3) + PageListing(4)},
      {2, 4, PageListing(3) + PageListing(4)},  // pages 3 to 5 of 4
      {1, 1, PageListing(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    EXPECT_EQ(Range(source, out, c.first, c.last), 0u);
    EXPECT_EQ(testsupport::ReadFile(out), Utf16(c.text));
  }
}

// A range that starts past the last page, or ends before it starts, holds nothing that could
// be written: it is refused as a page range outside the document is, with the page count, and
// the text file that was there is left alone. So is the first-page form of a document whose
// page tree holds no page.
TEST_F(TextExtractionTest, ARangeOutsideTheDocumentIsRefusedAndWritesNothing) {
  const std::string source = Source(4);
  const std::string out = Out() + "/t.txt";
  const struct {
    int32_t first, last;
    const char* detail;
  } cases[] = {{4, 9, "5-10 (the document has 4 pages)"},
               {4, 4, "5 (the document has 4 pages)"},
               {3, 2, "4-3 (the document has 4 pages)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    testsupport::WriteFile(out, "before");
    const size_t logBefore = reports_->Text().size();
    EXPECT_EQ(Range(source, out, c.first, c.last), kErrPageOutOfRange);
    EXPECT_EQ(testsupport::ReadFile(out), "before");
    const std::string log = reports_->Text().substr(logBefore);
    EXPECT_NE(log.find(std::string("Pages outside the document  ") + c.detail),
              std::string::npos) << log;
  }
  EXPECT_TRUE(reports_->Reported(kErrPageOutOfRange));
}

// A source that ends before its last lines give the cross-reference section's offset is
// reported with the number every split refuses it with, and no text file is made.
TEST_F(TextExtractionTest, ASourceCutShortIsReportedAndWritesNothing) {
  const std::string out = Out() + "/t.txt";
  EXPECT_EQ(Range(splittest::Fixture("ends-after-startxref.pdf"), out, 0, 2), kErrEndOfFile);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(FirstPage(splittest::Fixture("ends-after-startxref.pdf"), out), kErrEndOfFile);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(reports_->Reported(kErrEndOfFile));
}

TEST_F(TextExtractionTest, APageWithoutTextGivesItsHeaderAndAnEmptyLine) {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R >>");
  const std::string content = "BT 1 0 0 1 72 700 Tm (AB) Tj ET";
  pdf.Object(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "\nendstream");
  const std::string source = Work() + "/two.pdf";
  testsupport::WriteFile(source, pdf.Build());
  const std::string out = Out() + "/t.txt";
  EXPECT_EQ(Range(source, out, 0, 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(out),
            Utf16("Page 1\r\ntext 72.000000,700.000000 (AB)\r\n\r\nPage 2\r\n\r\n"));
  EXPECT_EQ(FirstPage(source, out), 0u);
  EXPECT_EQ(testsupport::ReadFile(out), Utf16("AB\r\n\r\n"));
}

TEST_F(TextExtractionTest, FirstPageFormWritesTheLinesOfPageOneOnly) {
  const std::string out = Out() + "/first.txt";
  EXPECT_EQ(FirstPage(Source(4), out), 0u);
  EXPECT_EQ(testsupport::ReadFile(out), Utf16("Page 1\r\n\r\n"));
}

// A page tree whose /Count claims 9999999999 pages over three: the range lists the three
// pages, ends with 11001 and says once where the tree ends, whatever range was asked for.
TEST_F(TextExtractionTest, ARangePastTheEndOfThePageTreeListsThePagesThatExist) {
  const std::string out = Out() + "/t.txt";
  auto listing = [](int k, const char* text) {
    return "Page " + std::to_string(k) + "\r\ntext 72.000000,700.000000 (" + text + ")\r\n\r\n";
  };
  for (int32_t last : {3, 1000000}) {
    SCOPED_TRACE(last);
    const size_t logBefore = reports_->Text().size();
    EXPECT_EQ(Range(splittest::Fixture("count-beyond-tree.pdf"), out, 0, last), kErrPagesTree);
    EXPECT_EQ(testsupport::ReadFile(out), Utf16(listing(1, "First page") +
                                                listing(2, "Second page") +
                                                listing(3, "Third page")));
    const std::string log = reports_->Text().substr(logBefore);
    EXPECT_EQ(splittest::Count(log, "Error: "), 1u) << log;
    EXPECT_EQ(splittest::Count(log, "The page tree ends before page 4"), 1u) << log;
  }
}

// Page trees whose /Count entries are wrong below the root or at it: the range lists the three
// pages the tree holds, in order, and the count is reported once; the first page is the first
// the tree holds.
TEST_F(TextExtractionTest, TreesWithWrongCountsListEachPageOnce) {
  const std::string out = Out() + "/t.txt";
  auto listing = [](int k, const char* text) {
    return "Page " + std::to_string(k) + "\r\ntext 72.000000,700.000000 (" + text + ")\r\n\r\n";
  };
  const struct {
    const char* file;
    bool overClaimed;
  } cases[] = {{"count-node-beyond-kids.pdf", true},
               {"count-node-beyond-32-bits.pdf", true},
               {"count-node-below-kids.pdf", false},
               {"count-root-zero.pdf", false},
               {"count-root-negative.pdf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    size_t logBefore = reports_->Text().size();
    EXPECT_EQ(Range(splittest::Fixture(c.file), out, 0, 1000000),
              c.overClaimed ? kErrPagesTree : 0u);
    EXPECT_EQ(testsupport::ReadFile(out), Utf16(listing(1, "First page") +
                                                listing(2, "Second page") +
                                                listing(3, "Third page")));
    std::string log = reports_->Text().substr(logBefore);
    // A tree that holds fewer pages than claimed ends early: an error; one that holds more is
    // taken whole, with a warning.
    EXPECT_EQ(splittest::Count(log, "Error: "), c.overClaimed ? 1u : 0u) << log;
    EXPECT_EQ(splittest::Count(log, "(11001)"), 1u) << log;

    logBefore = reports_->Text().size();
    EXPECT_EQ(FirstPage(splittest::Fixture(c.file), out), 0u);
    EXPECT_EQ(testsupport::ReadFile(out), Utf16("First page\r\n\r\n"));
    log = reports_->Text().substr(logBefore);
    // Past the first page nothing is looked up: a root that claims more is not found out.
    EXPECT_EQ(splittest::Count(log, "(11001)"), c.overClaimed ? 0u : 1u) << log;
  }
}

// An inner /Count that is wrong but looks right: the listing of one page by its number lists
// that page under its number, or nothing; past /Count it looks in what the tree holds.
TEST_F(TextExtractionTest, APageListedByNumberIsThatPage) {
  const std::string out = Out() + "/t.txt";
  // Past the pages: 11001 where the root claims that page, else the range is refused as lying
  // outside the document; either way nothing is written.
  const struct {
    const char* file;
    int held;
    ErrorNumber past;
  } cases[] = {{"count-plausible-over.pdf", 4, kErrPagesTree},
               {"count-plausible-under.pdf", 5, kErrPageOutOfRange},
               {"count-plausible-large-size.pdf", 4, kErrPagesTree},
               {"count-plausible-padding-object.pdf", 4, kErrPagesTree}};
  for (const auto& c : cases) {
    for (int k = 1; k <= c.held + 1; ++k) {
      SCOPED_TRACE(std::string(c.file) + ", page " + std::to_string(k));
      std::filesystem::remove(out);
      const ErrorNumber result = Range(splittest::Fixture(c.file), out, k - 1, k - 1);
      EXPECT_EQ(testsupport::ReadFile(out), k <= c.held ? Utf16(PageListing(k)) : "");
      if (k > c.held) {
        EXPECT_EQ(result, c.past);
        EXPECT_FALSE(std::filesystem::exists(out));
      }
    }
  }
}

// The text file's missing folders are made, as a split makes its output folder.
TEST_F(TextExtractionTest, MissingFoldersOfTheTextFileAreMade) {
  const std::string source = Source(4);
  EXPECT_EQ(FirstPage(source, Out() + "/new/deeper/first.txt"), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/new/deeper/first.txt"), Utf16("Page 1\r\n\r\n"));
  EXPECT_EQ(Range(source, Out() + "/other\\deeper/range.txt", 1, 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/other/deeper/range.txt"), Utf16(PageListing(2)));
}

TEST_F(TextExtractionTest, AnExistingFileIsReplacedNotAppendedTo) {
  const std::string out = Out() + "/t.txt";
  testsupport::WriteFile(out, std::string(5000, 'x'));
  EXPECT_EQ(Range(Source(4), out, 1, 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(out), Utf16(PageListing(2)));
}

TEST_F(TextExtractionTest, TheSourceIsNeverTheOutput) {
  const std::string source = Source(4);
  const std::string before = testsupport::ReadFile(source);
  // By its own path and by another path to the same file.
  EXPECT_EQ(Range(source, source, 0, 3), kErrAccessDenied);
  EXPECT_EQ(FirstPage(source, Work() + "/../work/./source.pdf"), kErrAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(source), before);
  EXPECT_TRUE(reports_->Reported(kErrAccessDenied));
}

TEST_F(TextExtractionTest, FailuresEndTheJobAndAreKept) {
  const std::string source = Source(4);
  // An output whose folder cannot be made (a file is in the way) is reported; nothing else
  // happens.
  testsupport::WriteFile(Out() + "/plain", "a file");
  EXPECT_EQ(Range(source, Out() + "/plain/sub/t.txt", 0, 3), kErrDirNotCreated);
  EXPECT_TRUE(reports_->Reported(kErrDirNotCreated));
  EXPECT_EQ(testsupport::ReadFile(Out() + "/plain"), "a file");
  // A source that is no PDF leaves no output.
  testsupport::WriteFile(Work() + "/not.pdf", "not a pdf at all");
  EXPECT_NE(Range(Work() + "/not.pdf", Out() + "/e.txt", 0, 3), 0u);
  EXPECT_FALSE(std::filesystem::exists(Out() + "/e.txt"));
  // A page that cannot be parsed is reported; the pages before it stay.
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  const std::string good = "BT 1 0 0 1 72 700 Tm (AB) Tj ET";
  const std::string bad = "BT (x) Tj ET /Missing Do";
  pdf.Object(5, "<< /Length " + std::to_string(good.size()) + " >>\nstream\n" + good +
                    "\nendstream");
  pdf.Object(6, "<< /Length " + std::to_string(bad.size()) + " >>\nstream\n" + bad +
                    "\nendstream");
  testsupport::WriteFile(Work() + "/broken.pdf", pdf.Build());
  EXPECT_EQ(Range(Work() + "/broken.pdf", Out() + "/b.txt", 0, 1), kErrBadDrawingToken);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/b.txt"),
            Utf16("Page 1\r\ntext 72.000000,700.000000 (AB)\r\n\r\n"));
  EXPECT_TRUE(reports_->Reported(kErrBadDrawingToken));
}

TEST_F(TextExtractionTest, PathsBeyondTheJobFieldAreRefusedNotCut) {
  const std::string longPath = Out() + "/" + std::string(300, 'n') + ".txt";
  const int32_t jobs = SplitJobTableCount();
  EXPECT_EQ(TextExtractionRangeStart(nullptr, nullptr, Source(4).c_str(), 0, longPath.c_str(), 0,
                                     1),
            kErrBadFilename);
  EXPECT_EQ(TextExtractionStart(nullptr, nullptr, longPath.c_str(), 0, (Out() + "/t").c_str()),
            kErrBadFilename);
  EXPECT_EQ(SplitJobTableCount(), jobs);
}

TEST_F(TextExtractionTest, NoJobGives503) {
  const std::string source = Source(4);
  // A temporary root that is a plain file is refused: no job folder, no job.
  const std::string tmp = temp_.File("plain");
  std::filesystem::create_directories(tmp);
  testsupport::WriteFile(PlatformTempRootPath(tmp, geteuid()), "x");
  testsupport::EnvScope scope("TMPDIR", tmp);
  const int32_t jobs = SplitJobTableCount();
  EXPECT_EQ(TextExtractionStart(nullptr, nullptr, source.c_str(), 0, (Out() + "/t").c_str()),
            kErrNoMem);
  EXPECT_EQ(TextExtractionRangeStart(nullptr, nullptr, source.c_str(), 0, (Out() + "/t").c_str(),
                                     0, 1),
            kErrNoMem);
  EXPECT_EQ(SplitJobTableCount(), jobs);
  EXPECT_TRUE(reports_->Reported(kErrNoMem));
  EXPECT_FALSE(testsupport::FileExists(Out() + "/t"));
}

// A back end that shows the jobs' progress dialogs and tells the test of every changed item.
class ShowingBackend : public testsupport::ItemWatchingBackend {
 public:
  using ItemWatchingBackend::ItemWatchingBackend;
  bool CreateModelessDialog(UIWindow window, intptr_t param) override {
    UIInitDialogWindow(window, param);
    return true;
  }
};

// Serves this thread's messages: the progress dialog lives here.
void ServeMessages() {
  UIMessage message;
  while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
}

// Stop pressed while the extraction is paused after a page ends it there; the file holds the
// whole pages written so far. Pause is pressed as the first page is counted, so the worker is
// surely held after that page, however the threads are scheduled.
TEST_F(TextExtractionTest, StopKeepsThePagesWritten) {
  static const char module = 't';
  // The job's progress dialog is the only window; the worker sets its items on its own thread.
  std::atomic<bool> paused{false};
  auto backend = std::make_shared<ShowingBackend>([&](UIWindow window, int32_t item) {
    if (item == kJobItemPagesDone && UIItemText(window, item) == "1") {
      UIPressButton(window, kJobItemPause);
    }
    if (item == kJobItemStatus && UIItemText(window, item) == "Paused") paused = true;
  });
  struct Shown {
    std::shared_ptr<UIBackend> previous;
    explicit Shown(std::shared_ptr<UIBackend> backend) : previous(UISetBackend(backend)) {
      UIRegisterDialogTemplate(&module, JobProgressDialogTemplate());
    }
    ~Shown() {
      UISetBackend(previous);
      UIUnregisterDialogTemplate(&module, kJobProgressTemplate);
    }
  } shown(backend);
  testsupport::SilentModeScope loud(0);  // a silent job has no dialog
  const std::string out = Out() + "/geo.txt";
  ASSERT_EQ(TextExtractionRangeStart(&module, nullptr,
                                     testsupport::CorpusPath("geotopo-117-pages-outlines.pdf").c_str(),
                                     0, out.c_str(), 0, 116),
            0u);
  SplitJob* job = SplitJobTableGet(SplitJobTableCount() - 1);
  const UIWindow dialog = job->dialog.load();
  EXPECT_NE(dialog, nullptr);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return paused.load(); }, ServeMessages))
      << "the extraction never showed \"Paused\"";
  UIPressButton(dialog, kJobItemStop);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return job->finished.load() != 0; }, ServeMessages))
      << "the extraction never ended";
  EXPECT_EQ(job->resultCode.load(), 0u);  // a stop is no failure
  const std::string text = FromUtf16(testsupport::ReadFile(out));
  const std::vector<texttest::ListedPage> pages = texttest::ListedPages(text);
  ASSERT_EQ(pages.size(), 1u) << text;
  EXPECT_EQ(pages[0].number, 1);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");  // the page is whole
}

TEST_F(TextExtractionTest, CorpusFilesHoldPdftotextsWordsPerPage) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is needed";
  struct Case {
    const char* file;
    int32_t pages;
    double share;  // as the content corpus test measures it
  };
  const Case cases[] = {
      {"pdflatex-4-pages-classic.pdf", 4, 0.99},
      {"geotopo-117-pages-outlines.pdf", 117, 0.79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testsupport::CorpusPath(c.file);
    const std::string out = Out() + "/corpus.txt";
    ASSERT_EQ(Range(path, out, 0, c.pages - 1), 0u);
    const std::vector<texttest::ListedPage> pages =
        texttest::ListedPages(FromUtf16(testsupport::ReadFile(out)));
    ASSERT_EQ(pages.size(), static_cast<size_t>(c.pages));
    const std::vector<std::string> reference = testsupport::PageTexts(path);
    size_t words = 0, found = 0;
    for (int32_t p = 0; p < c.pages; ++p) {
      EXPECT_EQ(pages[p].number, p + 1);
      for (const std::string& line : pages[p].lines) {
        EXPECT_EQ(line.rfind("text ", 0), 0u) << line;  // one line per item
      }
      if (static_cast<size_t>(p) >= reference.size()) continue;
      for (const std::string& word : testsupport::PdftotextWords(reference[p])) {
        ++words;
        if (pages[p].joined.find(word) != std::string::npos) ++found;
      }
    }
    ASSERT_GT(words, 0u);
    EXPECT_GE(static_cast<double>(found) / static_cast<double>(words), c.share)
        << found << " of " << words;
  }
}

}  // namespace text_extraction_test
