// Where a page tree ends when its /Count claims more pages than it holds: which failed lookups
// say that no later page exists, the one report they make, and the reachable page count.
#include <gtest/gtest.h>

#include <algorithm>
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
  std::vector<uint32_t> pages;  // object numbers of the pages found
  std::vector<bool> ends;  // DSPageTreeEndsAt(index) right after its lookup
};

Walk WalkPages(DobDoc document, int32_t last) {
  Walk walk;
  for (int32_t i = 0; i <= last; ++i) {
    dsPage page = nullptr;
    walk.results.push_back(DSAcquirePage(document, i, &page));
    DobObject* entry = nullptr;
    if (walk.results.back() == 0 && DSGetPageDict(page, &entry) == 0 && DobIsRef(entry)) {
      walk.pages.push_back(static_cast<uint32_t>(DobGetRawValue(entry)));
    }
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
  std::vector<uint32_t> pages;       // object numbers of the pages found, in order
  int32_t end;                       // first index at which the tree ends; -1: never
  int32_t reachable;                 // DSGetReachablePageCount
  const char* report;                // the one 11001 report's text; "": a plain report
};

const char* const kEnds2 =
    "The page tree ends before page 3: its /Count claims more pages than it holds.";

std::vector<TreeCase> Cases() {
  std::vector<TreeCase> cases;
  const ErrorNumber kTree = kErrPagesTree;
  cases.push_back({"root claims beyond 32 bits",
                   Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 9999999999 >>", 3),
                   4, {0, 0, 0, kTree, kTree}, {10, 11, 12}, 3, 3,
                   "The page tree ends before page 4: its /Count claims more pages than it holds."});
  {
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R null 7 0 R] /Count 100 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 100 >>");
    text.Object(7, "42");  // neither holds pages
    text.Object(10, Page(3));
    text.Object(11, Page(3));
    cases.push_back({"the last node claims more, then only what is no node", text, 3,
                     {0, 0, kTree, kTree}, {10, 11}, 2, 2, kEnds2});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 5 0 R] /Count 50 >>", 2);
    text.Object(5, "<< /Type /Pages /Parent 2 0 R /Count 48 >>");
    cases.push_back({"last node holds nothing and claims many", text, 3, {0, 0, kTree, kTree},
                     {10, 11}, 2, 2, kEnds2});
  }
  cases.push_back({"the root lists itself as its last kid",
                   Tree("<< /Type /Pages /Kids [10 0 R 2 0 R] /Count 1000 >>", 1), 2,
                   {0, kTree, kTree}, {10}, 1, 1,
                   "The page tree ends before page 2: its /Count claims more pages than it holds."});
  cases.push_back({"the root lists itself between pages",
                   Tree("<< /Type /Pages /Kids [10 0 R 2 0 R 11 0 R] /Count 3 >>", 2), 2,
                   {0, 0, kTree}, {10, 11}, 2, 2, kEnds2});
  {
    // A node short of its count with pages after it: they follow its pages, and the tree ends
    // where they do. A lookup that passes the node checks what it holds, so the count of the
    // pages there are finds the five.
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 8 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 5 >>");
    text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [20 0 R 21 0 R 22 0 R] /Count 3 >>");
    for (int number : {10, 11}) text.Object(number, Page(3));
    for (int number : {20, 21, 22}) text.Object(number, Page(4));
    cases.push_back({"a node claims more with pages after it", text, 6,
                     {0, 0, 0, 0, 0, kTree, kTree}, {10, 11, 20, 21, 22}, 5, 5,
                     "The page tree ends before page 6: its /Count claims more pages than it "
                     "holds."});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R 12 0 R] /Count 2 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R] /Count 1 >>");
    for (int number : {10, 11}) text.Object(number, Page(3));
    text.Object(12, Page(2));
    cases.push_back({"a node claims fewer than it holds", text, 2, {0, 0, 0}, {10, 11, 12}, -1,
                     3, "The page tree holds 3 pages where its /Count claims 2; all are taken."});
  }
  {
    // The root's count is right; a node's is not.
    PdfText text = Tree("<< /Type /Pages /Kids [3 0 R 12 0 R 13 0 R] /Count 3 >>", 0);
    text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R] /Count 0 >>");
    text.Object(10, Page(3));
    for (int number : {12, 13}) text.Object(number, Page(2));
    cases.push_back({"a node claims none and holds a page", text, 2, {0, 0, 0}, {10, 12, 13}, -1,
                     3,
                     "The page tree's node 3 0 R holds 1 page where its /Count claims 0; the "
                     "pages are taken as the tree holds them."});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R 5 0 R] /Count 3 >>", 2);
    // Neither a page nor a node: it holds no page, so the tree ends before it.
    text.Object(5, "<< /Type /Pages /Parent 2 0 R >>");
    cases.push_back({"a last kid without pages", text, 2, {0, 0, kTree}, {10, 11}, 2, 2, kEnds2});
  }
  {
    PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 9999999999 >>", 1);
    text.Object(11, "<< /Type /Page /Parent 2 0 R /Count 9999999999 >>");
    cases.push_back({"a page that claims more than itself", text, 3, {0, 0, kTree, kTree},
                     {10, 11}, 2, 2, kEnds2});
  }
  const struct {
    const char* count;
    const char* report;
  } below[] = {
      {"2", "The page tree holds 3 pages where its /Count claims 2; all are taken."},
      {"0", "The page tree holds 3 pages where its /Count claims 0; all are taken."},
      {"-3", "The page tree holds 3 pages where its /Count claims -3; all are taken."},
      {"3.0", "The page tree holds 3 pages where its /Count gives no number; all are taken."},
  };
  for (const auto& b : below) {
    cases.push_back({"a root count below the pages",
                     Tree(std::string("<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count ") +
                              b.count + " >>",
                          3),
                     2, {0, 0, 0}, {10, 11, 12}, -1, 3, b.report});
  }
  return cases;
}

// Every page the tree holds is found once, in tree order, whether its counts are right or
// not; a document reports what is wrong with them once, however often lookups meet it.
TEST(PageTreeEnd, LookupsFollowThePagesTheTreeHolds) {
  for (const TreeCase& c : Cases()) {
    for (uint32_t cursor : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.name) + (cursor != 0 ? ", cursor on" : ""));
      PageCursorScope scope(cursor);
      OpenedDoc file(c.text);
      ASSERT_EQ(file.openResult(), 0u);
      sbtest::ReportCapture reports;
      const Walk walk = WalkPages(file.doc(), c.last);
      EXPECT_EQ(walk.results, c.results);
      EXPECT_EQ(walk.pages, c.pages);
      for (int32_t i = 0; i <= c.last; ++i) {
        EXPECT_EQ(walk.ends[static_cast<size_t>(i)], c.end >= 0 && i >= c.end) << i;
      }
      const std::string log = reports.Text();
      // Where a lookup fails a page asked for is missing: an error. Else every page is taken
      // as the tree holds it, and the wrong count is a warning.
      const bool missing = std::any_of(c.results.begin(), c.results.end(),
                                       [](ErrorNumber result) { return result != 0; });
      EXPECT_EQ(Count(log, "(11001)"), 1u) << log;
      EXPECT_EQ(Count(log, "(11001)  from source code"), missing ? 1u : 0u) << log;
      if (c.report[0] != '\0') {
        EXPECT_EQ(Count(log, c.report), 1u) << log;
      }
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
// purge still find every page before it; so are the totals of a counted tree.
TEST(PageTreeEnd, APurgeKeepsTheEnd) {
  PageCursorScope scope(1);
  OpenedDoc file(Tree("<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 7 >>", 2));
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  EXPECT_EQ(WalkPages(file.doc(), 2).results, (std::vector<ErrorNumber>{0, 0, kErrPagesTree}));
  ASSERT_EQ(DobDocPurgeHeaps(file.doc(), nullptr, 0, 0), 0u);
  EXPECT_TRUE(DSPageTreeEndsAt(file.doc(), 2));
  EXPECT_EQ(WalkPages(file.doc(), 1).results, (std::vector<ErrorNumber>{0, 0}));

  for (const TreeCase& c : Cases()) {
    if (std::string(c.name) != "a node claims more with pages after it") continue;
    OpenedDoc counted(c.text);
    ASSERT_EQ(counted.openResult(), 0u);
    EXPECT_EQ(WalkPages(counted.doc(), 2).pages, (std::vector<uint32_t>{10, 11, 20}));
    ASSERT_EQ(DobDocPurgeHeaps(counted.doc(), nullptr, 0, 0), 0u);
    EXPECT_EQ(WalkPages(counted.doc(), 4).pages, c.pages);
  }
}

// A kid the count cannot read is not reported by the count (a run that never reaches it says
// nothing of it, as before); the first lookup that passes it reports it, once, and finds the
// pages after it; past the pages, the lookups end with its number.
TEST(PageTreeEnd, AKidThatCannotBeReadIsReportedWhereALookupMeetsIt) {
  PdfText text = Tree("<< /Type /Pages /Kids [10 0 R 5 0 R 11 0 R] /Count 1000 >>", 2);
  text.Object(5, "<< /Type /Pages /Kids [ +1 ] /Count 5 >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  int32_t count = -1;
  EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
  EXPECT_EQ(reports.Text(), "");
  const Walk walk = WalkPages(file.doc(), 3);
  EXPECT_EQ(walk.pages, (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(walk.results, (std::vector<ErrorNumber>{0, 0, kErrMalformedObject, kErrMalformedObject}));
  EXPECT_EQ(Count(reports.Text(), "Error: "), 1u) << reports.Text();
  EXPECT_EQ(Count(reports.Text(), "(702)"), 1u) << reports.Text();
}

// A tree that holds no page is said to once, by the count; a document made in memory is not.
TEST(PageTreeEnd, ATreeWithoutPagesIsReportedOnce) {
  for (const char* count : {"0", "-1", "2"}) {
    SCOPED_TRACE(count);
    OpenedDoc file(Tree(std::string("<< /Type /Pages /Kids [] /Count ") + count + " >>", 0));
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    int32_t pages = -1;
    dsPage page = nullptr;
    if (count[0] == '2') {
      // One that claims pages ends before its first.
      EXPECT_EQ(DSGetPageCount(file.doc(), &pages), 0u);
      EXPECT_EQ(DSAcquirePage(file.doc(), 0, &page), kErrPagesTree);
      if (page != nullptr) DSReleasePage(page);
      EXPECT_EQ(Count(reports.Text(), "The page tree ends before page 1"), 1u) << reports.Text();
      continue;
    }
    EXPECT_EQ(DSGetPageCount(file.doc(), &pages), kErrPagesTree);
    EXPECT_EQ(DSGetPageCount(file.doc(), &pages), kErrPagesTree);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(DSAcquirePage(file.doc(), 0, &page), kErrPageOutOfRange);
    EXPECT_EQ(Count(reports.Text(), "The page tree holds no page."), 1u) << reports.Text();
    EXPECT_EQ(Count(reports.Text(), "Error: "), 1u) << reports.Text();
  }
}

}  // namespace page_tree_end_test
