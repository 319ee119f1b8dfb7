// The page a page object stands for, in trees whose inner /Count entries are wrong and in trees
// that list a kid that is neither a page nor a node: the index a page object gives is the one
// a lookup by number finds it at, whichever page is asked for first, and every page is found.
// The files are the ten-page fixtures "PAGE01" .. "PAGE10" (page k is object 8 + 2k).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_tree_checked_index_test {

using dstest::OpenedDoc;

std::string Fixture(const char* name) {
  return std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/" + name;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

uint32_t PageObject(int k) { return static_cast<uint32_t>(8 + 2 * k); }

// The object number of the page found at index, 0 when none is.
uint32_t PageAt(DobDoc document, int32_t index) {
  dsPage page = nullptr;
  const ErrorNumber err = DSAcquirePage(document, index, &page);
  DobObject* entry = nullptr;
  uint32_t number = 0;
  if (err == 0 && DSGetPageDict(page, &entry) == 0 && DobIsRef(entry)) {
    number = static_cast<uint32_t>(DobGetRawValue(entry));
  }
  if (page != nullptr) DSReleasePage(page);
  return number;
}

// The index of page k found through its /Parent chain, loaded where the bookmark scan loads it.
int32_t IndexOf(const OpenedDoc& file, int k) {
  MMHeap heap = nullptr;
  EXPECT_EQ(DobDocGetOutlinesHeap(file.doc(), &heap), 0u);
  DobObject page = dstest::Ref(PageObject(k));
  int32_t index = -1;
  EXPECT_EQ(DSPageIndexOf(&page, heap, file.doc(), &index), 0u);
  return index;
}

const char* const kWrongCounts[] = {
    "count-lie-depth-1.pdf",         "count-lie-depth-2.pdf",
    "count-lie-depth-3.pdf",         "count-lies-cancel-depth-1.pdf",
    "count-lies-cancel-depth-2.pdf", "non-page-kid-in-node.pdf",
    "non-page-kid-at-root.pdf",
};

// Each page asked for first in a fresh document: the climb that finds a /Count wrong has the
// tree counted and must add up every level again, not only those below the wrong node.
TEST(CheckedPageIndex, EachPageAskedForFirstGivesItsOwnIndex) {
  for (const char* name : kWrongCounts) {
    for (int k = 1; k <= 10; ++k) {
      SCOPED_TRACE(std::string(name) + ", page " + std::to_string(k));
      OpenedDoc file(Fixture(name));
      ASSERT_EQ(file.openResult(), 0u);
      sbtest::ReportCapture reports;
      EXPECT_EQ(IndexOf(file, k), k - 1);
      EXPECT_EQ(PageAt(file.doc(), k - 1), PageObject(k));
    }
  }
}

// The order of the bookmark scan (an index, then the lookup that proves it), then every page
// by number: the same pages at the same indexes, each once.
TEST(CheckedPageIndex, BookmarkOrderThenEveryPageByNumber) {
  for (const char* name : kWrongCounts) {
    SCOPED_TRACE(name);
    OpenedDoc file(Fixture(name));
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    for (int k : {1, 3, 4, 6, 8, 10}) {
      SCOPED_TRACE(k);
      const int32_t index = IndexOf(file, k);
      EXPECT_EQ(index, k - 1);
      EXPECT_EQ(PageAt(file.doc(), index), PageObject(k));
    }
    int32_t count = 0;
    EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
    EXPECT_EQ(count, 10);
    std::vector<uint32_t> pages;
    std::vector<uint32_t> expected;
    for (int k = 1; k <= 10; ++k) {
      pages.push_back(PageAt(file.doc(), k - 1));
      expected.push_back(PageObject(k));
    }
    EXPECT_EQ(pages, expected);
  }
}

// A kid that is neither a page nor a node holds no page: no index stops at it, it is warned of
// once per document whichever way it is met, and nothing is reported as an error.
TEST(CheckedPageIndex, AKidWithoutPagesIsPassedOverWithOneWarning) {
  const char* const kWarning =
      "The page tree lists a kid that is neither a page nor a node: it holds no page and is "
      "passed over.";
  for (const char* name : {"non-page-kid-in-node.pdf", "non-page-kid-at-root.pdf"}) {
    for (bool byIndexFirst : {false, true}) {
      SCOPED_TRACE(std::string(name) + (byIndexFirst ? ", page index first" : ", lookups first"));
      OpenedDoc file(Fixture(name));
      ASSERT_EQ(file.openResult(), 0u);
      sbtest::ReportCapture reports;
      if (byIndexFirst) {
        EXPECT_EQ(IndexOf(file, 10), 9);
      }
      for (int k = 1; k <= 10; ++k) EXPECT_EQ(PageAt(file.doc(), k - 1), PageObject(k)) << k;
      dsPage page = nullptr;
      EXPECT_EQ(DSAcquirePage(file.doc(), 10, &page), kErrPageOutOfRange);
      if (page != nullptr) DSReleasePage(page);
      for (int k = 1; k <= 10; ++k) EXPECT_EQ(IndexOf(file, k), k - 1) << k;
      const std::string log = reports.Text();
      EXPECT_EQ(Count(log, kWarning), 1u) << log;
      EXPECT_EQ(Count(log, "Error: "), 0u) << log;
    }
  }
}

// The same kid in trees made in the test: a dictionary of any kind but /Page without /Kids,
// even one that calls itself /Pages and claims pages, holds none in the lookup and in the index.
TEST(CheckedPageIndex, KidsThatHoldNoPageWhateverTheyClaim) {
  const char* const kKids[] = {
      "<< /Foo /Bar >>",
      "<< /Type /Pages /Count 3 >>",
      "<< /Type /Pages /Kids 5 /Count 1 >>",
      "<< /Contents 7 0 R >>",
  };
  for (const char* kid : kKids) {
    SCOPED_TRACE(kid);
    dstest::PdfText text;
    text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    text.Object(2, "<< /Type /Pages /Kids [10 0 R 4 0 R] /Count 3 >>");
    text.Object(4, std::string("<< /Type /Pages /Parent 2 0 R /Kids [11 0 R ") + kid +
                       " 12 0 R] /Count 2 >>");
    text.Object(10, "<< /Type /Page /Parent 2 0 R >>");
    text.Object(11, "<< /Type /Page /Parent 4 0 R >>");
    text.Object(12, "<< /Type /Page /Parent 4 0 R >>");
    OpenedDoc file(text);
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    EXPECT_EQ(PageAt(file.doc(), 0), 10u);
    EXPECT_EQ(PageAt(file.doc(), 1), 11u);
    EXPECT_EQ(PageAt(file.doc(), 2), 12u);
    DobObject last = dstest::Ref(12);
    int32_t index = -1;
    EXPECT_EQ(DSPageIndexOf(&last, file.pagesHeap(), file.doc(), &index), 0u);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Count(reports.Text(), "Error: "), 0u) << reports.Text();
  }
}

}  // namespace page_tree_checked_index_test
