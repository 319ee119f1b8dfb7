// A file whose font is object 8388606 while its table lists six objects (trailer /Size 5, and
// the honest 8388607): open, resolve and purge keep to the entries the table lists. Storing every
// number up to the far one took 400 MB and seconds for this 1 KB file.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/purge.h"
#include "pdflib/xref/xref.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace sparse_numbers_test {

using datest::OpenedDoc;
using datest::Ref;
using datest::Show;

constexpr uint32_t kFar = 8388606;

std::string FixturePath(const char* name) {
  return std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/" + name;
}

int32_t StoredCount(DobDoc doc) {
  XRTable table = DobDocGetXRefTable(doc);
  int32_t stored = 0;
  const int32_t count = XRGetCount(table);
  for (int32_t n = XRNextStoredNumber(table, 0); n < count; n = XRNextStoredNumber(table, n + 1))
    ++stored;
  return stored;
}

// Resolves number into heap; its text, or "null" when it names nothing.
std::string Resolve(DobDoc doc, uint32_t number, MMHeap heap) {
  const DobObject reference = Ref(number);
  DobObject* value = nullptr;
  EXPECT_EQ(DobResolve(&reference, &value, heap, doc), 0u);
  return value == nullptr ? "null" : Show(doc, value, 1);
}

TEST(SparseObjectNumbers, OpenResolveAndPurgeStoreOnlyTheListedEntries) {
  for (const char* file : {"sparse-object-number.pdf", "sparse-object-number-honest-size.pdf"}) {
    SCOPED_TRACE(file);
    sbtest::ReportCapture reports;
    const int32_t blocks = MMGetBlockCount();
    {
      OpenedDoc source(FixturePath(file));
      ASSERT_EQ(source.openResult(), 0u);
      DobDoc doc = source.doc();
      EXPECT_GT(XRGetCount(DobDocGetXRefTable(doc)), static_cast<int32_t>(kFar));
      int32_t pages = 0;
      ASSERT_EQ(DSGetPageCount(doc, &pages), 0u);
      EXPECT_EQ(pages, 1);
      const int32_t stored = StoredCount(doc);
      EXPECT_LE(stored, 1024);

      const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
      EXPECT_EQ(Resolve(doc, kFar, doc->objectHeap), font);
      // Numbers no section lists name nothing, and looking them up stores nothing.
      for (const uint32_t unlisted : {5u, 4000000u, kFar - 1}) {
        EXPECT_EQ(Resolve(doc, unlisted, doc->objectHeap), "null") << unlisted;
      }
      EXPECT_EQ(StoredCount(doc), stored);

      ASSERT_EQ(DobDocPurgeHeaps(doc, nullptr, 0, 0), 0u);
      EXPECT_EQ(XRPeekEntryAddress(DobDocGetXRefTable(doc), kFar)->loaded, nullptr);
      EXPECT_EQ(Resolve(doc, kFar, doc->objectHeap), font);  // read again from the file
      EXPECT_EQ(StoredCount(doc), stored);
      EXPECT_LE(MMGetBlockCount() - blocks, 64);
    }
    EXPECT_EQ(MMGetBlockCount(), blocks);
    EXPECT_EQ(reports.Text().find("Error"), std::string::npos) << reports.Text();
  }
}

}  // namespace sparse_numbers_test
