// Destinations: resolution through /D and named destinations, kinds, page indexes.
#include "pdflib/actions/destinations.h"

#include <gtest/gtest.h>

#include "core/error_numbers.h"
#include "tests/pdflib/actions/da_fixture.h"

namespace destinations_test {

using datest::OpenedDoc;
using datest::PdfText;
using datest::Ref;

// Two /Pages nodes holding 3 and 4 pages (objects 3-5 and 6-9); a name tree and test objects.
PdfText Document() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names "
                "[(chap) [7 0 R /Fit] (dict) << /D [4 0 R /Fit] >> (nod) << /S /URI >> "
                "(self) << /D (self) >>] >> >> >>");
  pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 7 >>");
  pdf.Object(10, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  pdf.Object(11, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R 9 0 R] /Count 4 >>");
  for (int page = 3; page <= 5; ++page) pdf.Object(page, "<< /Type /Page /Parent 10 0 R >>");
  for (int page = 6; page <= 9; ++page) pdf.Object(page, "<< /Type /Page /Parent 11 0 R >>");
  pdf.Object(20, "[7 0 R /Fit]");
  pdf.Object(21, "<< /S /GoTo /D (chap) >>");
  pdf.Object(22, "<< /S /URI /URI (http://example.org/) >>");
  pdf.Object(23, "(missing)");
  pdf.Object(24, "(nod)");
  pdf.Object(25, "[4 /Fit]");
  pdf.Object(26, "<< /D [3 0 R /Fit] >>");
  pdf.Object(27, "(dict)");
  pdf.Object(28, "(self)");
  pdf.Object(29, "<< /D 29 0 R >>");
  pdf.Object(30, "42");
  pdf.Object(31, "<< /S /GoTo /D (missing) >>");
  return pdf;
}

TEST(ClassifyDestination, KindsOfDestinations) {
  OpenedDoc doc(Document());
  ASSERT_EQ(doc.openResult(), 0u);
  const struct {
    uint32_t object;
    uint32_t kind;
  } cases[] = {
      {20, DADestKindPage},   // an explicit array
      {21, DADestKindPage},   // GoTo whose named destination is an array
      {22, DADestKindOther},  // a URI action
      {23, DADestKindOther},  // a name missing from the tree
      {24, DADestKindNamed},  // its value has no /D: it resolves back to the name
      {26, DADestKindPage},   // a destination dictionary without /S
      {27, DADestKindPage},   // a name whose value is << /D [...] >>
      {28, DADestKindOther},  // a name that leads back to itself
      {29, DADestKindOther},  // a dictionary whose /D is itself
      {30, DADestKindOther},  // an integer
      {31, DADestKindOther},  // GoTo whose named destination is missing resolves to nothing
  };
  for (const auto& c : cases) {
    const DobObject destination = Ref(c.object);
    EXPECT_EQ(DAClassifyDestination(&destination, doc.pagesHeap(), doc.doc()), c.kind)
        << c.object;
  }
}

TEST(DestinationPageIndex, IndexOfTheTargetPage) {
  OpenedDoc doc(Document());
  ASSERT_EQ(doc.openResult(), 0u);
  const struct {
    uint32_t object;
    int32_t index;
  } cases[] = {
      {20, 4},  // object 7: the second page of the second node
      {21, 4},  // through the action and the name tree
      {26, 0},  // the first page
      {27, 1},
      {25, 0},  // a page number instead of a page object
      {22, 0},  // no page at all
      {23, 0},
  };
  for (const auto& c : cases) {
    const DobObject destination = Ref(c.object);
    int32_t index = -1;
    EXPECT_EQ(DAGetDestinationPageIndex(&destination, &index, doc.pagesHeap(), doc.doc()), 0u)
        << c.object;
    EXPECT_EQ(index, c.index) << c.object;
  }
}

TEST(ResolveDestination, ChainsThatLoopEndWithAnError) {
  OpenedDoc doc(Document());
  ASSERT_EQ(doc.openResult(), 0u);
  for (uint32_t object : {28u, 29u}) {
    const DobObject destination = Ref(object);
    const DobObject* resolved = &destination;
    EXPECT_EQ(DAResolveDestination(&destination, &resolved, doc.pagesHeap(), doc.doc()),
              static_cast<ErrorNumber>(kErrMalformedObject));
    int32_t index = -1;
    EXPECT_EQ(DAGetDestinationPageIndex(&destination, &index, doc.pagesHeap(), doc.doc()),
              static_cast<ErrorNumber>(kErrMalformedObject));
  }
}

TEST(ResolveDestination, PresetResultStaysForADictionaryWithoutD) {
  OpenedDoc doc(Document());
  ASSERT_EQ(doc.openResult(), 0u);
  const DobObject uri = Ref(22);
  const DobObject* resolved = &uri;
  EXPECT_EQ(DAResolveDestination(&uri, &resolved, doc.pagesHeap(), doc.doc()), 0u);
  EXPECT_EQ(resolved, &uri);
  const DobObject missing = Ref(23);
  resolved = &missing;
  EXPECT_EQ(DAResolveDestination(&missing, &resolved, doc.pagesHeap(), doc.doc()), 0u);
  EXPECT_EQ(resolved, nullptr);
  EXPECT_EQ(DAResolveDestination(nullptr, &resolved, doc.pagesHeap(), doc.doc()), 100u);
  EXPECT_EQ(DAResolveDestination(&uri, nullptr, doc.pagesHeap(), doc.doc()), 100u);
}

}  // namespace destinations_test
