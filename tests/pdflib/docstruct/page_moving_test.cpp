// Page append: new page dictionaries with flattened boxes and rotation, contents copied per
// page, resources through the funnel, link annotations and the page link map in link mode.
#include "pdflib/docstruct/page_moving.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/document/funnel.h"
#include "core/error_numbers.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/item_watcher.h"

namespace page_moving_test {

using datest::Element;
using datest::Get;
using datest::Kids;
using datest::Length;
using datest::NewDoc;
using datest::OpenedDoc;
using datest::PageAt;
using datest::PagesRoot;
using datest::PdfText;
using datest::Show;

// The root supplies MediaBox, Rotate 90 and resources 6 for pages to inherit. Page 3 inherits
// everything. Page 4 carries a GoTo link to page 3 and a text note. Page 5 has its own CropBox,
// Rotate 450 and direct resources.
PdfText Source() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 595 842] "
                "/Rotate 90 /Resources 6 0 R >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [8 0 R 9 0 R] >>");
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents [7 0 R] /CropBox [10 10 500 800] "
                "/Rotate 450 /Resources << /Font << /F1 10 0 R >> >> >>");
  pdf.Object(6, "<< /Font << /F1 10 0 R >> >>");
  pdf.Object(7, "<< /Length 23 >>\nstream\nBT /F1 12 Tf (Hi) Tj ET\nendstream");
  pdf.Object(8, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 1] /P 4 0 R "
                "/A << /S /GoTo /D [3 0 R /Fit] >> >>");
  pdf.Object(9, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (note) >>");
  pdf.Object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return pdf;
}

// SetUp connects the funnel from source to destination and TearDown disconnects it, so every
// append in a test goes through one connection.
class PageAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(source_.openResult(), 0u);
    ASSERT_EQ(destination_.result(), 0u);
    ASSERT_EQ(DAPageLinkMapInit(map_.get()), 0u);
    ASSERT_EQ(DobDocConnectFunnel(src(), dst()), 0u);
  }
  void TearDown() override { DobDocDisconnectFunnel(src(), dst()); }

  // Calls DSAppendPages with no progress window and the fixture's map; by default no links are
  // copied and pages go at the end.
  ErrorNumber Append(int32_t first, int32_t count, uint32_t linkMode = kDSLinksNone,
                     int32_t position = kDSAppendAtEnd) {
    return DSAppendPages(dst(), position, src(), first, count, nullptr, 0, 0, 0, linkMode,
                         map_.get());
  }
  int32_t DestinationCount() {
    int32_t count = -1;
    DobGetInt(Get(dst(), PagesRoot(dst()), "Count"), &count, nullptr, dst());
    return count;
  }
  // Lists the dictionary's keys in stored order, joined by spaces, so a test checks both which
  // keys a new page got and their order.
  std::string Keys(const DobObject* dictionary) {
    DobObject* resolved = nullptr;
    DobResolve(dictionary, &resolved, nullptr, dst());
    int32_t count = 0;
    DobDictGetCountDirect(resolved, &count);
    std::string keys;
    for (int32_t i = 0; i < count; ++i) {
      SBAtom key = 0;
      DobObject* value = nullptr;
      DobDictGetEntryDirect(resolved, i, &key, &value);
      keys += std::string(keys.empty() ? "" : " ") + SBAtomText(DobDocGetStream(dst()), key);
    }
    return keys;
  }

  DobDoc src() const { return source_.doc(); }
  DobDoc dst() const { return destination_.doc(); }

  OpenedDoc source_{Source()};
  NewDoc destination_;
  datest::MapPtr map_{new DAPageLinkMap};
};

TEST_F(PageAppendTest, RunsGoAfterThePagesAlreadyThere) {
  ASSERT_EQ(Append(0, 3), 0u);
  EXPECT_EQ(Length(dst(), Kids(dst())), 3);
  EXPECT_EQ(DestinationCount(), 3);
  ASSERT_EQ(Append(1, 1), 0u);
  EXPECT_EQ(Length(dst(), Kids(dst())), 4);
  EXPECT_EQ(DestinationCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    // Each kid is a reference to a new page dictionary.
    EXPECT_EQ(DobGetRawType(PageAt(dst(), i)), static_cast<uint32_t>(DobRef)) << i;
  }
  EXPECT_EQ(map_->count, 0);  // link mode 0 records nothing
}

TEST_F(PageAppendTest, PagesCarryTheirInheritedAttributes) {
  ASSERT_EQ(Append(0, 3), 0u);
  const DobObject* first = PageAt(dst(), 0);
  // Source page 3 holds only Type, Parent and Contents; Rotate, MediaBox and Resources are
  // flattened in from the root. No CropBox exists anywhere, so the MediaBox value is used for it.
  EXPECT_EQ(Keys(first), "Type Parent Rotate MediaBox CropBox Contents Resources");
  EXPECT_EQ(Show(dst(), Get(dst(), first, "Type")), "/Page");
  EXPECT_EQ(Show(dst(), Get(dst(), first, "Parent"), 0), "2 0 R");
  EXPECT_EQ(Show(dst(), Get(dst(), first, "Rotate")), "90");
  EXPECT_EQ(Show(dst(), Get(dst(), first, "MediaBox")), "[0 0 595 842]");
  EXPECT_EQ(Show(dst(), Get(dst(), first, "CropBox")), "[0 0 595 842]");
  const DobObject* third = PageAt(dst(), 2);
  // Rotate 450 is copied as given and not reduced modulo 360.
  EXPECT_EQ(Show(dst(), Get(dst(), third, "Rotate")), "450");
  EXPECT_EQ(Show(dst(), Get(dst(), third, "CropBox")), "[10 10 500 800]");
  EXPECT_EQ(Show(dst(), Get(dst(), third, "Resources"), 3),
            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

TEST_F(PageAppendTest, ResourcesAreSharedContentsAreNot) {
  ASSERT_EQ(Append(0, 1), 0u);
  ASSERT_EQ(Append(2, 1), 0u);
  const DobObject* first = PageAt(dst(), 0);
  const DobObject* second = PageAt(dst(), 1);
  const DobObject* font1 = Get(dst(), Get(dst(), Get(dst(), first, "Resources"), "Font"), "F1");
  const DobObject* font2 = Get(dst(), Get(dst(), Get(dst(), second, "Resources"), "Font"), "F1");
  ASSERT_EQ(DobGetRawType(font1), static_cast<uint32_t>(DobRef));
  // Both pages reach font 10 through the funnel, and both end up with the same reference.
  EXPECT_EQ(DobEqual(font1, font2), 1);
  const DobObject* contents1 = Get(dst(), first, "Contents");
  const DobObject* contents2 = Element(dst(), Get(dst(), second, "Contents"), 0);
  ASSERT_EQ(DobGetRawType(contents1), static_cast<uint32_t>(DobRef));
  ASSERT_EQ(DobGetRawType(contents2), static_cast<uint32_t>(DobRef));
  // Both source pages use stream 7, yet each new page gets a different contents object.
  EXPECT_NE(contents1->value, contents2->value);
  EXPECT_EQ(DobGetType(contents2, nullptr, dst()), static_cast<uint32_t>(DobStream));
}

TEST_F(PageAppendTest, LinkModeCopiesLinksAndRecordsPages) {
  ASSERT_EQ(Append(1, 1, kDSLinksAndMap), 0u);
  const DobObject* page = PageAt(dst(), 0);
  EXPECT_EQ(Keys(page), "Type Parent Rotate MediaBox CropBox Contents Resources Annots");
  const DobObject* annots = Get(dst(), page, "Annots");
  EXPECT_EQ(DobGetRawType(annots), static_cast<uint32_t>(DobRef));
  ASSERT_EQ(Length(dst(), annots), 2);
  // In the copied link, /P is dropped and the GoTo becomes a GoToR whose file specification has no
  // file name yet.
  EXPECT_EQ(Show(dst(), Element(dst(), annots, 0)),
            "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 1] /A "
            "<< /S /GoToR /F << /Type /Filespec >> /D [3 0 R /Fit] >> >>");
  // The slot that held the text note shows as an empty dictionary.
  EXPECT_EQ(Show(dst(), Element(dst(), annots, 1), 1), "<< >>");
  ASSERT_EQ(map_->count, 1);
  EXPECT_EQ(map_->entries[0].sourcePage, 4u);
  // The entry maps source page object 4 to the new page's object number, with no file name
  // recorded yet.
  EXPECT_EQ(map_->entries[0].destinationPage, static_cast<uint32_t>(page->value));
  EXPECT_EQ(map_->entries[0].fileName, nullptr);
}

TEST_F(PageAppendTest, OtherLinkModes) {
  ASSERT_EQ(Append(1, 1, kDSLinksNone), 0u);
  EXPECT_EQ(Get(dst(), PageAt(dst(), 0), "Annots"), nullptr);
  // Mode 2 copies the annotations without recording anything in the map.
  ASSERT_EQ(Append(1, 1, 2), 0u);  // links without recording
  EXPECT_EQ(Length(dst(), Get(dst(), PageAt(dst(), 1), "Annots")), 2);
  EXPECT_EQ(map_->count, 0);
  // Map mode with a null map is refused.
  EXPECT_EQ(DSAppendPages(dst(), kDSAppendAtEnd, src(), 0, 1, nullptr, 0, 0, 0, kDSLinksAndMap,
                          nullptr),
            static_cast<ErrorNumber>(kErrNullParameter));
}

TEST_F(PageAppendTest, PagesBeyondTheSourceAreSkippedAndReported) {
  sbtest::ReportCapture capture;
  // The source has 3 pages, so indices 1 and 2 are appended and 3 and 4 are reported: 2 pages and
  // 2 map entries.
  EXPECT_EQ(Append(1, 4, kDSLinksAndMap), 0u);  // pages 1, 2, then 3 and 4 which do not exist
  EXPECT_EQ(DestinationCount(), 2);
  EXPECT_EQ(map_->count, 2);
  // -1 is reported and skipped, and index 0 is appended, so the total is 3. Two reports from the
  // first call plus one from this call make 3.
  EXPECT_EQ(Append(-1, 2), 0u);  // a negative index is out of range, never page 0 twice
  EXPECT_EQ(DestinationCount(), 3);
  const std::string log = capture.Text();
  int reports = 0;
  for (size_t at = log.find("(11006)"); at != std::string::npos; at = log.find("(11006)", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 3);
}

TEST_F(PageAppendTest, OnlyAppendingIsImplemented) {
  const int32_t objects = XRGetCount(DobDocGetXRefTable(dst()));
  for (int32_t position : {-1, 0, 1}) {
    EXPECT_EQ(Append(0, 1, kDSLinksNone, position), static_cast<ErrorNumber>(kErrNotImplemented));
  }
  // An unchanged cross-reference count shows that no object was made before the position was
  // refused.
  EXPECT_EQ(XRGetCount(DobDocGetXRefTable(dst())), objects);
  EXPECT_EQ(Length(dst(), Kids(dst())), 0);
  EXPECT_EQ(DestinationCount(), 0);
}

TEST_F(PageAppendTest, BadDocumentsAndFunnel) {
  sbtest::ReportCapture capture;
  EXPECT_EQ(DSAppendPages(nullptr, kDSAppendAtEnd, src(), 0, 1, nullptr, 0, 0, 0, 0, nullptr),
            static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DSAppendPages(dst(), kDSAppendAtEnd, nullptr, 0, 1, nullptr, 0, 0, 0, 0, nullptr),
            static_cast<ErrorNumber>(kErrDocNull));
  DobDocDisconnectFunnel(src(), dst());
  EXPECT_EQ(Append(0, 1), static_cast<ErrorNumber>(kErrFunnelNotConnected));
  // Reconnected so that TearDown's disconnect has a connection to remove.
  ASSERT_EQ(DobDocConnectFunnel(src(), dst()), 0u);
}

TEST(PageAppend, MalformedSources) {
  sbtest::ReportCapture capture;
  const struct {
    const char* pages;
    int32_t first;
    int32_t count;
    ErrorNumber result;
    int32_t appended;
  } cases[] = {
      // The second page has no resources, own or inherited: a page may have none.
      {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", 0, 3, 0, 3},
      {"<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>", 0, 2, kErrArrayExpected, 1},
      {"<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 >>", 0, 2, kErrNameExpected, 1},
      {"<< /Type /Pages /Kids [5 0 R 8 0 R] /Count 2 >>", 0, 2, kErrDictExpected, 1},
      {"<< /Type /Pages /Kids [5 0 R 9 0 R] /Count 2 >>", 1, 1, kErrPagesTree, 0},
      // /Annots naming a missing object holds no annotations.
      {"<< /Type /Pages /Kids [5 0 R 10 0 R] /Count 2 >>", 0, 2, 0, 2},
  };
  for (const auto& c : cases) {
    PdfText pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, c.pages);
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Resources << >> >>");
    pdf.Object(6, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots 12 >>");
    pdf.Object(7, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots [<< /Subtype 3 >>] >>");
    pdf.Object(8, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots [[1 2]] >>");
    pdf.Object(9, "<< /Type /Pages /Parent 2 0 R /Count 1 >>");  // no /Kids
    pdf.Object(10, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots 99 0 R >>");
    OpenedDoc source(pdf);
    ASSERT_EQ(source.openResult(), 0u);
    NewDoc destination;
    ASSERT_EQ(DobDocConnectFunnel(source.doc(), destination.doc()), 0u);
    EXPECT_EQ(DSAppendPages(destination.doc(), kDSAppendAtEnd, source.doc(), c.first, c.count,
                            nullptr, 0, 0, 0, 2, nullptr),
              c.result)
        << c.pages;
    EXPECT_EQ(Length(destination.doc(), Kids(destination.doc())), c.appended);
    // A failed append leaves /Count as it was.
    const DobObject* count = Get(destination.doc(), PagesRoot(destination.doc()), "Count");
    // After a failure, Kids still holds the pages appended before it, while /Count reads 0.
    EXPECT_EQ(Show(destination.doc(), count), c.result == 0 ? std::to_string(c.appended) : "0");
    DobDocDisconnectFunnel(source.doc(), destination.doc());
  }
}

TEST_F(PageAppendTest, ProgressTextsInOrder) {
  const testsupport::RecordedProgressWindow progress;
  UIWindow window = progress.window();
  ASSERT_NE(window, nullptr);
  const ErrorNumber result =
      DSAppendPages(dst(), kDSAppendAtEnd, src(), 0, 1, window, 1027, 1032, 0, 0, nullptr);
  ASSERT_EQ(result, 0u);
  // Each text is prefixed with the number it was reported under: the page text under the first
  // number passed, the step texts under the second, and the last step text is empty.
  const std::vector<std::string> expected = {
      "1032:getting pages heaps",     "1032:getting the streams",
      "1032:defining the atoms",      "1032:getting the pages root",
      "1032:getting the dest kids array", "1032:getting the dest count",
      "1032:calculating insert position", "1027:page 1 of 1",
      "1032:acquiring source page",   "1032:creating dest page",
      "1032:copying contents stream", "1032:adding contents to page",
      "1032:inserting page into array", "1032:releasing page",
      "1032:updating page count",     "1032:",
  };
  EXPECT_EQ(progress.texts(), expected);
}

}  // namespace page_moving_test
