// The named-destination copy: the /Dests tree node by node with its keys, limits and values,
// what is left behind, and trees that are malformed, loop or nest without end.
#include "pdflib/docstruct/named_dest_copy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pdflib/docstruct/name_tree.h"
#include "core/error_numbers.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace named_dest_copy_test {

using navtest::CatalogValue;
using navtest::Get;
using navtest::PdfText;
using navtest::RefNumber;
using navtest::Show;
using navtest::SourceAndFragment;
using navtest::ThreePageSource;

// /Names 10: /Dests root 20 with kids 21 (leaf) and 22 (whose kid 23 is a leaf).
PdfText TreeSource() {
  // /Names is indirect (object 10) and also holds /EmbeddedFiles, which the copy is expected to
  // leave behind.
  PdfText pdf = ThreePageSource("/Names 10 0 R");
  pdf.Object(10, "<< /Dests 20 0 R /EmbeddedFiles << /Names [] >> >>");
  pdf.Object(20, "<< /Kids [21 0 R 22 0 R] /Limits [(a) (f)] >>");
  // (b) is a dictionary with extra keys /F and /Next, and (c) is a dictionary whose /D is a
  // reference to the array in object 33.
  pdf.Object(21, "<< /Names [(a) [3 0 R /Fit] (b) 30 0 R (c) 31 0 R] /Limits [(a) (c)] >>");
  pdf.Object(22, "<< /Kids [23 0 R] /Limits [(d) (f)] >>");
  // (d) is a dictionary without /D, (e) is an array whose coordinate is the indirect number 40,
  // and (f) is a name, which is no destination.
  pdf.Object(23,
             "<< /Names [(d) 32 0 R (e) [5 0 R /XYZ 40 0 R 0 0] (f) /other] "
             "/Limits [(d) (f)] >>");
  pdf.Object(30, "<< /D [4 0 R /XYZ 0 0 0] /F (x.pdf) /Next 3 0 R >>");
  pdf.Object(31, "<< /D 33 0 R >>");
  pdf.Object(32, "<< /Title (no D) >>");
  pdf.Object(33, "[5 0 R /FitH 700]");
  pdf.Object(40, "72");
  return pdf;
}

TEST(NamedDestCopy, TreeIsCopiedNodeByNode) {
  SourceAndFragment docs(TreeSource());
  DobDoc dst = docs.dst();
  // The copy writes into the fragment and keeps the source's page object numbers in every
  // destination.
  ASSERT_EQ(DSCopyNamedDests(docs.src(), dst), 0u);

  const DobObject* names = CatalogValue(dst, "Names");
  // /Names and each tree node are written as indirect objects in the copy.
  ASSERT_NE(RefNumber(names), 0u);
  // Only the destinations travel.
  EXPECT_EQ(Get(dst, names, "EmbeddedFiles"), nullptr);
  const DobObject* root = Get(dst, names, "Dests");
  ASSERT_NE(RefNumber(root), 0u);
  // A root with /Kids comes out with neither /Limits nor /Names of its own.
  EXPECT_EQ(Get(dst, root, "Limits"), nullptr);
  EXPECT_EQ(Get(dst, root, "Names"), nullptr);
  const DobObject* kids = Get(dst, root, "Kids");
  ASSERT_NE(RefNumber(kids), 0u);
  ASSERT_EQ(datest::Length(dst, kids), 2);

  const DobObject* leaf = datest::Element(dst, kids, 0);
  ASSERT_NE(RefNumber(leaf), 0u);
  const DobObject* pairs = Get(dst, leaf, "Names");
  ASSERT_NE(RefNumber(pairs), 0u);
  // Destinations keep the source's page numbers; a dictionary keeps only its /D, made direct.
  EXPECT_EQ(Show(dst, pairs, 1),
            "[(a) [3 0 R /Fit] (b) " + std::to_string(RefNumber(datest::Element(dst, pairs, 3))) +
                " 0 R (c) " + std::to_string(RefNumber(datest::Element(dst, pairs, 5))) + " 0 R]");
  EXPECT_EQ(Show(dst, datest::Element(dst, pairs, 3), 3, false), "<< /D [4 0 R /XYZ 0 0 0] >>");
  EXPECT_EQ(Show(dst, datest::Element(dst, pairs, 5), 3, false), "<< /D [5 0 R /FitH 700] >>");
  EXPECT_EQ(Show(dst, Get(dst, leaf, "Limits")), "[(a) (c)]");

  const DobObject* inner = datest::Element(dst, kids, 1);
  EXPECT_EQ(Show(dst, Get(dst, inner, "Limits")), "[(d) (f)]");
  const DobObject* deepLeaf = datest::Element(dst, Get(dst, inner, "Kids"), 0);
  const DobObject* deepPairs = Get(dst, deepLeaf, "Names");
  // A dictionary without /D becomes an empty one; any other value an empty slot; an indirect
  // number inside a destination is copied as a number.
  EXPECT_EQ(Show(dst, datest::Element(dst, deepPairs, 1), 3, false), "<< >>");
  EXPECT_EQ(Show(dst, datest::Element(dst, deepPairs, 3)), "[5 0 R /XYZ 72 0 0]");
  EXPECT_EQ(Show(dst, datest::Element(dst, deepPairs, 5)), "null");
  // All three pairs keep their slots, even where a value was emptied, so keys and values stay
  // paired.
  EXPECT_EQ(datest::Length(dst, deepPairs), 6);
}

// The navigation update finds every name's page in the copy just as in the source.
TEST(NamedDestCopy, CopyFindsTheSamePages) {
  // (d) and (f) are left out because neither holds a page in the source.
  SourceAndFragment docs(TreeSource());
  ASSERT_EQ(DSCopyNamedDests(docs.src(), docs.dst()), 0u);
  for (const char* name : {"a", "b", "c", "e"}) {
    uint32_t inSource = 0;
    uint32_t inCopy = 0;
    ASSERT_EQ(DSFindNamedDest(docs.src(), name, 1, &inSource), 1) << name;
    ASSERT_EQ(DSFindNamedDest(docs.dst(), name, 1, &inCopy), 1) << name;
    EXPECT_EQ(inCopy, inSource) << name;
  }
}

// A direct root with only /Names is copied as a leaf with no /Kids.
TEST(NamedDestCopy, RootWithNamesOnly) {
  PdfText pdf = ThreePageSource("/Names << /Dests << /Names [(x) [4 0 R /Fit]] >> >>");
  SourceAndFragment docs(pdf);
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyNamedDests(docs.src(), dst), 0u);
  const DobObject* root = Get(dst, CatalogValue(dst, "Names"), "Dests");
  EXPECT_EQ(Get(dst, root, "Kids"), nullptr);
  EXPECT_EQ(Show(dst, Get(dst, root, "Names")), "[(x) [4 0 R /Fit]]");
}

// /Names without /Dests still produces an indirect /Names, which is empty.
TEST(NamedDestCopy, NamesWithoutDestsGiveAnEmptyNames) {
  SourceAndFragment docs(ThreePageSource("/Names << /EmbeddedFiles << /Names [] >> >>"));
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyNamedDests(docs.src(), dst), 0u);
  const DobObject* names = CatalogValue(dst, "Names");
  ASSERT_NE(RefNumber(names), 0u);
  EXPECT_EQ(Show(dst, names), "<< >>");
}

// With no /Names in the source, the copy adds none and still returns 0.
TEST(NamedDestCopy, SourceWithoutNamesChangesNothing) {
  SourceAndFragment docs(ThreePageSource(""));
  ASSERT_EQ(DSCopyNamedDests(docs.src(), docs.dst()), 0u);
  EXPECT_EQ(CatalogValue(docs.dst(), "Names"), nullptr);
}

// name labels the case, root is the text of object 20, and expected is both the return value and
// the error that must be reported.
struct MalformedTree {
  const char* name;
  const char* root;  // object 20, the /Dests root
  ErrorNumber expected;
  // PrintTo lets gtest print a failing parameter by its name.
  friend void PrintTo(const MalformedTree& c, std::ostream* out) { *out << c.name; }
};

class NamedDestCopyMalformed : public ::testing::TestWithParam<MalformedTree> {};

TEST_P(NamedDestCopyMalformed, EndsWithTheError) {
  // Objects 21 and 22 list each other and 23 is a plain leaf; each case's root picks which of them
  // it reaches.
  PdfText pdf = ThreePageSource("/Names << /Dests 20 0 R >>");
  pdf.Object(20, GetParam().root);
  pdf.Object(21, "<< /Kids [22 0 R] >>");
  pdf.Object(22, "<< /Kids [21 0 R] >>");
  pdf.Object(23, "<< /Names [(a) [3 0 R]] >>");
  SourceAndFragment docs(pdf);
  sbtest::ReportCapture capture;
  EXPECT_EQ(DSCopyNamedDests(docs.src(), docs.dst()), GetParam().expected);
  // The failure ends the fragment, so it is reported where it is found.
  EXPECT_TRUE(capture.Reported(GetParam().expected)) << capture.Text();
}

// The last argument turns each case's name into the instantiated test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedDestCopyMalformed,
    ::testing::Values(
        MalformedTree{"KidNotDictionary", "<< /Kids [7] >>", kErrDictExpected},
        MalformedTree{"KidMissing", "<< /Kids [99 0 R] >>", kErrDictExpected},
        MalformedTree{"KeyNotString", "<< /Names [/a [3 0 R]] >>", kErrStringExpected},
        MalformedTree{"DictionaryWithNumberD", "<< /Names [(a) << /D 5 >>] >>",
                      kErrArrayExpected},
        MalformedTree{"KidsLoop", "<< /Kids [21 0 R] >>", kErrMalformedObject},
        MalformedTree{"KidIsTheRoot", "<< /Kids [20 0 R] >>", kErrMalformedObject},
        MalformedTree{"KidListedTwice", "<< /Kids [23 0 R 23 0 R] >>", kErrMalformedObject}),
    [](const auto& info) { return std::string(info.param.name); });

// 5000 nested /Kids levels are expected to end with kErrMalformedObject, not to be followed to the
// leaf.
TEST(NamedDestCopy, VeryDeepTreeEndsWithAnError) {
  constexpr int kLevels = 5000;
  PdfText pdf = ThreePageSource("/Names << /Dests 20 0 R >>");
  for (int n = 20; n < 20 + kLevels; ++n) {
    pdf.Object(n, "<< /Kids [" + std::to_string(n + 1) + " 0 R] >>");
  }
  pdf.Object(20 + kLevels, "<< /Names [(a) [3 0 R]] >>");
  SourceAndFragment docs(pdf);
  // The capture is held so that the expected report goes to it.
  sbtest::ReportCapture quiet;
  EXPECT_EQ(DSCopyNamedDests(docs.src(), docs.dst()), kErrMalformedObject);
}

}  // namespace named_dest_copy_test
