// Single pages of a long real document: every page in its own numbered file, each accepted by
// an independent checker and showing the text of its source page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/split/split_pages.h"
#include "tests/engine/split/split_fixture.h"

namespace split_pages_corpus_test {

using splittest::FilesIn;

class SplitIntoPagesCorpusTest : public splittest::SplitTest {};

TEST_F(SplitIntoPagesCorpusTest, GeotopoGivesOneCheckedFilePerPage) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf or pdftotext is missing";
  }
  const std::string source = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  const std::vector<std::string> pages = splittest::PageTexts(source);
  ASSERT_EQ(pages.size(), 117u);

  splittest::StartsWaitScope wait;
  ASSERT_EQ(SplitIntoPagesStart(nullptr, nullptr, (Out() + "/geo.pdf").c_str(), source.c_str(), 0,
                                3, 1, 1, 0, 0),
            0u);

  std::vector<std::string> expected;
  for (int k = 1; k <= 117; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "geo%03d.pdf", k);
    expected.push_back(name);
  }
  ASSERT_EQ(FilesIn(Out()), expected);
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string path = Out() + "/" + expected[i];
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << expected[i];
    const std::vector<std::string> text = splittest::PageTexts(path);
    ASSERT_EQ(text.size(), 1u) << expected[i];
    EXPECT_EQ(text[0], pages[i]) << expected[i];
  }
}

}  // namespace split_pages_corpus_test
