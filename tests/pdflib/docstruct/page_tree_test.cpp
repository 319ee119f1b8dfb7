// Page lookup, inherited attributes, boxes, page index and the cursor.
#include "pdflib/docstruct/page_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/document/purge.h"
#include "pdflib/xref/xref.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_tree_test {

using dstest::OpenedDoc;
using dstest::PageCursorScope;
using dstest::PdfText;

// One unit in the Fixed values the box getters return; the real-number cases below show 0.5 as
// kOne / 2 and 20.25 as 20 * kOne + kOne / 4.
constexpr Fixed kOne = 65536;

// What one lookup found, in plain values.
struct PageFacts {
  ErrorNumber result = 0;
  bool haveRecord = false;
  uint32_t pageNumber = 0;  // object number of the page entry
  DSRect media{};
  DSRect crop{};
  int32_t rotation = 0;
  uint32_t resourcesNumber = 0;  // object number of an indirect /Resources
  bool haveResources = false;
};

// Acquires the page at index, reads the page entry, both boxes, rotation and resources through the
// page record, then releases the record. The record is released whenever one came back, even when
// the result is an error, because a failed lookup can still hand one out.
PageFacts Facts(DobDoc document, int32_t index) {
  PageFacts facts;
  dsPage page = nullptr;
  facts.result = DSAcquirePage(document, index, &page);
  facts.haveRecord = page != nullptr;
  if (facts.result == 0) {
    DobObject* entry = nullptr;
    EXPECT_EQ(DSGetPageDict(page, &entry), 0u);
    // A page entry that is not a reference leaves pageNumber at 0; a root that is itself a page
    // shows up here as that root's object number.
    facts.pageNumber = DobIsRef(entry) ? static_cast<uint32_t>(DobGetRawValue(entry)) : 0;
    EXPECT_EQ(DSGetMediaBox(page, &facts.media), 0u);
    EXPECT_EQ(DSGetCropBox(page, &facts.crop), 0u);
    EXPECT_EQ(DSGetPageRotation(page, &facts.rotation), 0u);
    DobObject* resources = nullptr;
    // A failed resources lookup is not counted as a test failure: several trees here have a page
    // with no /Resources anywhere above it, and that is recorded as haveResources false.
    facts.haveResources = DSGetPageResources(page, &resources) == 0;
    if (facts.haveResources && DobIsRef(resources)) {
      facts.resourcesNumber = static_cast<uint32_t>(DobGetRawValue(resources));
    }
  }
  if (page != nullptr) {
    EXPECT_EQ(DSReleasePage(page), 0u);
  }
  return facts;
}

// Takes the corners in PDF array order (left, bottom, right, top) but builds DSRect in its own
// order {left, top, right, bottom}. For example, Box(0, 0, 595, 842) gives {0, 842 * kOne, 595 *
// kOne, 0}.
DSRect Box(int left, int bottom, int right, int top) {
  return DSRect{left * kOne, top * kOne, right * kOne, bottom * kOne};
}

// Each side is checked on its own, so a failure names the side that differs.
void ExpectBox(const DSRect& actual, const DSRect& expected) {
  EXPECT_EQ(actual.left, expected.left);
  EXPECT_EQ(actual.top, expected.top);
  EXPECT_EQ(actual.right, expected.right);
  EXPECT_EQ(actual.bottom, expected.bottom);
}

// Builds a kids array of consecutive references. For example, Kids(10, 3) gives "[ 10 0 R 11 0 R
// 12 0 R ]".
std::string Kids(int first, int count) {
  std::string kids = "[";
  for (int i = 0; i < count; ++i) kids += " " + std::to_string(first + i) + " 0 R";
  return kids + " ]";
}

// Catalog 1, root 2 holding pages 10, 11, ... directly.
PdfText FlatTree(int pages, const std::string& rootExtra = "",
                 const std::string& pageExtra = "") {
  // rootExtra goes into the root /Pages dictionary, where each page can inherit it; pageExtra goes
  // into every page dictionary alike.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids " + Kids(10, pages) + " /Count " +
                     std::to_string(pages) + " " + rootExtra + " >>");
  for (int i = 0; i < pages; ++i) {
    text.Object(10 + i, "<< /Type /Page /Parent 2 0 R " + pageExtra + " >>");
  }
  return text;
}

// Catalog 1, root 2 over two /Pages nodes: 3 holds pages 10-12, 4 holds pages 20-23.
PdfText TwoNodeTree(const std::string& node3Extra = "", const std::string& page20Extra = "") {
  // Page indexes 0-2 are objects 10-12 under node 3 and indexes 3-6 are objects 20-23 under node
  // 4. Only the root carries a box, so pages under node 4 take the root's 100 by 200 box unless
  // node3Extra or page20Extra add something closer.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 7 /MediaBox [0 0 100 200] >>");
  text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids " + Kids(10, 3) + " /Count 3 " +
                     node3Extra + " >>");
  text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids " + Kids(20, 4) + " /Count 4 >>");
  for (int i = 0; i < 3; ++i) text.Object(10 + i, "<< /Type /Page /Parent 3 0 R >>");
  text.Object(20, "<< /Type /Page /Parent 4 0 R " + page20Extra + " >>");
  for (int i = 1; i < 4; ++i) text.Object(20 + i, "<< /Type /Page /Parent 4 0 R >>");
  return text;
}

TEST(PageLookup, IndexRangeAndPageCount) {
  OpenedDoc file(FlatTree(3));
  ASSERT_EQ(file.openResult(), 0u);
  int32_t count = 0;
  EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
  EXPECT_EQ(count, 3);

  // The capture starts before the lookups, so any report raised by an out-of-range index would be
  // seen by the final check.
  sbtest::ReportCapture reports;
  const struct {
    int32_t index;
    ErrorNumber result;
    uint32_t pageNumber;
  } cases[] = {
      {0, 0, 10}, {2, 0, 12}, {3, kErrPageOutOfRange, 0}, {-1, kErrPageOutOfRange, 0},
      {INT32_MIN, kErrPageOutOfRange, 0}, {INT32_MAX, kErrPageOutOfRange, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    PageFacts facts = Facts(file.doc(), c.index);
    EXPECT_EQ(facts.result, c.result);
    EXPECT_EQ(facts.pageNumber, c.pageNumber);
    // Out of range is not an error worth a report, and leaves no record behind.
    if (c.result == kErrPageOutOfRange) {
      EXPECT_FALSE(facts.haveRecord);
    }
  }
  EXPECT_FALSE(reports.Reported(kErrPageOutOfRange));
}

// A root /Count that is no integer held in the root is no count to trust: the tree is counted.
// One it can read once objects are loaded, and that is right, is no failure.
TEST(PageLookup, RootCountThatCannotBeRead) {
  const struct {
    const char* count;
    const char* report;  // "" when none
  } cases[] = {
      {"/Count 2.0", "The page tree holds 1 page where its /Count gives no number; all are taken."},
      {"", "The page tree holds 1 page where its /Count gives no number; all are taken."},
      {"/Count 9 0 R", ""},  // indirect (1), and right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    PdfText text;
    text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    text.Object(2, std::string("<< /Type /Pages /Kids [10 0 R] ") + c.count + " >>");
    // Object 9 is written in every case but is read only by the indirect case.
    text.Object(9, "1");
    text.Object(10, "<< /Type /Page /Parent 2 0 R >>");
    OpenedDoc file(text);
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    int32_t count = -1;
    EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Facts(file.doc(), 0).pageNumber, 10u);
    // Index 1 is out of range in every case, which shows that the counted total of 1 bounds the
    // lookup and not the unreadable claim.
    EXPECT_EQ(Facts(file.doc(), 1).result, kErrPageOutOfRange);
    const std::string log = reports.Text();
    if (c.report[0] != '\0') {
      EXPECT_NE(log.find(c.report), std::string::npos) << log;
    }
    // Every page is taken as the tree holds it: a warning, never the run's error.
    EXPECT_FALSE(reports.Reported(kErrPagesTree)) << log;
    // The log carries the "(11001)" tag exactly when a report text is expected, so the indirect,
    // correct count adds nothing to the log.
    EXPECT_EQ(log.find("(11001)") != std::string::npos, c.report[0] != '\0') << log;
  }
  // In a document made in memory the count is read as it stands.
  DobDoc made = nullptr;
  // A document made in memory has no pages, so its count is 0 without any report.
  ASSERT_EQ(DobDocNew(&made), 0u);
  int32_t count = -1;
  EXPECT_EQ(DSGetPageCount(made, &count), 0u);
  EXPECT_EQ(count, 0);
  // Closes the in-memory document before the test returns.
  DobDocClose(made, 1);
}

TEST(PageLookup, InheritedAttributes) {
  OpenedDoc file(TwoNodeTree(
      "/MediaBox [0 0 595 842] /Rotate 90 /Resources 30 0 R /CropBox [10 10 500 800]",
      "/Resources 31 0 R /Rotate 180"));
  // The objects named above; 31 is the page's own resources.
  ASSERT_EQ(file.openResult(), 0u);
  // Page index 0 is object 10 under node 3, which carries the box, crop, rotation and resources,
  // so node 3's values beat the root's box.
  PageFacts first = Facts(file.doc(), 0);
  ASSERT_EQ(first.result, 0u);
  ExpectBox(first.media, Box(0, 0, 595, 842));
  ExpectBox(first.crop, Box(10, 10, 500, 800));
  EXPECT_EQ(first.rotation, 90);

  // Page 3 is the first of node 4: root's box, its own rotation and resources.
  PageFacts fourth = Facts(file.doc(), 3);
  ASSERT_EQ(fourth.result, 0u);
  EXPECT_EQ(fourth.pageNumber, 20u);
  ExpectBox(fourth.media, Box(0, 0, 100, 200));
  // Neither page 20 nor node 4 nor the root gives a /CropBox here, so the crop box falls back to
  // the inherited media box.
  ExpectBox(fourth.crop, Box(0, 0, 100, 200));
  // The page's own /Rotate 180 wins over anything above it; the root carries no rotation.
  EXPECT_EQ(fourth.rotation, 180);
}

TEST(PageLookup, ResourcesDeepestDictionaryWins) {
  PdfText text = TwoNodeTree("/Resources 30 0 R", "/Resources 31 0 R");
  text.Object(30, "<< /ProcSet [/PDF] >>");
  text.Object(31, "<< /ProcSet [/PDF /Text] >>");
  // A /Resources that is not a dictionary passes nothing on.
  text.Object(12, "<< /Type /Page /Parent 3 0 R /Resources 7 >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  EXPECT_EQ(Facts(file.doc(), 0).resourcesNumber, 30u);
  EXPECT_EQ(Facts(file.doc(), 2).resourcesNumber, 30u);
  EXPECT_EQ(Facts(file.doc(), 3).resourcesNumber, 31u);
  // Index 4 is page 21 under node 4: neither it, node 4 nor the root has /Resources.
  PageFacts none = Facts(file.doc(), 4);
  EXPECT_EQ(none.result, 0u);
  EXPECT_FALSE(none.haveResources);  // 11005
}

TEST(PageLookup, RotationKinds) {
  const struct {
    const char* rotate;
    int32_t degrees;
  } cases[] = {
      {"/Rotate 90", 90}, {"/Rotate 90.0", 0}, {"/Rotate 450", 450}, {"/Rotate -90", -90},
      {"/Rotate /R90", 0}, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotate);
    OpenedDoc file(FlatTree(1, "", c.rotate));
    ASSERT_EQ(file.openResult(), 0u);
    PageFacts facts = Facts(file.doc(), 0);
    ASSERT_EQ(facts.result, 0u);
    EXPECT_EQ(facts.rotation, c.degrees);
  }
}

TEST(PageLookup, Boxes) {
  // The box used when a page has no usable /MediaBox: 612 by 792, stored in DSRect order {left,
  // top, right, bottom}.
  const DSRect letter{0, 792 * kOne, 612 * kOne, 0};
  const struct {
    const char* boxes;
    DSRect media;
    DSRect crop;
  } cases[] = {
      {"", letter, letter},
      {"/MediaBox [0 0 595 842]", Box(0, 0, 595, 842), Box(0, 0, 595, 842)},
      {"/MediaBox [0 0 595]", letter, letter},
      {"/MediaBox 5", letter, letter},
      {"/MediaBox [0 0 595 842] /CropBox [1 2 3]", Box(0, 0, 595, 842), Box(0, 0, 595, 842)},
      // Corners are not reordered; extra elements are ignored; reals are kept.
      {"/MediaBox [595 842 0 0 99]", Box(595, 842, 0, 0), Box(595, 842, 0, 0)},
      {"/MediaBox [0.5 0 10 20.25]", DSRect{kOne / 2, 20 * kOne + kOne / 4, 10 * kOne, 0},
       DSRect{kOne / 2, 20 * kOne + kOne / 4, 10 * kOne, 0}},
      {"/MediaBox [0 0 612 792] /CropBox 40 0 R", Box(0, 0, 612, 792), Box(1, 2, 3, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boxes);
    PdfText text = FlatTree(1, "", c.boxes);
    // Object 40 is added in every case, but only the last case refers to it.
    text.Object(40, "[1 2 3 4]");
    OpenedDoc file(text);
    ASSERT_EQ(file.openResult(), 0u);
    PageFacts facts = Facts(file.doc(), 0);
    ASSERT_EQ(facts.result, 0u);
    ExpectBox(facts.media, c.media);
    ExpectBox(facts.crop, c.crop);
  }
}

TEST(PageLookup, BoxElementThatIsNotANumber) {
  OpenedDoc file(FlatTree(1, "", "/MediaBox [0 0 /Wide 792]"));
  ASSERT_EQ(file.openResult(), 0u);
  dsPage page = nullptr;
  ASSERT_EQ(DSAcquirePage(file.doc(), 0, &page), 0u);
  DSRect box{};
  // A four-element box with a name in it is an error from the getter. Contrast this with a
  // too-short array, which falls back to the default box.
  EXPECT_EQ(DSGetMediaBox(page, &box), kErrNumberExpected);
  DSReleasePage(page);
}

TEST(PageLookup, KidsThatAreNotDictionariesHoldNoPage) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The kids are null, an integer, a reference to an undefined object 99, and two real pages. Only
  // the two dictionaries count as pages, so indexes 0 and 1 are objects 10 and 11.
  text.Object(2, "<< /Type /Pages /Kids [null 10 0 R 7 99 0 R 11 0 R] /Count 2 >>");
  text.Object(10, "<< /Type /Page >>");
  text.Object(11, "<< /Type /Page >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  EXPECT_EQ(Facts(file.doc(), 0).pageNumber, 10u);
  EXPECT_EQ(Facts(file.doc(), 1).pageNumber, 11u);
}

TEST(PageLookup, KidWithoutTypeOrKidsIsAPage) {
  // Object 11 has no /Type and no /Kids: a page, as other readers take it, in the lookup as in
  // the index climb.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>");
  text.Object(10, "<< /Type /Page /Parent 2 0 R >>");
  text.Object(11, "<< /Parent 2 0 R >>");
  text.Object(12, "<< /Type /Page /Parent 2 0 R >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  EXPECT_EQ(Facts(file.doc(), 1).pageNumber, 11u);
  EXPECT_EQ(Facts(file.doc(), 2).pageNumber, 12u);
  // Index 3 is past the three kids, so the page without /Type is counted once and no more.
  EXPECT_EQ(Facts(file.doc(), 3).result, kErrPageOutOfRange);
  for (uint32_t number : {11u, 12u}) {
    // DSPageIndexOf climbs from the page through /Parent and counts the pages that come before it,
    // so object 12 is index 2 only if object 11 is counted as a page.
    DobObject page = dstest::Ref(number);
    int32_t index = -1;
    EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), 0u);
    EXPECT_EQ(index, static_cast<int32_t>(number) - 10);
  }
}

TEST(PageLookup, CountLargerThanTheTree) {
  OpenedDoc file(TwoNodeTree());
  ASSERT_EQ(file.openResult(), 0u);
  // Root says 7, and claims 10 here.
  PdfText text = TwoNodeTree();
  // The root claims 10 pages and node 4 claims 5, but the kids hold only 7 pages in all.
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 10 >>");
  text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [20 0 R 21 0 R 22 0 R 23 0 R] /Count 5 >>");
  OpenedDoc wrong(text);
  ASSERT_EQ(wrong.openResult(), 0u);
  sbtest::ReportCapture reports;
  // Index 6 is still found: 3 pages in node 3 plus the fourth kid of node 4, object 23.
  EXPECT_EQ(Facts(wrong.doc(), 6).pageNumber, 23u);
  // Index 9 is inside the root's claim but past every real page, so the result is a tree error,
  // not out of range.
  PageFacts facts = Facts(wrong.doc(), 9);
  EXPECT_EQ(facts.result, kErrPagesTree);
  EXPECT_TRUE(facts.haveRecord);  // the caller releases it
  EXPECT_TRUE(reports.Reported(kErrPagesTree));
  // Index 7 falls in node 4's claim of 5 (indexes 3-7) but is past its 4 kids.
  EXPECT_EQ(Facts(wrong.doc(), 7).result, kErrPagesTree);  // claimed by node 4, not there
}

TEST(PageLookup, RootThatIsAPage) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The catalog's /Pages points straight at a page dictionary; it is taken as the single page,
  // with its own box.
  text.Object(2, "<< /Type /Page /Count 1 /MediaBox [0 0 10 10] >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  PageFacts facts = Facts(file.doc(), 0);
  EXPECT_EQ(facts.result, 0u);
  EXPECT_EQ(facts.pageNumber, 2u);
  ExpectBox(facts.media, Box(0, 0, 10, 10));
}

TEST(PageLookup, RootThatIsNotADictionary) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "[3 0 R]");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  int32_t count = 0;
  // An array as root gives no count. The lookup then reports out of range instead of a tree error,
  // because there are no pages to index.
  EXPECT_EQ(DSGetPageCount(file.doc(), &count), kErrDictExpected);
  EXPECT_EQ(Facts(file.doc(), 0).result, kErrPageOutOfRange);
}

TEST(PageLookup, CountsAreSummedWithoutOverflow) {
  // Two claimed subtrees of 2147483000 pages each, more than the file has objects: the tree is
  // counted, and the one page it holds is page 0.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Node 3 and node 4 each claim 2147483000 pages; adding the two claims would exceed INT32_MAX
  // (2147483647), which is why the sums must not overflow.
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 >>");
  text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 2147483000 >>");
  text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 2147483000 >>");
  text.Object(5, "<< /Type /Pages /Parent 4 0 R /Kids [10 0 R] /Count 2147483000 >>");
  text.Object(10, "<< /Type /Page /Parent 5 0 R >>");
  {
    OpenedDoc file(text);
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    EXPECT_EQ(Facts(file.doc(), 0).pageNumber, 10u);
    // This index lies inside the claimed counts but past the one real page, so it gives a tree
    // error and not out of range.
    EXPECT_EQ(Facts(file.doc(), 2147483000).result, kErrPagesTree);
    DobObject page = dstest::Ref(10);
    int32_t index = -1;
    // The climb from page 10 passes through nodes 5 and 4 to the root. Node 3, which comes before
    // node 4, holds no kids, so nothing is counted before the page.
    EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), 0u);
    EXPECT_EQ(index, 0);
  }
  // A node listed twice at each of 40 levels holds 2^40 pages by its kids: the sums stop past
  // any page index, and the pages are found where the claims are too large to follow.
  PdfText doubled;
  doubled.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Object 100 is listed twice in the root, and each level from 61 to 100 lists the level below
  // twice. Every one of the 2^40 paths, about 1.1e12, ends at page 10 through node 60.
  doubled.Object(2, "<< /Type /Pages /Kids [100 0 R 100 0 R] /Count 2147483647 >>");
  doubled.Object(10, "<< /Type /Page /Parent 60 0 R >>");
  doubled.Object(60, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
  for (int level = 61; level <= 100; ++level) {
    const std::string kid = std::to_string(level - 1) + " 0 R";
    doubled.Object(level, "<< /Type /Pages /Kids [" + kid + " " + kid + "] /Count 2 >>");
  }
  OpenedDoc file(doubled);
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  int32_t count = -1;
  EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
  // The total stops at INT32_MAX, the root's own claim, instead of wrapping.
  EXPECT_EQ(count, INT32_MAX);
  EXPECT_EQ(Facts(file.doc(), 0).pageNumber, 10u);
  // Every path ends at page 10, so even the last index the count allows resolves to it.
  EXPECT_EQ(Facts(file.doc(), INT32_MAX - 1).pageNumber, 10u);
}

TEST(PageIndexOf, CountsPagesBeforeThePage) {
  OpenedDoc file(TwoNodeTree());
  ASSERT_EQ(file.openResult(), 0u);
  const struct {
    uint32_t page;
    int32_t index;
  } cases[] = {{10, 0}, {12, 2}, {20, 3}, {23, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    DobObject page = dstest::Ref(c.page);
    int32_t index = -1;
    EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), 0u);
    EXPECT_EQ(index, c.index);
  }
}

TEST(PageIndexOf, CountPagesUnderByType) {
  PdfText text = TwoNodeTree();
  text.Object(30, "<< /Type /Pages /Count 5.0 >>");
  text.Object(31, "<< /Type /Annot >>");
  text.Object(32, "<< /Count 9 >>");
  text.Object(34, "<< /Kids [] /Count 4 >>");
  text.Object(33, "[1 2]");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  const struct {
    uint32_t node;
    ErrorNumber result;
    int32_t count;
  } cases[] = {{2, 0, 7}, {3, 0, 3}, {10, 0, 1}, {30, 0, 0}, {31, 0, 0}, {32, 0, 1},
               {33, kErrDictExpected, 0}, {34, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    DobObject node = dstest::Ref(c.node);
    int32_t count = -1;
    EXPECT_EQ(DSCountPagesUnder(&node, file.pagesHeap(), file.doc(), &count), c.result);
    EXPECT_EQ(count, c.count);
  }
}

TEST(PageIndexOf, ParentWithoutKidsIsMalformed) {
  PdfText text = FlatTree(2);
  // Page 11 names node 5 as parent, but node 5 has no /Kids, so the climb cannot find where page
  // 11 sits among its siblings.
  text.Object(11, "<< /Type /Page /Parent 5 0 R >>");
  text.Object(5, "<< /Type /Pages /Parent 2 0 R >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  DobObject page = dstest::Ref(11);
  int32_t index = -1;
  EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), kErrPagesTree);
}

// Hostile trees end in 11001, quickly.
TEST(PageTreeHostile, CyclesEndInAnError) {
  const struct {
    const char* name;
    const char* root;
    const char* node3;
  } cases[] = {
      {"root lists itself", "<< /Type /Pages /Kids [2 0 R] /Count 3 >>", "<< >>"},
      {"two nodes list each other", "<< /Type /Pages /Kids [3 0 R] /Count 3 >>",
       "<< /Type /Pages /Kids [2 0 R] /Count 3 >>"},
      {"node lists itself", "<< /Type /Pages /Kids [3 0 R] /Count 3 >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 3 >>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PdfText text;
    text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    text.Object(2, c.root);
    text.Object(3, c.node3);
    OpenedDoc file(text);
    ASSERT_EQ(file.openResult(), 0u);
    sbtest::ReportCapture reports;
    // Each tree is looked up with the cursor off and then on, so both the walk from the root and
    // the resumed path must stop at the cycle with the same error.
    for (uint32_t enabled : {0u, 1u}) {
      PageCursorScope cursor(enabled);
      // Index 0 and index 1 both fail; neither a first lookup nor a later one loops.
      EXPECT_EQ(Facts(file.doc(), 0).result, kErrPagesTree);
      EXPECT_EQ(Facts(file.doc(), 1).result, kErrPagesTree);
    }
    EXPECT_TRUE(reports.Reported(kErrPagesTree));
  }
}

TEST(PageTreeHostile, ParentLoop) {
  PdfText text = FlatTree(1);
  text.Object(10, "<< /Type /Page /Parent 5 0 R >>");
  // Nodes 5 and 6 name each other as /Parent, so the climb from page 10 would never reach a node
  // without a parent.
  text.Object(5, "<< /Type /Pages /Parent 6 0 R /Kids [10 0 R] /Count 1 >>");
  text.Object(6, "<< /Type /Pages /Parent 5 0 R /Kids [5 0 R] /Count 1 >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  DobObject page = dstest::Ref(10);
  int32_t index = -1;
  EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), kErrPagesTree);
  // A page whose /Parent is itself.
  DobObject self = dstest::Ref(5);
  // In the second document the page names itself as /Parent, so the climb's first step lands on
  // the page again.
  text.Object(10, "<< /Type /Page /Parent 10 0 R >>");
  OpenedDoc selfParent(text);
  ASSERT_EQ(selfParent.openResult(), 0u);
  page = dstest::Ref(10);
  EXPECT_EQ(DSPageIndexOf(&page, selfParent.pagesHeap(), selfParent.doc(), &index),
            kErrPagesTree);
  (void)self;
}

TEST(PageTreeHostile, DeepChainIsWalked) {
  // 3000 nested /Pages nodes, one page at the bottom: legal, if odd, and found.
  constexpr int kDepth = 3000;
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (int i = 0; i < kDepth; ++i) {
    const int number = 2 + i;
    text.Object(number, "<< /Type /Pages /Parent " + std::to_string(number == 2 ? 0 : number - 1) +
                            " 0 R /Kids [" + std::to_string(number + 1) + " 0 R] /Count 1 >>");
  }
  text.Object(2 + kDepth, "<< /Type /Page /Parent " + std::to_string(1 + kDepth) +
                              " 0 R /Rotate 270 >>");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  PageFacts facts = Facts(file.doc(), 0);
  EXPECT_EQ(facts.result, 0u);
  EXPECT_EQ(facts.pageNumber, static_cast<uint32_t>(2 + kDepth));
  // The page's own rotation is read at the bottom of the chain.
  EXPECT_EQ(facts.rotation, 270);
  DobObject page = dstest::Ref(2 + kDepth);
  int32_t index = -1;
  // The climb back up through all 3000 parents finishes and finds nothing before the page.
  EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), 0u);
  EXPECT_EQ(index, 0);
}

// The cursor.

// A tree with both a flat run and nested nodes: root 2 over node 3 (pages 10-14, with a box),
// pages 15 and 16 directly, and node 4 (pages 20-21).
PdfText MixedTree() {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Page indexes 0-4 are objects 10-14 in node 3, 5 and 6 are objects 15 and 16 directly under the
  // root, and 7 and 8 are objects 20 and 21 in node 4. The root's /Rotate 90 reaches every page
  // that sets none.
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 15 0 R 16 0 R 4 0 R] /Count 9 /Rotate 90 >>");
  text.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids " + Kids(10, 5) +
                     " /Count 5 /MediaBox [0 0 300 400] /Resources 30 0 R >>");
  text.Object(4, "<< /Type /Pages /Parent 2 0 R /Kids [20 0 R 21 0 R] /Count 2 >>");
  for (int i = 10; i < 15; ++i) text.Object(i, "<< /Type /Page /Parent 3 0 R >>");
  // Replaces page 12 as written by the loop above, giving it /Rotate 0 and its own resources, so
  // one page under node 3 overrides both inherited values.
  text.Object(12, "<< /Type /Page /Parent 3 0 R /Rotate 0 /Resources 31 0 R >>");
  text.Object(15, "<< /Type /Page /Parent 2 0 R >>");
  text.Object(16, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>");
  text.Object(20, "<< /Type /Page /Parent 4 0 R >>");
  text.Object(21, "<< /Type /Page /Parent 4 0 R >>");
  text.Object(30, "<< >>");
  text.Object(31, "<< >>");
  return text;
}

// Compares the fields the cursor tests care about. haveRecord is left out because a successful
// lookup always returns a record.
bool SameFacts(const PageFacts& a, const PageFacts& b) {
  return a.result == b.result && a.pageNumber == b.pageNumber && a.media.left == b.media.left &&
         a.media.top == b.media.top && a.media.right == b.media.right &&
         a.media.bottom == b.media.bottom && a.crop.right == b.crop.right &&
         a.crop.top == b.crop.top && a.rotation == b.rotation &&
         a.resourcesNumber == b.resourcesNumber && a.haveResources == b.haveResources;
}

TEST(PageCursor, SequentialLookupsGiveTheSameRecords) {
  // Backwards, every lookup walks from the root.
  std::vector<PageFacts> walked(9);
  {
    OpenedDoc file(MixedTree());
    ASSERT_EQ(file.openResult(), 0u);
    for (int32_t i = 8; i >= 0; --i) walked[static_cast<size_t>(i)] = Facts(file.doc(), i);
  }
  // The same pages are then read in order, once with the cursor off and once on, in fresh
  // documents, and each must match the reference.
  for (uint32_t enabled : {0u, 1u}) {
    PageCursorScope cursor(enabled);
    OpenedDoc file(MixedTree());
    ASSERT_EQ(file.openResult(), 0u);
    for (int32_t i = 0; i < 9; ++i) {
      SCOPED_TRACE(std::to_string(i) + (enabled ? " with the cursor" : ""));
      PageFacts facts = Facts(file.doc(), i);
      EXPECT_TRUE(SameFacts(facts, walked[static_cast<size_t>(i)]));
      EXPECT_EQ(facts.result, 0u);
      // The cursor is recorded only when switched on.
      if (enabled == 0) {
        EXPECT_EQ(file.doc()->pageCache.cursorKids, nullptr);
      }
    }
  }
  // Page 12 (index 2) has its own resources 31 and rotation 0; page 13 (index 3) inherits node 3's
  // 30 and the root's 90.
  EXPECT_EQ(walked[2].resourcesNumber, 31u);
  EXPECT_EQ(walked[3].resourcesNumber, 30u);
  EXPECT_EQ(walked[3].rotation, 90);
  EXPECT_EQ(walked[2].rotation, 0);
  EXPECT_EQ(walked[4].media.right, 300 * kOne);
  // Page 15 sits directly under the root, which has no box, so it gets the 612-wide default; page
  // 16 has its own box 1 unit wide.
  EXPECT_EQ(walked[5].media.right, 612 * kOne);
  EXPECT_EQ(walked[6].media.right, 1 * kOne);
  EXPECT_EQ(walked[8].pageNumber, 21u);
}

TEST(PageCursor, CursorFollowsTheLastPageFound) {
  PageCursorScope cursor(1);
  OpenedDoc file(FlatTree(6, "/MediaBox [0 0 50 60]"));
  ASSERT_EQ(file.openResult(), 0u);
  const DSPageCache& cache = file.doc()->pageCache;
  // With the scope switched on, a document opened from a file starts with the cursor usable.
  EXPECT_EQ(cache.cursorUsable, 1u);
  EXPECT_EQ(Facts(file.doc(), 1).pageNumber, 11u);
  EXPECT_NE(cache.cursorKids, nullptr);
  EXPECT_EQ(cache.cursorBase, 1);
  EXPECT_EQ(cache.cursorPosition, 1);
  // After index 1 the cursor records the root's kids array, a length of 6, object 11 at position
  // 1, and page index 1 as the base.
  EXPECT_EQ(cache.cursorLength, 6);
  // Resumed: the box that only the root carries still applies.
  PageFacts next = Facts(file.doc(), 2);
  EXPECT_EQ(next.pageNumber, 12u);
  EXPECT_EQ(next.media.right, 50 * kOne);
  // The base moves to the last page found.
  EXPECT_EQ(cache.cursorBase, 2);
  // Page 5 then page 3: the lookup of page 3 walks from the root.
  EXPECT_EQ(Facts(file.doc(), 5).pageNumber, 15u);
  EXPECT_EQ(cache.cursorKids, nullptr);  // page 5 is the last kid
  // A lookup behind the last page found cannot resume and walks from the root, and the cursor is
  // then set again at index 3.
  EXPECT_EQ(Facts(file.doc(), 3).pageNumber, 13u);
  EXPECT_EQ(cache.cursorBase, 3);
  // Reset drops the cursor; the next lookup still finds its page with a walk from the root.
  DSResetPageCache(file.doc());
  EXPECT_EQ(cache.cursorKids, nullptr);
  EXPECT_EQ(Facts(file.doc(), 4).pageNumber, 14u);
}

TEST(PageCursor, ResumePointIsKeptWithTheCursorOff) {
  // Reading pages in order stays linear in every document opened from a file.
  PageCursorScope cursor(0);
  OpenedDoc file(FlatTree(4));
  ASSERT_EQ(file.openResult(), 0u);
  const DSPageCache& cache = file.doc()->pageCache;
  EXPECT_EQ(Facts(file.doc(), 1).pageNumber, 11u);
  EXPECT_EQ(cache.cursorKids, nullptr);
  // Even with the cursor off, the resume point records the kids array and the base of the last
  // page found.
  EXPECT_NE(cache.resume.kids, nullptr);
  EXPECT_EQ(cache.resume.base, 1);
  EXPECT_EQ(Facts(file.doc(), 2).pageNumber, 12u);
  EXPECT_EQ(cache.resume.base, 2);
  // Reset clears the resume point; index 3 is then found by a walk from the root.
  EXPECT_EQ(DSResetPageCache(file.doc()), 0u);
  EXPECT_EQ(cache.resume.kids, nullptr);
  EXPECT_EQ(Facts(file.doc(), 3).pageNumber, 13u);
  EXPECT_EQ(cache.resume.kids, nullptr);  // the last kid: nothing to resume at
}

TEST(PageCursor, ResumedArrayWithoutThePageWalksFromTheRoot) {
  // The cursor's array is node 3; its last kid claims no pages, so page 2 lies in node 4.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>");
  // Node 3 claims 2 pages but lists a third kid, node 5, which is empty. After index 1 the cursor
  // stays on node 3's kids because object 11 is not the last kid.
  text.Object(3, "<< /Type /Pages /Kids [10 0 R 11 0 R 5 0 R] /Count 2 /Rotate 90 >>");
  text.Object(5, "<< /Type /Pages /Kids [] /Count 0 >>");
  text.Object(4, "<< /Type /Pages /Kids [20 0 R] /Count 1 >>");
  text.Object(10, "<< /Type /Page >>");
  text.Object(11, "<< /Type /Page >>");
  text.Object(20, "<< /Type /Page >>");
  PageCursorScope cursor(1);
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  // Index 1 is object 11, which inherits node 3's rotation.
  EXPECT_EQ(Facts(file.doc(), 1).rotation, 90);
  // Node 5 holds no page, so index 2 is not in the resumed array. The lookup goes back to the root
  // and reaches page 20 through node 4.
  PageFacts facts = Facts(file.doc(), 2);
  EXPECT_EQ(facts.pageNumber, 20u);
  EXPECT_EQ(facts.rotation, 0);  // node 3's rotation is not carried over
}

// Catalog 1 and a chain of levels /Pages nodes from 2 down, the last holding pages 100-102; a
// node halfway down carries /Rotate 90, the last one a box.
PdfText ChainTree(int levels) {
  // Builds levels /Pages nodes from object 2 down. The node at i == levels / 2 carries the
  // rotation and the last one carries the box and kids 100-102. For example, ChainTree(4) makes
  // nodes 2-5, with the rotation on node 4 and the box on node 5. Pages and nodes have no /Parent,
  // so inheritance must come from the route taken down.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (int i = 0; i < levels; ++i) {
    const int number = 2 + i;
    const bool last = i == levels - 1;
    const std::string kids = last ? "[100 0 R 101 0 R 102 0 R]"
                                  : "[" + std::to_string(number + 1) + " 0 R]";
    std::string extra = i == levels / 2 ? " /Rotate 90" : "";
    if (last) extra += " /MediaBox [0 0 70 80]";
    text.Object(number, "<< /Type /Pages /Kids " + kids + " /Count 3" + extra + " >>");
  }
  // The pages carry no attributes of their own; rotation and box must be inherited from the chain.
  for (int i = 0; i < 3; ++i) text.Object(100 + i, "<< /Type /Page >>");
  return text;
}

TEST(PageCursor, LookupsAcrossPurgesGiveTheSameRecords) {
  struct Case {
    const char* name;
    PdfText text;
    int32_t pages;
  };
  const Case cases[] = {
      {"mixed", MixedTree(), 9},
      {"flat", FlatTree(6, "/MediaBox [0 0 50 60] /Rotate 180"), 6},
      {"deeper than the route kept", ChainTree(kDSResumeRouteDepth + 8), 3},
  };
  for (const Case& c : cases) {
    std::vector<PageFacts> walked(static_cast<size_t>(c.pages));
    {
      OpenedDoc file(c.text);
      ASSERT_EQ(file.openResult(), 0u) << c.name;
      // The reference values are read from last to first so that each is found by a walk from the
      // root.
      for (int32_t i = c.pages - 1; i >= 0; --i) {
        walked[static_cast<size_t>(i)] = Facts(file.doc(), i);
      }
    }
    for (uint32_t enabled : {0u, 1u}) {
      PageCursorScope cursor(enabled);
      OpenedDoc file(c.text);
      ASSERT_EQ(file.openResult(), 0u) << c.name;
      for (int32_t i = 0; i < c.pages; ++i) {
        SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(i) +
                     (enabled ? " with the cursor" : ""));
        // Two purges in a row: the second must not lose where the last page was found.
        ASSERT_EQ(DobDocPurgeHeaps(file.doc(), nullptr, 0, 0), 0u);
        ASSERT_EQ(DobDocPurgePagesHeap(file.doc()), 0u);
        const PageFacts facts = Facts(file.doc(), i);
        EXPECT_EQ(facts.result, 0u);
        EXPECT_TRUE(SameFacts(facts, walked[static_cast<size_t>(i)]));
      }
    }
  }
}

TEST(PageCursor, LookupAfterAPurgeLoadsNoPageBeforeTheLastOne) {
  // A long split purges the source's Pages heap every thousand pages. Were the page after a
  // purge found by a walk from the root, every page before it would be loaded again and what
  // each purge frees would grow with the pages already split.
  constexpr int32_t kPages = 40;
  OpenedDoc file(FlatTree(kPages));
  ASSERT_EQ(file.openResult(), 0u);
  // The xref table shows which page objects are loaded at each step.
  XRTable table = DobDocGetXRefTable(file.doc());
  for (int32_t i = 0; i < kPages; ++i) {
    // The purge before each lookup unloads everything, so whatever is loaded afterwards was loaded
    // by that one lookup.
    ASSERT_EQ(DobDocPurgeHeaps(file.doc(), nullptr, 0, 0), 0u);
    EXPECT_EQ(Facts(file.doc(), i).pageNumber, static_cast<uint32_t>(10 + i));
    int32_t loaded = 0;
    for (int32_t page = 0; page < kPages; ++page) {
      const XREntry* entry = XRGetEntryAddress(table, static_cast<uint32_t>(10 + page));
      ASSERT_NE(entry, nullptr);
      if (entry->loaded != nullptr) ++loaded;
    }
    // The page found and the one before it, where the lookup resumed.
    EXPECT_LE(loaded, 2) << "page " << i;
  }
}

TEST(PageCursor, NewDocumentsKeepNoCursor) {
  PageCursorScope cursor(1);
  dstest::NewDoc document;
  ASSERT_EQ(document.result(), 0u);
  // A document made in memory starts with the cursor unusable, even though the scope switches it
  // on.
  EXPECT_EQ(document.doc()->pageCache.cursorUsable, 0u);
  EXPECT_EQ(document.doc()->pageCache.cursorKids, nullptr);
  // Allocating the page cache twice succeeds both times, and only then is the cursor usable.
  EXPECT_EQ(DSAllocPageCache(&document.doc()->pageCache), 0u);
  EXPECT_EQ(DSAllocPageCache(&document.doc()->pageCache), 0u);
  EXPECT_EQ(document.doc()->pageCache.cursorUsable, 1u);
}

TEST(PageRecord, NullArguments) {
  EXPECT_EQ(DSReleasePage(nullptr), kErrFreeNullPage);
  EXPECT_EQ(DSFreePageHandle(nullptr), kErrFreeNullPage);
  // A null page counts as invalid and gives 1.
  EXPECT_EQ(DSIsInvalidPage(nullptr), 1);
  DSRect box{};
  int32_t degrees = 0;
  DobObject* object = nullptr;
  CPParseContext context = nullptr;
  EXPECT_EQ(DSGetMediaBox(nullptr, &box), kErrNullParameter);
  EXPECT_EQ(DSGetCropBox(nullptr, &box), kErrNullParameter);
  EXPECT_EQ(DSGetPageRotation(nullptr, &degrees), kErrNullParameter);
  EXPECT_EQ(DSGetPageResources(nullptr, &object), kErrNullParameter);
  EXPECT_EQ(DSGetPageContents(nullptr, &object), kErrNullParameter);
  EXPECT_EQ(DSGetPageDict(nullptr, &object), kErrNullParameter);
  EXPECT_EQ(DSGetPageDictAndDoc(nullptr, &object, nullptr), kErrNullParameter);
  EXPECT_EQ(DSSetPageParse(nullptr, context), kErrNullParameter);
  EXPECT_EQ(DSGetPageParse(nullptr, &context), kErrNullParameter);
  // A record that is not bound to any document still checks its output pointers and can be
  // released.
  dsPage page = DSAllocPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(DSGetMediaBox(page, nullptr), kErrNullParameter);
  EXPECT_EQ(DSGetPageParse(page, nullptr), kErrNullParameter);
  EXPECT_EQ(DSReleasePage(page), 0u);

  sbtest::ReportCapture reports;
  int32_t count = 0;
  // Only a null document is reported; the null page and null pointer results above are returned
  // without a report.
  EXPECT_EQ(DSGetPageCount(nullptr, &count), kErrDocNull);
  EXPECT_EQ(DSAcquirePage(nullptr, 0, &page), kErrDocNull);
  EXPECT_EQ(DSResetPageCache(nullptr), kErrDocNull);
  EXPECT_TRUE(reports.Reported(kErrDocNull));
}

// Counts calls to the destroyer installed below; the test sets it to 0 right before the release it
// checks.
int gDestroyed = 0;
ErrorNumber CountDestroy(CPParseContext) {
  ++gDestroyed;
  return 0;
}

TEST(PageRecord, ReleaseDestroysTheParseContext) {
  OpenedDoc file(FlatTree(1, "", "/Contents 40 0 R"));
  ASSERT_EQ(file.openResult(), 0u);
  dsPage page = nullptr;
  ASSERT_EQ(DSAcquirePage(file.doc(), 0, &page), 0u);
  DobObject* entry = nullptr;
  DobDoc document = nullptr;
  EXPECT_EQ(DSGetPageDictAndDoc(page, &entry, &document), 0u);
  EXPECT_EQ(document, file.doc());
  // The page entry is the reference to object 10, the only page.
  EXPECT_EQ(DobGetRawValue(entry), 10u);
  DobObject* contents = nullptr;
  EXPECT_EQ(DSGetPageContents(page, &contents), 0u);
  ASSERT_NE(contents, nullptr);
  // The contents come back as the reference to 40, though object 40 is never defined in this
  // document.
  EXPECT_EQ(DobGetRawValue(contents), 40u);

  static int marker = 0;
  // The marker's address serves only as an opaque parse context; this test never dereferences it.
  auto context = reinterpret_cast<CPParseContext>(&marker);
  // The destroyer is process-wide. It is reset to nullptr at the end so that releases in other
  // tests do not call CountDestroy.
  DSSetParseContextDestroyer(CountDestroy);
  EXPECT_EQ(DSSetPageParse(page, context), 0u);
  CPParseContext stored = nullptr;
  EXPECT_EQ(DSGetPageParse(page, &stored), 0u);
  EXPECT_EQ(stored, context);
  gDestroyed = 0;
  // Releasing the record calls the destroyer once for the parse context stored on it.
  EXPECT_EQ(DSReleasePage(page), 0u);
  EXPECT_EQ(gDestroyed, 1);
  DSSetParseContextDestroyer(nullptr);
}

}  // namespace page_tree_test
