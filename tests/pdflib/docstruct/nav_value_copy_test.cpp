// The navigation value copy: referenced objects become the fragment's own, copied once, loops
// end, pages are never followed, and a destination keeps its page for the navigation update.
#include "pdflib/docstruct/nav_value_copy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/error_numbers.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace nav_value_copy_test {

using datest::Element;
using datest::PagesHeap;
using datest::Ref;
using navtest::Get;
using navtest::PdfText;
using navtest::RefNumber;
using navtest::Show;
using navtest::SourceAndFragment;
using navtest::ThreePageSource;

// The chain objects 100 to 1099 each hold an array naming the next number, so a copy from 100 must
// follow 1000 references in a row; the last one names 1100, which is never defined.
constexpr int kChainStart = 100;
constexpr int kChainLength = 1000;

// Each of objects 20 to 32 sets up one copy case: nested references (20), a shared target (23), a
// two-object loop (24, 25), page and tree references (26), streams (27, 28), missing and indirect
// numbers (29), and destinations (31, 32).
PdfText ValueSource() {
  PdfText pdf = ThreePageSource("");
  pdf.Object(20, "<< /A 1 /B 21 0 R /C 22 0 R >>");
  pdf.Object(21, "(text)");
  pdf.Object(22, "[1 2]");
  pdf.Object(23, "[20 0 R 20 0 R]");
  pdf.Object(24, "<< /Name (a) /Next 25 0 R >>");
  pdf.Object(25, "<< /Name (b) /Next 24 0 R >>");
  pdf.Object(26, "<< /P 3 0 R /Pages 2 0 R /Dest [4 0 R /Fit] /Odd [/Fit 4 0 R] >>");
  pdf.Object(27, "<< /Length 8 >>\nstream\napp.x();\nendstream");
  pdf.Object(28, "<< /Length 1 /Self 28 0 R >>\nstream\nx\nendstream");
  pdf.Object(29, "<< /Gone 99 0 R /Number 30 0 R >>");
  pdf.Object(30, "42");
  pdf.Object(31, "[3 0 R /XYZ 30 0 R null 0]");
  pdf.Object(32, "[99 0 R /Fit]");
  for (int n = kChainStart; n < kChainStart + kChainLength; ++n) {
    pdf.Object(n, "[" + std::to_string(n + 1) + " 0 R]");
  }
  return pdf;
}

class NavValueCopyTest : public ::testing::Test {
 protected:
  // Copies source object number into a value of the fragment under the given page mode. Without
  // result, a non-zero error fails the test and names the number; with result, the error goes back
  // to the caller, who checks it.
  DobObject Copy(uint32_t number, uint32_t pageRefs, ErrorNumber* result = nullptr) {
    const DobObject source = Ref(number);
    DobObject copy = DobNullValue();
    const ErrorNumber err = DSCopyNavValue(&source, &copy, PagesHeap(src()), PagesHeap(dst()),
                                           src(), dst(), pageRefs);
    if (result != nullptr) {
      *result = err;
    } else {
      EXPECT_EQ(err, 0u) << number;
    }
    return copy;
  }
  DobDoc src() const { return docs_.src(); }
  DobDoc dst() const { return docs_.dst(); }

  // Built afresh for each test, since gtest makes a new fixture per test, so objects copied by one
  // test never reach another test's fragment.
  SourceAndFragment docs_{ValueSource()};
};

TEST_F(NavValueCopyTest, ReferencedObjectsBecomeTheFragmentsOwn) {
  const DobObject copy = Copy(20, kDSNavKeepPageRefs);
  // A non-zero reference other than 20 shows the dictionary became a new object of the fragment
  // rather than keeping the source's number.
  ASSERT_NE(RefNumber(&copy), 0u);
  EXPECT_NE(RefNumber(&copy), 20u);
  // The indirect string is made direct, the indirect array a new object of the fragment.
  EXPECT_EQ(Show(dst(), &copy), "<< /A 1 /B (text) /C [1 2] >>");
  EXPECT_EQ(Get(dst(), &copy, "B")->type, static_cast<uint32_t>(DobString));
  EXPECT_NE(RefNumber(Get(dst(), &copy, "C")), 0u);
  EXPECT_NE(RefNumber(Get(dst(), &copy, "C")), 22u);
}

TEST_F(NavValueCopyTest, SharedObjectIsCopiedOnce) {
  const DobObject copy = Copy(23, kDSNavKeepPageRefs);
  // Both elements of 23 name object 20; equal numbers in the copy show that the second meeting
  // reuses the first copy.
  const uint32_t first = RefNumber(Element(dst(), &copy, 0));
  EXPECT_NE(first, 0u);
  EXPECT_EQ(RefNumber(Element(dst(), &copy, 1)), first);
}

TEST_F(NavValueCopyTest, LoopBecomesALoopOfCopies) {
  const DobObject copy = Copy(24, kDSNavKeepPageRefs);
  const DobObject* next = Get(dst(), &copy, "Next");
  // The copy of 25 must name the copy of 24 as /Next, which closes the loop without a third copy.
  EXPECT_EQ(Show(dst(), next, 1), "<< /Name (b) /Next " + std::to_string(RefNumber(&copy)) +
                                      " 0 R >>");
}

// Pairs one page mode with the text the copy of 26 must show under it; name titles the instance
// and its printout.
struct PageCase {
  const char* name;
  uint32_t mode;
  const char* expected;
  friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }
};

class NavValuePages : public NavValueCopyTest, public ::testing::WithParamInterface<PageCase> {};

// A page is kept (or made page 0) only where a destination names it, and never followed.
TEST_P(NavValuePages, AreNeverFollowed) {
  // In 26 only /Dest starts with a page. /P, /Pages and the page in second place of /Odd become
  // null in both modes, while the head of /Dest stays 4 0 R or becomes 0.
  const DobObject copy = Copy(26, GetParam().mode);
  EXPECT_EQ(Show(dst(), &copy), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NavValuePages,
    ::testing::Values(PageCase{"Keep", kDSNavKeepPageRefs,
                               "<< /P null /Pages null /Dest [4 0 R /Fit] /Odd [/Fit null] >>"},
                      PageCase{"ToFirst", kDSNavPageRefsToFirst,
                               "<< /P null /Pages null /Dest [0 /Fit] /Odd [/Fit null] >>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavValueCopyTest, StreamsKeepTheirDataAndEndTheirLoops) {
  const DobObject stream = Copy(27, kDSNavKeepPageRefs);
  ASSERT_NE(RefNumber(&stream), 0u);
  EXPECT_EQ(DobGetType(&stream, PagesHeap(dst()), dst()), static_cast<uint32_t>(DobStream));
  EXPECT_EQ(Show(dst(), &stream), "stream<< /Length 8 >>");
  const DobObject looping = Copy(28, kDSNavKeepPageRefs);
  // Stream 28 names itself as /Self; the copy ends that loop with null instead of a reference to
  // itself.
  EXPECT_EQ(Show(dst(), &looping), "stream<< /Length 1 /Self null >>");
}

TEST_F(NavValueCopyTest, MissingObjectsBecomeNull) {
  const DobObject copy = Copy(29, kDSNavKeepPageRefs);
  // Object 99 is not defined, so /Gone becomes null; 30 holds the number 42, which is put in
  // directly.
  EXPECT_EQ(Show(dst(), &copy), "<< /Gone null /Number 42 >>");
}

TEST_F(NavValueCopyTest, DeepChainEndsWithAnError) {
  sbtest::ReportCapture quiet;
  ErrorNumber result = 0;
  // Passing result keeps the helper from expecting success; the chain's depth must stop the copy
  // with the limit error.
  Copy(kChainStart, kDSNavKeepPageRefs, &result);
  EXPECT_EQ(result, kErrCopyLimit);
}

TEST_F(NavValueCopyTest, DestinationKeepsItsPageUnfollowed) {
  struct Case {
    uint32_t number;
    const char* expected;
  };
  // In 31 page 3 stays unfollowed and the indirect 30 becomes 42. In 32 page 99 does not exist and
  // is kept as it stands, unlike /Gone in 29, which the value copy makes null.
  for (const Case& c : {Case{31, "[3 0 R /XYZ 42 null 0]"}, Case{32, "[99 0 R /Fit]"}}) {
    const DobObject source = Ref(c.number);
    DobObject copy = DobNullValue();
    ASSERT_EQ(DSCopyNavDestination(&source, &copy, PagesHeap(src()), PagesHeap(dst()), src(),
                                   dst()),
              0u);
    // The destination copy is a direct array, not a new object of the fragment.
    EXPECT_EQ(copy.type, static_cast<uint32_t>(DobArray));
    EXPECT_EQ(Show(dst(), &copy), c.expected);
  }
  sbtest::ReportCapture quiet;
  // Object 20 is a dictionary, so the destination copy refuses it with the array error.
  const DobObject notArray = Ref(20);
  DobObject copy = DobNullValue();
  EXPECT_EQ(DSCopyNavDestination(&notArray, &copy, PagesHeap(src()), PagesHeap(dst()), src(),
                                 dst()),
            kErrArrayExpected);
}

// A page without /Type is a page to the tree, and so to the copy where a destination names it:
// kept for the navigation update, not copied with its contents. An indirect action without
// /Type at the head of an array that is no destination is copied as before.
TEST_F(NavValueCopyTest, UntypedPageOfTheTreeIsAPageWhereADestinationNamesIt) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  // Page 3 has no /Type but is a kid of 2, so the copy must treat it as a page where a destination
  // names it, without copying its contents.
  pdf.Object(3, "<< /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Object(6, "<< /Length 0 >>\nstream\n\nendstream");
  pdf.Object(7, "<< /S /GoTo /D [3 0 R /Fit] >>");
  // /Next here is an array whose head 7 is an action, not a page, so 7 is copied as a new object.
  pdf.Object(8, "<< /S /GoTo /D [4 0 R /Fit] /Next [7 0 R] >>");
  SourceAndFragment docs(pdf);
  // Both modes copy into the same fragment; each run checks only its own copy of 8.
  for (const uint32_t mode : {kDSNavKeepPageRefs, kDSNavPageRefsToFirst}) {
    const DobObject source = Ref(8);
    DobObject copy = DobNullValue();
    ASSERT_EQ(DSCopyNavValue(&source, &copy, PagesHeap(docs.src()), PagesHeap(docs.dst()),
                             docs.src(), docs.dst(), mode),
              0u);
    const DobObject* next = Element(docs.dst(), Get(docs.dst(), &copy, "Next"), 0);
    ASSERT_NE(RefNumber(next), 0u) << mode;
    EXPECT_NE(RefNumber(next), 7u) << mode;
    EXPECT_EQ(Show(docs.dst(), next, 1),
              mode == kDSNavKeepPageRefs ? "<< /S /GoTo /D [3 0 R /Fit] >>"
                                         : "<< /S /GoTo /D [0 /Fit] >>");
  }
}

}  // namespace nav_value_copy_test
