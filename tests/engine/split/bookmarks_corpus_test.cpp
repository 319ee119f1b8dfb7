// The bookmark split of real documents, checked by independent tools: the fragments and their
// page ranges are those a pikepdf script of the selection gives, their pages show the source's
// text, qpdf accepts them, and in update mode every link and bookmark leads to the fragment
// holding its page.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "tests/engine/split/cross_link_check.h"
#include "tests/engine/split/split_fixture.h"

namespace bookmarks_corpus_test {

using splittest::FilesIn;
using splittest::Quoted;

// Corpus source shared by both Geotopo tests; the level-range test asserts that pdftotext finds
// 117 pages in it before any case runs.
constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

// Prints "first<TAB>last<TAB>title" (0-based pages, title as UTF-8) for each fragment the
// selection makes, in rank order, then the untitled one: every item in the level range whose
// /A (GoTo) or /Dest leads to a page; pass after pass the smallest page above the last one
// taken, the first in outline order.
constexpr const char* kSelection = R"(import sys
import pikepdf
from pikepdf import NameTree

pdf = pikepdf.open(sys.argv[1])
lo, hi = int(sys.argv[2]), int(sys.argv[3])
index = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}

def page_of(item):
    action = item.get('/A')
    if action is not None:
        if action.get('/S') != '/GoTo':
            return None
        dest = action.D
    else:
        dest = item.get('/Dest')
    if dest is None:
        return None
    if not isinstance(dest, pikepdf.Array):
        dest = NameTree(pdf.Root.Names.Dests)[str(dest)]
        if isinstance(dest, pikepdf.Dictionary):
            dest = dest.D
    return index.get(dest[0].objgen)

items = []
def walk(node, level):
    item = node.get('/First')
    while item is not None:
        page = page_of(item)
        items.append((level, page, str(item.Title)))
        walk(item, level + 1)
        item = item.get('/Next')
walk(pdf.Root.Outlines, 1)

taken = [False] * len(items)
chosen = []
last = -1
while True:
    best = None
    for i, (level, page, title) in enumerate(items):
        if taken[i] or page is None or not lo <= level <= hi or page <= last:
            continue
        if best is None or page < items[best][1]:
            best = i
    if best is None:
        break
    taken[best] = True
    last = items[best][1]
    chosen.append(best)
count = len(pdf.pages)
for rank, i in enumerate(chosen):
    end = items[chosen[rank + 1]][1] - 1 if rank + 1 < len(chosen) else count - 1
    print('%d\t%d\t%s' % (items[i][1], end, items[i][2]))
first = min([items[i][1] for i in chosen] + [count])
if first >= 1:
    print('0\t%d\t' % (first - 1))
)";

// One fragment the script predicts: the file name the split should give it and its first and last
// source pages, both 0-based and inclusive.
struct Expected {
  std::string name;
  int first;
  int last;
};

class BookmarkCorpusTest : public splittest::SplitTest {
 protected:
  // True only when qpdf and pdftotext are found and the python3 at /usr/bin can import pikepdf;
  // the tests that need all three skip otherwise.
  static bool HaveTools() {
    return doctest::HaveTool("qpdf") && doctest::HaveTool("pdftotext") &&
           doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") == 0;
  }

  // The script's fragments, named as the split names them: title + ".PDF", equal names taking
  // "_1", "_2", ... in rank order, the untitled one last.
  std::vector<Expected> Selection(const std::string& path, int lo, int hi) {
    // The script is written into the work folder on every call, replacing any earlier copy, and
    // then run with the source path and the two levels as its arguments.
    const std::string script = Work() + "/select.py";
    testsupport::WriteFile(script, kSelection);
    std::string output;
    // ASSERT_* cannot be used in a function that returns a value, so a failing script is only
    // recorded, with its output, and parsing goes on over whatever it printed.
    EXPECT_EQ(doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + " " + Quoted(path) + " " +
                                      std::to_string(lo) + " " + std::to_string(hi),
                                  &output),
              0)
        << output;
    std::vector<Expected> expected;
    // Counts each base name as it is met. The first use keeps the plain name and the n-th later
    // use takes "_n": the titles "Same", "Same", "Same" give Same.PDF, Same_1.PDF and Same_2.PDF.
    std::map<std::string, int> uses;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      // The title is everything after the second tab, so a tab inside a title stays in it. The
      // untitled line ends in a tab, which leaves an empty title and the name "untitled.pdf".
      const size_t tab1 = line.find('\t');
      const size_t tab2 = line.find('\t', tab1 + 1);
      const std::string title = line.substr(tab2 + 1);
      std::string name = title.empty() ? "untitled.pdf" : title + ".PDF";
      const int n = uses[name]++;
      if (n > 0) name = title + "_" + std::to_string(n) + ".PDF";
      expected.push_back({name, std::stoi(line.substr(0, tab1)),
                          std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1))});
    }
    return expected;
  }

  // Each call opens the source again and makes a fresh job with the level range and update flag.
  // The job stays in job_, so a test can read its counters and temp folder after the run.
  ErrorNumber Split(const std::string& path, int lo, int hi, uint32_t update) {
    DobDoc source = OpenPath(path);
    job_ = NewJob();
    job_->lowestLevel = lo;
    job_->highestLevel = hi;
    job_->updateMode = update;
    return SplitByBookmarkRun(source, Out().c_str(), job_);
  }

  SplitJob* job_ = nullptr;
};

TEST_F(BookmarkCorpusTest, GeotopoLevelRangesGiveTheSelectedRanges) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  const std::vector<std::string> sourceTexts = splittest::PageTexts(sourcePath);
  ASSERT_EQ(sourceTexts.size(), 117u);
  struct Case {
    int lo, hi;
    size_t files;
    std::vector<std::string> names;  // some of the names, UTF-8
  };
  const std::vector<Case> cases = {
      {1, 1, 12, {"1 Topologische Grundbegriffe.PDF", "untitled.pdf", "Symbolverzeichnis.PDF"}},
      {1, 9999, 30, {"1.2 Metrische Räume.PDF", "5.3 Gauß-Krümmung.PDF"}},
      {2, 2, 24, {"1.1 Topologische Räume.PDF", "Übungsaufgaben_2.PDF", "untitled.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + "-" + std::to_string(c.hi));
    // The output folder is emptied between ranges, so files from an earlier case are not counted.
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    ASSERT_EQ(Split(sourcePath, c.lo, c.hi, 0), 0u);
    const std::vector<std::string> files = FilesIn(Out());
    EXPECT_EQ(files.size(), c.files);
    for (const std::string& name : c.names) {
      EXPECT_TRUE(testsupport::FileExists(Out() + "/" + name)) << name;
    }
    const std::vector<Expected> expected = Selection(sourcePath, c.lo, c.hi);
    // Counts must match before names are looked up, so a missing or extra fragment stops this case
    // here.
    ASSERT_EQ(expected.size(), files.size());
    int pages = 0;
    for (const Expected& fragment : expected) {
      const std::string path = Out() + "/" + fragment.name;
      ASSERT_TRUE(testsupport::FileExists(path)) << fragment.name;
      EXPECT_TRUE(splittest::QpdfAccepts(path)) << fragment.name;
      const std::vector<std::string> texts = splittest::PageTexts(path);
      ASSERT_EQ(static_cast<int>(texts.size()), fragment.last - fragment.first + 1)
          << fragment.name;
      for (size_t i = 0; i < texts.size(); ++i) {
        // fragment.first is 0-based, like the index into sourceTexts: page i of the fragment must
        // show source page first + i.
        EXPECT_EQ(texts[i], sourceTexts[fragment.first + i]) << fragment.name << " page " << i;
      }
      pages += static_cast<int>(texts.size());
    }
    // The fragments together cover all 117 pages, and the job's counters agree with the pages and
    // files that were found.
    EXPECT_EQ(pages, 117);
    EXPECT_EQ(job_->pagesDone, 117);
    EXPECT_EQ(job_->filesDone, static_cast<int32_t>(c.files));
  }
}

TEST_F(BookmarkCorpusTest, Utf16TitlesGiveWideNames) {
  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed";
  // The outline's two equal titles give Bar.PDF and Bar_1.PDF; the expected list is in the order
  // FilesIn returns names.
  ASSERT_EQ(Split(testsupport::CorpusPath("pdflatex-outline-classic.pdf"), 1, 9999, 0), 0u);
  const std::vector<std::string> files = FilesIn(Out());
  EXPECT_EQ(files, (std::vector<std::string>{"Bar.PDF", "Bar_1.PDF", "Foo.PDF", "untitled.pdf"}));
  for (const std::string& name : files) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
}

TEST_F(BookmarkCorpusTest, GeotopoUpdateModeFragmentsPointAtEachOther) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  // Levels 1 to 1 with update mode on; the level-range test checks the same range without it.
  ASSERT_EQ(Split(sourcePath, 1, 1, 1), 0u);
  std::string arguments;
  for (const Expected& fragment : Selection(sourcePath, 1, 1)) {
    const std::string path = Out() + "/" + fragment.name;
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << fragment.name;
    // Each fragment is passed to the cross-link check as one quoted "path:first:count" argument,
    // with first being the 0-based source page of its first page.
    arguments += " " + Quoted(path + ":" + std::to_string(fragment.first) + ":" +
                              std::to_string(fragment.last - fragment.first + 1));
  }
  // Nothing is left behind in the job's own folder.
  EXPECT_TRUE(!std::filesystem::exists(job_->tempFolder) ||
              std::filesystem::is_empty(job_->tempFolder));
  splittest::ExpectCrossLinksHold(Work(), sourcePath, arguments);
}

}  // namespace bookmarks_corpus_test
