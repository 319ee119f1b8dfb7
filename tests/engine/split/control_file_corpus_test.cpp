// The control-file split of a long real document, checked by independent tools: overlapping and
// out-of-order ranges give exactly the fragments and page orders named, and in update mode
// every link and bookmark of every fragment leads to the fragment holding its page.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/split/control_file_fixture.h"
#include "tests/engine/split/cross_link_check.h"

namespace control_file_corpus_test {

using controltest::ControlFileTest;
using splittest::FilesIn;
using splittest::Quoted;

constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

// One expected output file: its path below the output folder and the source pages it must show, in
// order; a page may appear more than once, as in d.pdf.
struct Fragment {
  std::string name;
  std::vector<int> pages;  // 1-based, in order
};

// Builds one control-file line, the page ranges, a TAB, then the name, which may carry blanks or
// quotes as the parser allows.
std::string Line(const std::string& ranges, const std::string& name) {
  return ranges + "\t" + name;
}

TEST_F(ControlFileTest, GeotopoOverlappingAndOutOfOrderRanges) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed to read the fragments";
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  const std::vector<std::string> sourceTexts = splittest::PageTexts(sourcePath);
  ASSERT_EQ(sourceTexts.size(), 117u);
  DobDoc source = OpenPath(sourcePath);

  // Must mirror the control lines below: " 117, 100-102,1" expands to 117, 100, 101, 102, 1,
  // "116-116" is the single page 116, and the quoted "d.pdf" is written as d.pdf.
  const std::vector<Fragment> fragments = {
      {"a.pdf", {10, 11, 12, 3}},
      {"b.pdf", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // overlaps a.pdf
      {"sub/c.pdf", {117, 100, 101, 102, 1}},
      {"d.pdf", {2, 1, 2, 117, 116, 115}},
  };
  WriteControl({Line("10-12,3", "a.pdf"), Line("5-15", "b.pdf"),
                Line(" 117, 100-102,1", "sub/c.pdf"), Line("2,1,2,117,116-116,115", "\"d.pdf\"")});
  ASSERT_EQ(Run(source, Out()), 0u);

  // The name sub/c.pdf makes a folder sub, so the top level lists it instead of c.pdf.
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"a.pdf", "b.pdf", "d.pdf", "sub"}));
  EXPECT_EQ(FilesIn(Out() + "/sub"), std::vector<std::string>{"c.pdf"});
  int32_t pages = 0;
  for (const Fragment& fragment : fragments) {
    const std::string path = Out() + "/" + fragment.name;
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << fragment.name;
    const std::vector<std::string> texts = splittest::PageTexts(path);
    ASSERT_EQ(texts.size(), fragment.pages.size()) << fragment.name;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Fragment pages are 1-based while sourceTexts is indexed from 0, hence the minus one.
      EXPECT_EQ(texts[i], sourceTexts[fragment.pages[i] - 1])
          << fragment.name << " page " << i << " (source page " << fragment.pages[i] << ")";
    }
    // Repeats and overlaps count each time: 4 + 11 + 5 + 6 gives 26 pages done.
    pages += static_cast<int32_t>(fragment.pages.size());
  }
  EXPECT_EQ(job_->pagesDone, pages);
  EXPECT_EQ(job_->filesDone, 4);
}

TEST_F(ControlFileTest, GeotopoUpdateModeFragmentsPointAtEachOther) {
  if (!doctest::HaveTool("qpdf") ||
      doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "qpdf and python3-pikepdf are needed to check the fragments";
  }
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  DobDoc source = OpenPath(sourcePath);
  job_ = NewJob();
  // Update mode is set before Run, which only makes a job when none exists.
  job_->updateMode = 1;
  // Out of order, one fragment in a folder of its own.
  WriteControl({Line("81-117", "part3.pdf"), Line("1-40", "part1.pdf"),
                Line("41-80", "sub/part2.pdf")});
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"part1.pdf", "part3.pdf", "sub"}));

  std::string arguments;
  for (const auto& [name, first, count] :
       std::vector<std::tuple<std::string, int, int>>{
           {"part1.pdf", 0, 40}, {"sub/part2.pdf", 40, 40}, {"part3.pdf", 80, 37}}) {
    const std::string path = Out() + "/" + name;
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << name;
    // Each fragment is passed as one quoted "path:first:count" argument.
    arguments += " " + Quoted(path + ":" + std::to_string(first) + ":" + std::to_string(count));
  }
  splittest::ExpectCrossLinksHold(Work(), sourcePath, arguments);
}

}  // namespace control_file_corpus_test
