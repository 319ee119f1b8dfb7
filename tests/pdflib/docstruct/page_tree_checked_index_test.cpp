// The page a page object stands for, in trees whose inner /Count entries are wrong and in trees
// that list every kind of kid in every place: the index a page object gives is the one a lookup
// by number finds it at, whichever page is asked for first, and every page is found. The files
// are fixtures of pages "PAGE01" .. (page k is object 8 + 2k).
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

struct Tree {
  const char* name;
  int pages;
};

const Tree kTrees[] = {
    {"count-lie-depth-1.pdf", 10},
    {"count-lie-depth-2.pdf", 10},
    {"count-lie-depth-3.pdf", 10},
    {"count-lies-cancel-depth-1.pdf", 10},
    {"count-lies-cancel-depth-2.pdf", 10},
    {"kid-kind-page-typed.pdf", 15},
    {"kid-kind-page-without-type.pdf", 15},
    {"kid-kind-page-misspelt-type-key.pdf", 15},
    {"kid-kind-pages-without-kids.pdf", 10},
    {"kid-kind-other-type.pdf", 10},
    {"kid-kind-null.pdf", 10},
    {"kid-kind-integer.pdf", 10},
    {"kid-kind-missing-reference.pdf", 10},
};

// The kid-kind trees whose kids of the kind hold no page.
const char* const kKidsOfNoPage[] = {
    "kid-kind-pages-without-kids.pdf", "kid-kind-other-type.pdf", "kid-kind-null.pdf",
    "kid-kind-integer.pdf", "kid-kind-missing-reference.pdf",
};

// Each page asked for first in a fresh document: the climb that finds a /Count wrong has the
// tree counted and must add up every level again, not only those below the wrong node.
TEST(CheckedPageIndex, EachPageAskedForFirstGivesItsOwnIndex) {
  for (const Tree& tree : kTrees) {
    for (int k = 1; k <= tree.pages; ++k) {
      SCOPED_TRACE(std::string(tree.name) + ", page " + std::to_string(k));
      OpenedDoc file(Fixture(tree.name));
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
  for (const Tree& tree : kTrees) {
    SCOPED_TRACE(tree.name);
    OpenedDoc file(Fixture(tree.name));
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
    EXPECT_EQ(count, tree.pages);
    std::vector<uint32_t> pages;
    std::vector<uint32_t> expected;
    for (int k = 1; k <= tree.pages; ++k) {
      pages.push_back(PageAt(file.doc(), k - 1));
      expected.push_back(PageObject(k));
    }
    EXPECT_EQ(pages, expected);
  }
}

// A kid that holds no page: no index stops at it, it is warned of once per document whichever
// way it is met, and nothing is reported as an error.
TEST(CheckedPageIndex, AKidWithoutPagesIsPassedOverWithOneWarning) {
  const char* const kWarning =
      "The page tree lists a kid that is neither a page nor a node: it holds no page and is "
      "passed over.";
  for (const char* name : kKidsOfNoPage) {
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

}  // namespace page_tree_checked_index_test
