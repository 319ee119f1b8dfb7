// Named destinations: the /Limits descent of DSResolveNamedDest and the exhaustive search of
// DSFindNamedDest, on name trees written in the test.
#include "pdflib/docstruct/name_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pdflib/actions/da_fixture.h"

namespace name_tree_test {

using datest::OpenedDoc;
using datest::PdfText;
using datest::Ref;
using datest::Show;

// Page objects 3, 4 and 5 under pages root 2; destinations here point at these numbers, and
// DSFindNamedDest reports the first element's object number as the page.
void AddPages(PdfText* pdf) {
  pdf->Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  pdf->Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf->Object(4, "<< /Type /Page /Parent 2 0 R >>");
  pdf->Object(5, "<< /Type /Page /Parent 2 0 R >>");
}

// Kids [(a) .. (m)] and [(n) .. (z)]; two UTF-16 keys that share their first bytes.
PdfText TreeDocument() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
  AddPages(&pdf);
  // The root has only /Kids and no /Limits, so the descent picks a kid by each kid's own /Limits.
  pdf.Object(10, "<< /Kids [11 0 R 12 0 R 13 0 R] >>");
  pdf.Object(11, "<< /Limits [(a) (m)] /Names [(a) [3 0 R /Fit] (m) [4 0 R /XYZ 0 0 0]] >>");
  // The value of (p) is a dictionary with /D: DSResolveNamedDest returns it whole, while
  // DSFindNamedDest reduces it to page 5.
  pdf.Object(12, "<< /Limits [(n) (z)] /Names [(n) [5 0 R /Fit] (p) << /D [5 0 R /FitH 7] >>] >>");
  // Both keys start with the same three bytes and differ only in the fourth, so a comparison that
  // ignored the length or stopped early could not tell them apart.
  pdf.Object(13, "<< /Limits [<FEFF0041> <FEFF0042>] "
                 "/Names [<FEFF0041> [3 0 R /Fit] <FEFF0042> [4 0 R /Fit]] >>");
  // Text objects used as destinations.
  pdf.Object(20, "(p)");
  // Objects 20 to 23 are reached through references, so these cases also check that an indirect
  // string destination is loaded before the lookup.
  pdf.Object(21, "(0)");
  pdf.Object(22, "<FEFF0042>");
  pdf.Object(23, "[4 0 R /Fit]");
  return pdf;
}

// value starts at the destination itself, so a call that leaves it unchanged is visible. A null
// result means no key matched and is shown as "not found". The error code is checked against
// expected, which is 0 unless a caller asks otherwise.
std::string Resolved(const OpenedDoc& doc, const DobObject& destination,
                     ErrorNumber expected = 0) {
  const DobObject* value = &destination;
  EXPECT_EQ(DSResolveNamedDest(&destination, &value, doc.pagesHeap(), doc.doc()), expected);
  return value == nullptr ? "not found" : Show(doc.doc(), value);
}

// A name object (such as /m) made from an atom of this document; it is looked up by its text just
// as a string key is.
DobObject Name(const OpenedDoc& doc, const char* text) {
  DobObject name = DobNullValue();
  DobInitName(&name, doc.Atom(text));
  return name;
}

// Each case resolves one destination through the /Dests tree of TreeDocument.
TEST(ResolveNamedDest, DescendsByLimits) {
  OpenedDoc doc(TreeDocument());
  ASSERT_EQ(doc.openResult(), 0u);
  const struct {
    uint32_t object;
    const char* value;
  } cases[] = {
      {20, "<< /D [5 0 R /FitH 7] >>"},  // (p) in the second kid
      {21, "not found"},                 // (0) below every kid
      {22, "[4 0 R /Fit]"},              // UTF-16 keys are compared with their lengths
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Resolved(doc, Ref(c.object)), c.value) << c.object;
  }
  // /m is the upper limit of the first kid, so a key equal to a limit must still be searched for
  // in that kid.
  EXPECT_EQ(Resolved(doc, Name(doc, "m")), "[4 0 R /XYZ 0 0 0]");
  // (q) lies between (n) and (z), so the descent enters the second kid, finds no equal key there
  // and gives a null value with result 0.
  EXPECT_EQ(Resolved(doc, Name(doc, "q")), "not found");  // inside the limits, not a key
  // (ab) falls within (a)..(m), but only a key with equal bytes and equal length matches.
  EXPECT_EQ(Resolved(doc, Name(doc, "ab")), "not found");  // a key is not a prefix match
}

// An array destination is not looked up at all: the call returns 0 with value set to the argument
// object.
TEST(ResolveNamedDest, OtherDestinationsAreTheirOwnValue) {
  OpenedDoc doc(TreeDocument());
  ASSERT_EQ(doc.openResult(), 0u);
  const DobObject array = Ref(23);
  const DobObject* value = nullptr;
  EXPECT_EQ(DSResolveNamedDest(&array, &value, doc.pagesHeap(), doc.doc()), 0u);
  // Compared by address: the returned pointer is the caller's own object, not a copy of the array.
  EXPECT_EQ(value, &array);
}

// A null destination, a null out pointer or a null document each return 100 before any lookup.
TEST(ResolveNamedDest, NullArgumentsGive100) {
  OpenedDoc doc(TreeDocument());
  const DobObject name = Name(doc, "a");
  const DobObject* value = nullptr;
  EXPECT_EQ(DSResolveNamedDest(nullptr, &value, doc.pagesHeap(), doc.doc()), 100u);
  EXPECT_EQ(DSResolveNamedDest(&name, nullptr, doc.pagesHeap(), doc.doc()), 100u);
  EXPECT_EQ(DSResolveNamedDest(&name, &value, doc.pagesHeap(), nullptr), 100u);
}

// A catalog with no /Names falls back to the older /Dests dictionary, keyed by names.
TEST(ResolveNamedDest, OldStyleDestsOnlyWithoutNames) {
  PdfText old;
  old.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests << /chap1 [3 0 R /Fit] >> >>");
  AddPages(&old);
  old.Object(20, "(chap1)");
  // The lookup compares the key's full length, so a string that holds more bytes after a zero byte
  // does not match /chap1.
  old.Object(21, "<63686170310031>");  // "chap1", a zero byte, "1"
  OpenedDoc doc(old);
  ASSERT_EQ(doc.openResult(), 0u);
  EXPECT_EQ(Resolved(doc, Name(doc, "chap1")), "[3 0 R /Fit]");
  // A string destination reaches the same entry of the name-keyed dictionary as the name /chap1.
  EXPECT_EQ(Resolved(doc, Ref(20)), "[3 0 R /Fit]");
  EXPECT_EQ(Resolved(doc, Ref(21)), "not found");
  EXPECT_EQ(Resolved(doc, Name(doc, "chap2")), "not found");

  // Once the catalog has /Names, even with no /Dests in it, the older /Dests dictionary is no
  // longer consulted.
  PdfText both;
  both.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << >> >> "
                 "/Dests << /chap1 [3 0 R /Fit] >> >>");
  AddPages(&both);
  OpenedDoc bothDoc(both);
  ASSERT_EQ(bothDoc.openResult(), 0u);
  EXPECT_EQ(Resolved(bothDoc, Name(bothDoc, "chap1")), "not found");
}

// Each malformed node is passed over instead of failing: every lookup returns 0 with a null value.
TEST(ResolveNamedDest, MalformedNodesFindNothing) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
  AddPages(&pdf);
  pdf.Object(10, "<< /Kids [11 0 R 12 0 R 14 0 R] >>");
  pdf.Object(11, "<< /Limits [(a)] /Names [(a) [3 0 R]] >>");  // /Limits without two strings
  pdf.Object(12, "<< /Limits [(b) (c)] >>");                   // neither /Kids nor /Names
  pdf.Object(14, "<< /Limits [(x) (y)] /Names [(x)] >>");      // a key without its value
  OpenedDoc doc(pdf);
  ASSERT_EQ(doc.openResult(), 0u);
  for (const char* name : {"a", "b", "x"}) EXPECT_EQ(Resolved(doc, Name(doc, name)), "not found");
}

// Node 11 lists the root and itself, so a descent that followed every kid would never end.
TEST(ResolveNamedDest, LoopingAndDeepTreesEnd) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
  AddPages(&pdf);
  pdf.Object(10, "<< /Kids [11 0 R] >>");
  pdf.Object(11, "<< /Limits [(a) (z)] /Kids [10 0 R 11 0 R] >>");  // lists itself
  OpenedDoc loop(pdf);
  ASSERT_EQ(loop.openResult(), 0u);
  EXPECT_EQ(Resolved(loop, Name(loop, "k")), "not found");

  PdfText deep;
  deep.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 100 0 R >> >>");
  AddPages(&deep);
  // The leaf holding (k) lies 2001 levels down. Both lookups are expected to stop before reaching
  // it instead of walking every level.
  const int levels = 2000;
  for (int i = 0; i < levels; ++i) {
    deep.Object(100 + i, "<< /Limits [(a) (z)] /Kids [" + std::to_string(101 + i) + " 0 R] >>");
  }
  deep.Object(100 + levels, "<< /Names [(k) [3 0 R]] >>");
  OpenedDoc deepDoc(deep);
  ASSERT_EQ(deepDoc.openResult(), 0u);
  EXPECT_EQ(Resolved(deepDoc, Name(deepDoc, "k")), "not found");
  uint32_t page = 0;
  EXPECT_EQ(DSFindNamedDest(deepDoc.doc(), "k", 1, &page), 0);
}

// ---- DSFindNamedDest ---------------------------------------------------------------------------

TEST(FindNamedDest, GivesThePageObjectOfArraysAndDictionaries) {
  // Each case checks the result flag and the page object number that DSFindNamedDest writes.
  OpenedDoc doc(TreeDocument());
  ASSERT_EQ(doc.openResult(), 0u);
  const struct {
    std::string name;
    int found;
    uint32_t page;
  } cases[] = {
      {"a", 1, 3},
      {"m", 1, 4},
      {"p", 1, 5},                          // << /D [5 0 R ...] >>
      {"q", 0, 0},
      {std::string("\xFE\xFF\x00\x41", 4), 1, 3},
      {std::string("\xFE\xFF\x00\x42", 4), 1, 4},  // told apart from the key before it
      {std::string("\xFE\xFF", 2), 0, 0},
  };
  for (const auto& c : cases) {
    // page is reset for each case, and a miss is expected to leave it at 0.
    uint32_t page = 0;
    // The length is passed separately because UTF-16 keys contain zero bytes.
    EXPECT_EQ(DSFindNamedDest(doc.doc(), c.name.data(), static_cast<int32_t>(c.name.size()), &page),
              c.found)
        << c.name;
    EXPECT_EQ(page, c.page) << c.name;
  }
}

// DSFindNamedDest visits every node, /Names of the root included, instead of using /Limits.
TEST(FindNamedDest, SearchesEveryNodeAndSkipsLoops) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> >>");
  AddPages(&pdf);
  pdf.Object(10, "<< /Kids [11 0 R 12 0 R] /Names [(root) [5 0 R]] >>");
  // Kids that lead back to a node already visited are skipped, so the search ends.
  pdf.Object(11, "<< /Kids [11 0 R 10 0 R] >>");  // leads back to itself and to the root
  // /Limits that do not hold the key: the exhaustive search does not read them.
  pdf.Object(12, "<< /Limits [(a) (b)] /Names [(zz) << /D [9 0 R /XYZ 0 0 0] >> (e) []] >>");
  OpenedDoc doc(pdf);
  ASSERT_EQ(doc.openResult(), 0u);
  uint32_t page = 0;
  // (zz) is found even though node 12's /Limits exclude it. Page 9 is just the reference in the
  // value, and no such object exists.
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "zz", 2, &page), 1);
  EXPECT_EQ(page, 9u);
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "root", 4, &page), 1);
  EXPECT_EQ(page, 5u);
  // page is set to 77 so the test can see that a miss leaves it untouched: (e)'s empty array has
  // no first element to give.
  page = 77;
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "e", 1, &page), 0);  // an empty array
  EXPECT_EQ(page, 77u);
  // The /Limits descent does not find what lies outside the limits.
  DobObject zz = DobNullValue();
  DobInitName(&zz, doc.Atom("zz"));
  EXPECT_EQ(Resolved(doc, zz), "not found");
}

// The search of a /Names array stops at the first key that is not a string, so (c), which comes
// after /b, is never reached.
TEST(FindNamedDest, KeyThatIsNotAStringEndsItsArray) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names "
                "[(a) [3 0 R] /b [4 0 R] (c) [5 0 R]] >> >> >>");
  AddPages(&pdf);
  OpenedDoc doc(pdf);
  ASSERT_EQ(doc.openResult(), 0u);
  uint32_t page = 0;
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "a", 1, &page), 1);
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "c", 1, &page), 0);
}

// With no /Names, DSFindNamedDest searches the catalog's /Dests dictionary; a dictionary value
// gives the page of its /D.
TEST(FindNamedDest, DocumentsWithoutTheTreeSearchTheOlderDestsDictionary) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests << /a [3 0 R] /b << /D [4 0 R] >> "
                "/c 5 >> >>");
  AddPages(&pdf);
  OpenedDoc doc(pdf);
  ASSERT_EQ(doc.openResult(), 0u);
  uint32_t page = 0;
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "a", 1, &page), 1);
  EXPECT_EQ(page, 3u);
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "b", 1, &page), 1);
  EXPECT_EQ(page, 4u);
  // A value that is no destination, and a name the dictionary lacks, find nothing.
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "c", 1, &page), 0);
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "z", 1, &page), 0);
  // A null document or a null page pointer returns 0.
  EXPECT_EQ(DSFindNamedDest(nullptr, "a", 1, &page), 0);
  EXPECT_EQ(DSFindNamedDest(doc.doc(), "a", 1, nullptr), 0);
}

}  // namespace name_tree_test
