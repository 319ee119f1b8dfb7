// Update mode on a book whose named destinations point into every chapter: each fragment
// defines the names of its own pages, at their index there, and every jump by name or by page
// lands. Checked with pikepdf over every fragment.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/split_pages.h"
#include "tests/engine/split/control_file_fixture.h"
#include "tests/engine/split/name_tree_check.h"

namespace names_per_fragment_test {

using splittest::Quoted;

constexpr const char* kBook = "book-names-across-chapters.pdf";

class NamesPerFragmentTest : public controltest::ControlFileTest {
 protected:
  void SetUp() override {
    controltest::ControlFileTest::SetUp();
    if (!splittest::QpdfAccepts(splittest::Fixture(kBook)) ||
        doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
      GTEST_SKIP() << "qpdf and python3-pikepdf are needed";
    }
  }

  // One fragment: its file name in Out() and the 0-based source pages it holds, in order.
  struct Fragment {
    std::string name;
    std::vector<int> pages;
  };

  void ExpectNamesHold(const std::vector<Fragment>& fragments) {
    std::string arguments;
    for (const Fragment& fragment : fragments) {
      const std::string path = Out() + "/" + fragment.name;
      EXPECT_TRUE(splittest::QpdfAccepts(path)) << fragment.name;
      std::string pages;
      for (int page : fragment.pages) pages += (pages.empty() ? "" : ",") + std::to_string(page);
      arguments += " " + Quoted(path + "=" + pages);
    }
    splittest::ExpectNameTreesHold(Work(), splittest::Fixture(kBook), arguments);
  }
};

// The book split by chapters, into single pages, and by a control file whose fragments share
// pages and leave pages out: no fragment defines a name of another fragment's page (today's
// fault: every fragment held the whole tree, each name at its page's index in the fragment
// that received the page, so a jump by name into the wrong fragment opened a wrong page).
TEST_F(NamesPerFragmentTest, EachFragmentDefinesTheNamesOfItsOwnPages) {
  struct Case {
    const char* name;
    std::function<ErrorNumber()> split;
    std::vector<Fragment> fragments;
  };
  std::vector<Fragment> singles;
  for (int k = 0; k < 9; ++k) singles.push_back({"p" + std::to_string(k + 1) + ".pdf", {k}});
  const std::vector<Case> cases = {
      {"chapters",
       [&] {
         job_->lowestLevel = 1;
         job_->highestLevel = 1;
         return SplitByBookmarkRun(source_->doc(), Out().c_str(), job_);
       },
       {{"Chapter 1.PDF", {0, 1, 2}}, {"Chapter 2.PDF", {3, 4, 5}}, {"Chapter 3.PDF", {6, 7, 8}}}},
      {"single pages",
       [&] { return SplitIntoPagesRun(source_->doc(), (Out() + "/p.pdf").c_str(), job_); },
       singles},
      // Pages 2 and 3 go into both: their names live in the first, where a jump by name to
      // them leads. Pages 6 and 7 go nowhere: their names are nowhere.
      {"control file",
       [&] {
         WriteControl({"1-3,9\tfront.pdf", "5,2-4,8\tmiddle.pdf"});
         return Run(source_->doc(), Out());
       },
       {{"front.pdf", {0, 1, 2, 8}}, {"middle.pdf", {4, 1, 2, 3, 7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRun(kBook);
    job_->updateMode = 1;
    ASSERT_EQ(c.split(), 0u) << reports_->Text();
    std::vector<std::string> names;
    for (const Fragment& fragment : c.fragments) names.push_back(fragment.name);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(splittest::FilesIn(Out()), names);
    ExpectNamesHold(c.fragments);
  }
}

}  // namespace names_per_fragment_test
