// The index of a source's named destinations: walked once, it keeps only what it needs of the
// tree, so that a purge of the source's heaps neither drops it nor leaves it pointing at freed
// objects, and the values it read are not kept loaded.
#include "pdflib/docstruct/named_dest_index.h"

#include <gtest/gtest.h>

#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/document/purge.h"
#include "pdflib/object/dob.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"

namespace named_dest_index_test {

using navtest::PdfText;
using navtest::ThreePageSource;

// Names a (page 3), b (page 4, a dictionary with /D) and c (page 5) under a root with /Kids;
// valuesInPlace writes c's destination in the /Names array itself.
PdfText Source(bool valuesInPlace) {
  PdfText pdf = ThreePageSource("/Names 40 0 R");
  pdf.Object(40, "<< /Dests 41 0 R >>");
  pdf.Object(41, "<< /Kids [42 0 R] >>");
  pdf.Object(42, std::string("<< /Names [(a) 50 0 R (b) 51 0 R (c) ") +
                     (valuesInPlace ? "[5 0 R /Fit]" : "52 0 R") + "] /Limits [(a) (c)] >>");
  pdf.Object(50, "[3 0 R /Fit]");
  pdf.Object(51, "<< /D [4 0 R /XYZ 0 0 0] /Extra 1 >>");
  pdf.Object(52, "[5 0 R /Fit]");
  return pdf;
}

bool Loaded(DobDoc doc, uint32_t number) {
  const XREntry* entry = XRPeekEntryAddress(DobDocGetXRefTable(doc), number);
  return entry != nullptr && entry->loaded != nullptr;
}

TEST(NamedDestIndex, AnIndexOfReferencesOutlivesAPurgeAndKeepsNoValueLoaded) {
  for (const bool valuesInPlace : {false, true}) {
    SCOPED_TRACE(valuesInPlace ? "a value in place" : "every value by reference");
    dstest::OpenedDoc source(Source(valuesInPlace));
    ASSERT_EQ(source.openResult(), 0u);
    const DSNamedDestIndex* index = nullptr;
    ASSERT_EQ(DSGetNamedDestIndex(source.doc(), &index), 0u);
    ASSERT_EQ(index->status, 0u);
    ASSERT_EQ(index->entries.size(), 3u);
    const uint32_t pages[] = {3, 4, 5};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(index->entries[i].page, pages[i]) << i;
    // Only each value's page was wanted: none of them stays loaded.
    for (const uint32_t value : {50u, 51u, 52u}) EXPECT_FALSE(Loaded(source.doc(), value)) << value;
    EXPECT_EQ(index->pointsIntoLoaded, valuesInPlace);

    ASSERT_EQ(DobDocPurgeHeaps(source.doc(), nullptr, 0, 0), 0u);
    const DSNamedDestIndex* after = nullptr;
    ASSERT_EQ(DSGetNamedDestIndex(source.doc(), &after), 0u);
    if (!valuesInPlace) {
      EXPECT_EQ(after, index) << "walked again";
    }
    // Whichever index it is, it leads where the tree does.
    ASSERT_EQ(after->entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(after->entries[i].page, pages[i]) << i;
      EXPECT_NE(after->entries[i].Value(), nullptr);
    }
    EXPECT_EQ(after->entries[2].bytes, "c");
  }
}

}  // namespace named_dest_index_test
