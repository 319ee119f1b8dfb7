// Where a page tree ends when its /Count claims more pages than it holds: which failed lookups
// say that no later page exists, the one report they make, and the reachable page count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/purge.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_tree_end_test {

using dstest::OpenedDoc;
using dstest::PageCursorScope;
using dstest::PdfText;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Page(int parent) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R >>";
}

// Catalog 1 and root 2 with rootBody; pages 10, 11, ... under the root unless a case says more.
PdfText Tree(const std::string& rootBody, int rootPages) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, rootBody);
  for (int i = 0; i < rootPages; ++i) text.Object(10 + i, Page(2));
  return text;
}

// What looking up every index from 0 to last, in order, gives.
struct Walk {
  std::vector<ErrorNumber> results;
  std::vector<bool> ends;  // DSPageTreeEndsAt(index) right after its lookup
};

Walk WalkPages(DobDoc document, int32_t last) {
  Walk walk;
  for (int32_t i = 0; i <= last; ++i) {
    dsPage page = nullptr;
    walk.results.push_back(DSAcquirePage(document, i, &page));
    if (page != nullptr) DSReleasePage(page);
    walk.ends.push_back(DSPageTreeEndsAt(document, i));
  }
  return walk;
}

struct TreeCase {
  const char* name;
  PdfText text;
  int32_t last;                      // last index looked up
  std::vector<ErrorNumber> results;  // of indexes 0 to last
  int32_t end;                       // first index at which the tree ends; -1: never
  int32_t reachable;                 // DSGetReachablePageCount
};

std::vector<TreeCase> Cases() {
  std::vector<TreeCase> cases;
  const ErrorNumber kTree = kErrPagesTree;
  cases.push_back({"root claims beyond 32 bits",
                   Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 9999999999 >>", 3),
                   4, {0, 0, 0, kTree, kTree}, 3, 3});
  {
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R null 7 0 R] /Count 100 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 100 >>");
    text.Object(7, "42");  // neither holds pages
    text.Object(10, Page(3));
    text.Object(11, Page(3));
    cases.push_back({"the last node claims more, then only what is no node", text, 3,
                     {0, 0, kTree, kTree}, 2, 2});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 5 0 R] /Count 50 >>", 2);
    text.Object(5, "<< /Type /Pages /Parent 2 0 R /Count 48 >>");
    cases.push_back({"last node holds nothing and claims many", text, 3, {0, 0, kTree, kTree}, 2,
                     2});
  }
  cases.push_back({"the root lists itself as its last kid",
                   Tree("<< /Type /Pages /Kids [10 0 R 2 0 R] /Count 1000 >>", 1), 2,
                   {0, kTree, kTree}, 1, 1});
  {
    // A node short of its count with pages after it: the gap fails, the pages after it are
    // found, and the tree never ends before its count.
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 8 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 5 >>");
    text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [20 0 R 21 0 R 22 0 R] /Count 3 >>");
    for (int number : {10, 11}) text.Object(number, Page(3));
    for (int number : {20, 21, 22}) text.Object(number, Page(4));
    cases.push_back({"a gap before pages", text, 7, {0, 0, kTree, kTree, kTree, 0, 0, 0}, -1, 8});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 5 0 R] /Count 3 >>", 2);
    text.Object(5, "<< /Type /Pages /Parent 2 0 R >>");  // one page, broken
    cases.push_back({"a broken last page counted once", text, 2, {0, 0, kTree}, -1, 3});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 9999999999 >>", 1);
    text.Object(11, "<< /Type /Page /Parent 2 0 R /Count 9999999999 >>");
    cases.push_back({"a page that claims more than itself", text, 3, {0, 0, kTree, kTree}, 2, 2});
  }
  cases.push_back({"a count smaller than the pages",
                   Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 2 >>", 3), 2,
                   {0, 0, kErrPageOutOfRange}, -1, 2});
  return cases;
}

TEST(PageTreeEnd, FailuresWhereNoLaterPageCanBeSayWhereTheTreeEnds) {
  for (const TreeCase& c : Cases()) {
    for (uint32_t cursor : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + (cursor != 0 ? ", cursor on" : ""));
      PageCursorScope scope(cursor);
      OpenedDoc file(c.text);
      ASSERT_EQ(file.openResult(), 0u);
      sbtest::ReportCapture reports;
      const Walk walk = WalkPages(file.doc(), c.last);
      EXPECT_EQ(walk.results, c.results);
      for (int32_t i = 0; i <= c.last; ++i) {
        EXPECT_EQ(walk.ends[static_cast<size_t>(i)], c.end >= 0 && i >= c.end) << i;
      }
      // Each failed lookup is one report; one that finds the end says so, in the same words
      // for every index past it.
      const std::string log = reports.Text();
      size_t failed = 0;
      for (ErrorNumber result : c.results) failed += result == kErrPagesTree ? 1 : 0;
      EXPECT_EQ(Count(log, "(11001)  from source code"), failed) << log;
      const std::string ends =
          "The page tree ends before page " + std::to_string(c.end + 1) + ": its /Count claims";
      EXPECT_EQ(Count(log, ends), c.end >= 0 ? failed : 0u) << log;
    }
  }
}

TEST(PageTreeEnd, ReachablePageCountSearchesQuietlyOnlyWhenTheLastPageIsMissing) {
  for (const TreeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    OpenedDoc file(c.text);
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    int32_t count = -1;
    EXPECT_EQ(DSGetReachablePageCount(file.doc(), &count), 0u);
    EXPECT_EQ(count, c.reachable);
    EXPECT_FALSE(reports.Reported(kErrPagesTree)) << reports.Text();
    // The pages before the end are all still there.
    const Walk walk = WalkPages(file.doc(), c.end >= 0 ? c.end - 1 : -1);
    for (ErrorNumber result : walk.results) EXPECT_EQ(result, 0u);
  }
  // A long flat tree that claims far more: the search finds its end among millions of indexes.
  std::string kids;
  for (int i = 0; i < 37; ++i) kids += std::to_string(10 + i) + " 0 R ";
  OpenedDoc file(Tree("<< /Type /Pages /Kids [" + kids + "] /Count 2000000000 >>", 37));
  ASSERT_EQ(file.openResult(), 0u);
  int32_t count = -1;
  EXPECT_EQ(DSGetReachablePageCount(file.doc(), &count), 0u);
  EXPECT_EQ(count, 37);
  EXPECT_TRUE(DSPageTreeEndsAt(file.doc(), 37));
  EXPECT_FALSE(DSPageTreeEndsAt(file.doc(), 36));
}

// The end is a fact about the file: a purge of the Pages heap keeps it, and lookups after the
// purge still find every page before it.
TEST(PageTreeEnd, APurgeKeepsTheEnd) {
  PageCursorScope scope(1);
  OpenedDoc file(Tree("<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 7 >>", 2));
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  EXPECT_EQ(WalkPages(file.doc(), 2).results, (std::vector<ErrorNumber>{0, 0, kErrPagesTree}));
  ASSERT_EQ(DobDocPurgeHeaps(file.doc(), nullptr, 0, 0), 0u);
  EXPECT_TRUE(DSPageTreeEndsAt(file.doc(), 2));
  EXPECT_EQ(WalkPages(file.doc(), 1).results, (std::vector<ErrorNumber>{0, 0}));
}

}  // namespace page_tree_end_test
