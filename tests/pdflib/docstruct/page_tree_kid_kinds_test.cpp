// Every kind of kid a /Kids array may list, at every place in a tree: what is a page by the
// rule other readers follow (a dictionary without /Kids is a page unless its /Type names
// another kind of object) is found by number and gives its own index, what holds no page is
// passed over with one warning, and the count is what the tree holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_tree_kid_kinds_test {

using dstest::OpenedDoc;
using dstest::PdfText;

const char* const kWarning =
    "The page tree lists a kid that is neither a page nor a node: it holds no page and is "
    "passed over.";

struct Kind {
  const char* name;
  const char* element;  // as listed in /Kids; "X" names object 20
  const char* body;     // object 20, "%P" standing for its parent's number; null: none
  bool page;            // it is a page
  bool warned;          // it holds no page and is warned of
};

const Kind kKinds[] = {
    {"/Type /Page", "X", "<< /Type /Page /Parent %P >>", true, false},
    {"no /Type", "X", "<< /Parent %P /Contents 7 0 R >>", true, false},
    {"misspelt /Type key", "X", "<< /Zype /Page /Parent %P >>", true, false},
    {"/Type /Page claiming pages", "X", "<< /Type /Page /Parent %P /Count 5 >>", true, false},
    {"/Kids null", "X", "<< /Parent %P /Kids null >>", true, false},
    {"/Type /Page with /Kids", "X", "<< /Type /Page /Parent %P /Kids [] >>", true, false},
    {"/Type /Pages without /Kids", "X", "<< /Type /Pages /Parent %P /Count 3 >>", false, true},
    {"/Type /Font", "X", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", false, true},
    {"/Kids no array", "X", "<< /Type /Pages /Parent %P /Kids 5 /Count 1 >>", false, true},
    {"empty node without /Type", "X", "<< /Parent %P /Kids [] /Count 0 >>", false, false},
    {"null", "null", nullptr, false, true},
    {"integer", "7", nullptr, false, true},
    {"indirect null", "X", "null", false, true},
    {"reference to a free entry", "25 0 R", nullptr, false, true},
    {"reference beyond the table", "999 0 R", nullptr, false, true},
};

// The tree, with one slot holding the kid and the others empty:
//   root [ {root first} p1 N1[ {node first} p2 N2[ p3 N3[ p4 {deep} p5 ] ] p6 {node last} ]
//          p7 {root last} ]
// Pages p1..p7 are objects 10..16, nodes N1..N3 objects 40..42.
enum Place { kRootFirst, kNodeFirst, kDeep, kNodeLast, kRootLast };
const char* const kPlaceNames[] = {"root first", "node first", "deep", "node last", "root last"};
const int kParentOf[] = {2, 40, 42, 40, 2};

// What the root's /Count claims: the pages the tree holds, one page fewer (a claim the lookups
// trust until they find pages beyond it), or 0 (the tree is counted at once).
enum Claim { kHonest, kOneFewer, kZero };
const char* const kClaimNames[] = {"honest root /Count", "root /Count one fewer",
                                   "root /Count 0"};

struct Tree {
  PdfText text;
  std::vector<uint32_t> pages;  // object numbers in page order
};

Tree MakeTree(const Kind& kind, Place place, Claim claim) {
  Tree tree;
  const std::string kid = std::string(kind.element) == "X" ? "20 0 R" : kind.element;
  auto slot = [&](Place at) { return at == place ? " " + kid + " " : std::string(" "); };
  auto page = [&](int k) {
    tree.pages.push_back(static_cast<uint32_t>(9 + k));
    return std::to_string(9 + k) + " 0 R";
  };
  auto xPage = [&](Place at) {
    if (at == place && kind.page) tree.pages.push_back(20);
  };
  // Pages in tree order, with the kid where it stands.
  xPage(kRootFirst);
  const std::string p1 = page(1);
  xPage(kNodeFirst);
  const std::string p2 = page(2);
  const std::string p3 = page(3);
  const std::string p4 = page(4);
  xPage(kDeep);
  const std::string p5 = page(5);
  const std::string p6 = page(6);
  xPage(kNodeLast);
  const std::string p7 = page(7);
  xPage(kRootLast);
  // The pages a node holds: its own, and the kid when it is a page in one of its places.
  auto held = [&](std::initializer_list<Place> places, int pages) {
    for (Place at : places) {
      if (at == place && kind.page) ++pages;
    }
    return pages;
  };
  PdfText& text = tree.text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const int rootHeld = held({kRootFirst, kNodeFirst, kDeep, kNodeLast, kRootLast}, 7);
  const int rootClaim = claim == kHonest ? rootHeld : claim == kOneFewer ? rootHeld - 1 : 0;
  text.Object(2, "<< /Type /Pages /Kids [" + slot(kRootFirst) + p1 + " 40 0 R " + p7 +
                     slot(kRootLast) + "] /Count " + std::to_string(rootClaim) + " >>");
  text.Object(40, "<< /Type /Pages /Parent 2 0 R /Kids [" + slot(kNodeFirst) + p2 + " 41 0 R " +
                      p6 + slot(kNodeLast) + "] /Count " +
                      std::to_string(held({kNodeFirst, kDeep, kNodeLast}, 5)) + " >>");
  text.Object(41, "<< /Type /Pages /Parent 40 0 R /Kids [" + p3 + " 42 0 R] /Count " +
                      std::to_string(held({kDeep}, 3)) + " >>");
  text.Object(42, "<< /Type /Pages /Parent 41 0 R /Kids [" + p4 + slot(kDeep) + p5 +
                      "] /Count " + std::to_string(held({kDeep}, 2)) + " >>");
  const int pageParents[] = {2, 40, 41, 42, 42, 40, 2};
  for (int k = 1; k <= 7; ++k) {
    text.Object(9 + k, "<< /Type /Page /Parent " + std::to_string(pageParents[k - 1]) +
                           " 0 R >>");
  }
  if (kind.body != nullptr) {
    std::string body = kind.body;
    const size_t at = body.find("%P");
    if (at != std::string::npos) {
      body.replace(at, 2, std::to_string(kParentOf[place]) + " 0 R");
    }
    text.Object(20, body);
  }
  return tree;
}

uint32_t PageAt(DobDoc document, int32_t index, ErrorNumber* result) {
  dsPage page = nullptr;
  *result = DSAcquirePage(document, index, &page);
  DobObject* entry = nullptr;
  uint32_t number = 0;
  if (*result == 0 && DSGetPageDict(page, &entry) == 0 && DobIsRef(entry)) {
    number = static_cast<uint32_t>(DobGetRawValue(entry));
  }
  if (page != nullptr) DSReleasePage(page);
  return number;
}

int32_t IndexOf(const OpenedDoc& file, uint32_t number) {
  DobObject page = dstest::Ref(number);
  int32_t index = -1;
  EXPECT_EQ(DSPageIndexOf(&page, file.pagesHeap(), file.doc(), &index), 0u) << number;
  return index;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void Check(const Tree& tree, const Kind& kind, bool indexFirst) {
  OpenedDoc file(tree.text);
  ASSERT_EQ(file.openResult(), 0u);
  sbtest::ReportCapture reports;
  const auto pages = static_cast<int32_t>(tree.pages.size());
  std::vector<int32_t> indexes;
  std::vector<int32_t> expected;
  if (indexFirst) {
    for (int32_t i = 0; i < pages; ++i) indexes.push_back(IndexOf(file, tree.pages[i]));
  }
  std::vector<uint32_t> found;
  for (int32_t i = 0; i < pages; ++i) {
    ErrorNumber result = 0;
    found.push_back(PageAt(file.doc(), i, &result));
    EXPECT_EQ(result, 0u) << i;
  }
  EXPECT_EQ(found, tree.pages);
  ErrorNumber past = 0;
  PageAt(file.doc(), pages, &past);
  EXPECT_EQ(past, kErrPageOutOfRange);
  int32_t count = -1;
  EXPECT_EQ(DSGetPageCount(file.doc(), &count), 0u);
  EXPECT_EQ(count, pages);
  if (!indexFirst) {
    for (int32_t i = 0; i < pages; ++i) indexes.push_back(IndexOf(file, tree.pages[i]));
  }
  for (int32_t i = 0; i < pages; ++i) expected.push_back(i);
  EXPECT_EQ(indexes, expected);
  const std::string log = reports.Text();
  EXPECT_EQ(Count(log, kWarning), kind.warned ? 1u : 0u) << log;
  EXPECT_EQ(Count(log, "Error: "), 0u) << log;
}


// Every kind at every place, under a root /Count that is right, claims too few or claims
// nothing, the pages looked up in order first or their indexes first: the same pages at the
// same indexes, the count of what the tree holds, one warning for what holds no page, no error.
TEST(PageTreeKidKinds, EveryKindAtEveryPlace) {
  for (const Kind& kind : kKinds) {
    for (int place = kRootFirst; place <= kRootLast; ++place) {
      for (int claim = kHonest; claim <= kZero; ++claim) {
        for (bool indexFirst : {false, true}) {
          SCOPED_TRACE(std::string(kind.name) + " at " + kPlaceNames[place] + ", " +
                       kClaimNames[claim] + (indexFirst ? ", indexes first" : ", lookups first"));
          const Tree tree = MakeTree(kind, static_cast<Place>(place), static_cast<Claim>(claim));
          Check(tree, kind, indexFirst);
        }
      }
    }
  }
}

// The same rule for a destination's page: a dictionary without /Type is a page, and one whose
// /Type names another kind is none.
TEST(PageTreeKidKinds, APageObjectIsTakenByTheSameRule) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>");
  text.Object(10, "<< /Type /Page /Parent 2 0 R >>");
  text.Object(11, "<< /Parent 2 0 R >>");
  text.Object(12, "<< /Type /Annot /Parent 2 0 R >>");
  text.Object(13, "<< /Kids [] >>");
  text.Object(14, "[10 0 R]");
  OpenedDoc file(text);
  ASSERT_EQ(file.openResult(), 0u);
  const struct {
    uint32_t number;
    bool page;
  } cases[] = {{10, true}, {11, true}, {12, false}, {13, false}, {14, false}, {99, false}};
  for (const auto& c : cases) {
    DobObject object = dstest::Ref(c.number);
    EXPECT_EQ(DSIsPageObject(&object, file.pagesHeap(), file.doc()), c.page) << c.number;
  }
}

}  // namespace page_tree_kid_kinds_test
