// Heap purge: what a purge forgets, what it keeps, its progress texts and its failures.
#include "pdflib/document/purge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/item_watcher.h"

namespace purge_test {

using datest::OpenedDoc;
using datest::PdfText;
using datest::Ref;
using datest::Show;

// Catalog 1 with pages 2 (three pages 3-5 sharing font 6), outline root 10 with one item 11,
// and filler objects up to size entries.
PdfText SourceText(int size = 20) {
  // Pages 3, 4 and 5 are written with rotations 0, 90 and 180, so the cursor test can tell which
  // page it got.
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 "
                 "/MediaBox [0 0 612 792] >>");
  for (int page = 3; page <= 5; ++page) {
    text.Object(page, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> "
                      "/Rotate " + std::to_string(90 * (page - 3)) + " >>");
  }
  text.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  text.Object(10, "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>");
  text.Object(11, "<< /Title (One) /Parent 10 0 R /Dest [3 0 R /Fit] >>");
  // Filler objects 12 up to size - 1 set the table's entry count; with size 250 the table holds
  // 250 entries, as the progress test checks.
  for (int n = 12; n < size; ++n) text.Object(n, "[" + std::to_string(n) + "]");
  return text;
}

// The table entry for number, whose loaded field is non-null while the object is parsed into a
// heap.
XREntry* Entry(DobDoc doc, uint32_t number) {
  return XRGetEntryAddress(DobDocGetXRefTable(doc), number);
}

// Loads object number into the heap and gives its text (references inside are not followed,
// so nothing else is loaded).
std::string Load(DobDoc doc, uint32_t number, MMHeap heap) {
  const DobObject reference = Ref(number);
  DobObject* value = nullptr;
  EXPECT_EQ(DobResolve(&reference, &value, heap, doc), 0u);
  return Show(doc, value, 1);
}

TEST(HeapPurge, BadHandleIsReportedBeforeAnythingIsTouched) {
  sbtest::ReportCapture capture;
  // Each purge entry point is called with a null document and must return kErrDocNull, which the
  // capture must also show as reported.
  EXPECT_EQ(DobDocPurgeHeaps(nullptr, nullptr, 0, 0), kErrDocNull);
  EXPECT_EQ(DobDocPurgePagesHeap(nullptr), kErrDocNull);
  EXPECT_EQ(DobDocPurgeObjectHeap(nullptr), kErrDocNull);
  EXPECT_TRUE(capture.Reported(kErrDocNull));
}

TEST(HeapPurge, PurgedObjectsAreParsedAgainAndOthersStayLoaded) {
  OpenedDoc source(SourceText());
  ASSERT_EQ(source.openResult(), 0u);
  DobDoc doc = source.doc();
  const std::string page = Load(doc, 3, source.pagesHeap());
  const std::string font = Load(doc, 6, doc->objectHeap);
  ASSERT_NE(Entry(doc, 3)->loaded, nullptr);
  ASSERT_NE(Entry(doc, 6)->loaded, nullptr);
  ASSERT_NE(Entry(doc, 10)->loaded, nullptr);  // the outline root, loaded by the open

  // A purge with no window and zero item ids, so no progress is shown.
  ASSERT_EQ(DobDocPurgeHeaps(doc, nullptr, 0, 0), 0u);
  EXPECT_EQ(Entry(doc, 3)->loaded, nullptr);
  EXPECT_EQ(Entry(doc, 6)->loaded, nullptr);
  // The outline root that the open loaded outlives the purge, with its text unchanged, while page
  // 3 and font 6 lose their loaded values.
  EXPECT_NE(Entry(doc, 10)->loaded, nullptr);
  EXPECT_EQ(Show(doc, Entry(doc, 10)->loaded, 1), "<< /Type /Outlines /First 11 0 R /Last 11 0 R "
                                               "/Count 1 >>");
  // Read again from the file, equal to what was there before.
  EXPECT_EQ(Load(doc, 3, source.pagesHeap()), page);
  EXPECT_EQ(Load(doc, 6, doc->objectHeap), font);
}

TEST(HeapPurge, EachSingleHeapPurgeForgetsOnlyItsOwnObjects) {
  // Each single-heap purge paired with which loaded object it must forget: page 3 went into the
  // pages heap and font 6 into the object heap.
  struct Case {
    const char* name;
    ErrorNumber (*purge)(DobDoc);
    bool pageForgotten;
    bool fontForgotten;
  };
  const Case cases[] = {
      {"pages", DobDocPurgePagesHeap, true, false},
      {"objects", DobDocPurgeObjectHeap, false, true},
  };
  for (const Case& c : cases) {
    // Each case opens its own document, so one case's purge cannot change what the next one sees.
    OpenedDoc source(SourceText());
    ASSERT_EQ(source.openResult(), 0u);
    DobDoc doc = source.doc();
    Load(doc, 3, source.pagesHeap());
    Load(doc, 6, doc->objectHeap);
    ASSERT_EQ(c.purge(doc), 0u) << c.name;
    EXPECT_EQ(Entry(doc, 3)->loaded == nullptr, c.pageForgotten) << c.name;
    EXPECT_EQ(Entry(doc, 6)->loaded == nullptr, c.fontForgotten) << c.name;
  }
}

TEST(HeapPurge, PagesReadInOrderAcrossPurgesWithTheCursorOn) {
  dstest::PageCursorScope cursor(1);
  OpenedDoc source(SourceText());
  ASSERT_EQ(source.openResult(), 0u);
  DobDoc doc = source.doc();
  for (int32_t i = 0; i < 3; ++i) {
    dsPage page = nullptr;
    ASSERT_EQ(DSAcquirePage(doc, i, &page), 0u);
    int32_t rotation = -1;
    EXPECT_EQ(DSGetPageRotation(page, &rotation), 0u);
    // Page i is object 3 + i, written with rotation 90 * i: i = 2 gives object 5 with 180.
    EXPECT_EQ(rotation, 90 * i);
    DobObject* entry = nullptr;
    DSGetPageDict(page, &entry);
    // value holds the page dictionary's object number, proving the lookup after a purge still
    // finds the right page.
    EXPECT_EQ(entry->value, static_cast<uintptr_t>(3 + i));
    DSReleasePage(page);
    // The cursor pointed into the heap just destroyed: the next lookup must not use it.
    ASSERT_EQ(DobDocPurgeHeaps(doc, nullptr, 0, 0), 0u);
  }
}

TEST(HeapPurge, SourceWithoutPagesFailsWith502) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog >>");
  text.Object(2, "(" + std::string(2000, 'x') + ")");  // the file is long enough to be searched
  OpenedDoc source(text);
  ASSERT_EQ(source.openResult(), 0u);
  sbtest::ReportCapture capture;
  // The catalog has no /Pages, and the purge must fail with kErrNoMemHeap and report it.
  EXPECT_EQ(DobDocPurgeHeaps(source.doc(), nullptr, 0, 0), kErrNoMemHeap);
  EXPECT_TRUE(capture.Reported(kErrNoMemHeap));
}

TEST(HeapPurge, ProgressShowsTheShareOfTheTableEveryHundredEntries) {
  OpenedDoc source(SourceText(250));
  ASSERT_EQ(source.openResult(), 0u);
  ASSERT_EQ(XRGetCount(DobDocGetXRefTable(source.doc())), 250);
  const testsupport::RecordedProgressWindow progress;
  UIWindow window = progress.window();
  ASSERT_NE(window, nullptr);
  // Progress goes to the window: texts under item 1032 name the pages-heap steps, and texts under
  // 1027 show the share of the table reached.
  const ErrorNumber result = DobDocPurgeHeaps(source.doc(), window, 1027, 1032);
  ASSERT_EQ(result, 0u);
  // With 250 entries, progress is shown at entries 0, 100 and 200: 0/250 is 0%, 100/250 is 40% and
  // 200/250 is 80%; both items are then cleared.
  const std::vector<std::string> expected = {
      "1032:Killing pages heap", "1032:Instantiating pages heap",
      "1027:0%", "1027:40%", "1027:80%", "1027:", "1032:",
  };
  // The whole sequence is compared, so the order of the texts matters as well as their content.
  EXPECT_EQ(progress.texts(), expected);
}

}  // namespace purge_test
