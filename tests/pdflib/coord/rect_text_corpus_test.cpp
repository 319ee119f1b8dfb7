// Coordinate files applied to real pages: a file is read, the text of its rectangles gathered
// page by page through the content interpreter, and the rules evaluated with a fixed clock.
#include <cstdlib>
#include <ctime>
#include <string>

#include "pdflib/coord/rect_text.h"
#include "pdflib/coord/rule_eval.h"
#include "platform/sys/clock.h"
#include "tests/pdflib/coord/coord_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"

namespace rect_text_corpus_test {

using coordtest::Text;

// Sets TZ to UTC and installs a clock that returns the given second for as long as the object
// lives, so the date in the name comes out the same on any machine. The destructor puts the
// earlier TZ back, or removes TZ when there was none, and clears the clock. Copying is deleted so
// that this restore runs only once.
class UtcClock {
 public:
  explicit UtcClock(time_t now) {
    const char* tz = std::getenv("TZ");
    // The value is copied into previous_ before setenv runs, because setenv may invalidate the
    // pointer that getenv returned.
    hadTz_ = tz != nullptr;
    if (hadTz_) previous_ = tz;
    setenv("TZ", "UTC", 1);
    // tzset makes the C library read TZ again; without it, local-time conversions could keep using
    // the old zone.
    tzset();
    PlatformSetClock([now] { return now; });
  }
  ~UtcClock() {
    PlatformSetClock({});
    if (hadTz_) {
      setenv("TZ", previous_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  UtcClock(const UtcClock&) = delete;
  UtcClock& operator=(const UtcClock&) = delete;

 private:
  bool hadTz_ = false;
  std::string previous_;
};

struct CorpusDocument {
  explicit CorpusDocument(const std::string& name)
      : opened(testsupport::ReadFile(testsupport::CorpusPath(name))) {}
  doctest::OpenedFile opened;
};

// The coordinate text has eight lines, and the first, starting with %, is a comment, so seven
// records come back in file order: records[5] is the extractTextLineAfterString line.
TEST(CoordinateCorpus, PageNumbersNameEveryFragmentOfAFourPageDocument) {
  const auto read = coordtest::ReadCoordinates(
      "% the page number at the foot of every page\r\n"
      "providefilename 280 125 320 110\r\n"
      "addtofilename \"_\"\r\n"
      "AddSplitDateToFilename 0 0 0 0 \"yyyymmdd\"\r\n"
      "splitontextchange 280 125 320 110\r\n"
      "includeiftextispresent 0 0 0 0 \"Kjift\"\r\n"
      "extractTextLineAfterString 0 0 0 0 \"If you read\"\r\n"
      "fillInfoDictEntry 280 125 320 110 \"Page\"\r\n");
  ASSERT_EQ(read.error, 0u);
  ASSERT_EQ(read.count, 7);
  // records is a copy that stays alive across the page loop, so what one page leaves in the
  // records, such as the text remembered for splitontextchange, is what the next page is compared
  // with.
  auto records = read.records;
  CorpusDocument document("pdflatex-4-pages-classic.pdf");
  ASSERT_EQ(document.opened.result(), 0u);
  UtcClock clock(1709802304);  // 2024-03-07 09:05:04 UTC

  for (int32_t page = 0; page < 4; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    // Gathering writes foundText and found into these same records before they are evaluated for
    // this page.
    ASSERT_EQ(CPGatherCoordinateRectText(document.opened.doc(), page, records.data(), read.count),
              0u);
    uint32_t include = 0, exclude = 0, change = 0, containment = 0;
    char16_t name[kCPNameUnits] = {};
    CPInfoSlot info[kCPInfoSlots];
    int32_t infoCount = 0;
    ASSERT_EQ(CPEvaluateCoordinateRects(records.data(), read.count, &include, &exclude, &change,
                                        &containment, name, info, &infoCount),
              0u);
    const std::u16string number = coordtest::W(std::to_string(page + 1));
    // The name is the page number from the box, the literal "_", then the fixed clock's date in
    // yyyymmdd; page index 2, for example, gives "3_20240307".
    EXPECT_EQ(std::u16string(name), number + u"_20240307");
    EXPECT_EQ(change, 1u);  // the page number differs from the page before's
    EXPECT_EQ(include, 1u);
    EXPECT_EQ(exclude, 0u);
    ASSERT_EQ(infoCount, 2);
    EXPECT_EQ(std::u16string(info[0]), u"Page");
    // The value is the box text followed by three blanks, as the info-entry tests also expect.
    EXPECT_EQ(std::u16string(info[1]), number + u"   ");
    // Pages 2 and 3 set the words of that sentence without blanks between them.
    EXPECT_EQ(records[5].found, page == 0 || page == 3 ? 1 : 0);
    if (page == 0) {
      EXPECT_EQ(Text(records[5].foundText), u" this text, you will get no information. Really?");
    }
    if (page == 3) {
      EXPECT_EQ(Text(records[5].foundText), u" this text, you will get");
    }
  }
}

// rect takes left, top, right, bottom in points, with top above bottom; the rectangles here span x
// 300..560 or 60..560 and y 570..590 or 583..590.
TEST(CoordinateCorpus, RectanglesFollowTheColumnsOfATwoColumnPage) {
  CorpusDocument document("pdflatex-multicolumn-classic.pdf");
  ASSERT_EQ(document.opened.result(), 0u);
  auto records = coordtest::MakeRecords(3);
  const auto rect = [](CPCoordinateRect* record, int32_t code, double l, double t, double r,
                       double b) {
    record->code = code;
    record->left = coordtest::Fx(l);
    record->top = coordtest::Fx(t);
    record->right = coordtest::Fx(r);
    record->bottom = coordtest::Fx(b);
  };
  rect(&records[0], 540, 300, 590, 560, 570);  // right column, two lines
  rect(&records[1], 540, 60, 590, 560, 583);   // one line across both columns
  rect(&records[2], 542, 300, 590, 560, 570);
  coordtest::SetText(records[2].parameter, u"Sed ");
  ASSERT_EQ(CPGatherCoordinateRectText(document.opened.doc(), 0, records.data(), 3), 0u);
  // Lines are joined with nothing between them, hence "elit.Proin".
  EXPECT_EQ(Text(records[0].foundText),
            u"pellentesque ante. Phasellus adipiscing semper elit."
            u"Proin fermentum massa ac quam. Sed diam turpis,");
  EXPECT_EQ(Text(records[1].foundText),
            u"Abstractpellentesque ante. Phasellus adipiscing semper elit.");
  // The second line holds "Sed ", so only what follows it on that line is kept, and found is 1.
  EXPECT_EQ(Text(records[2].foundText), u"diam turpis,");
  EXPECT_EQ(records[2].found, 1);
}

// The document has pages 0 to 3, so page 4 makes gathering fail. The block count must match before
// and after, so every block made during the failed call is freed. gSilentMode is held at 1 only
// around that call and is then set back.
TEST(CoordinateCorpus, PageOutOfRangeIsReportedAndNothingLeaks) {
  CorpusDocument document("pdflatex-4-pages-classic.pdf");
  ASSERT_EQ(document.opened.result(), 0u);
  auto records = coordtest::MakeRecords(1);
  records[0].code = 540;
  const int32_t blocksBefore = MMGetBlockCount();
  const auto quiet = gSilentMode.exchange(1);
  EXPECT_NE(CPGatherCoordinateRectText(document.opened.doc(), 4, records.data(), 1), 0u);
  gSilentMode.store(quiet);
  EXPECT_EQ(MMGetBlockCount(), blocksBefore);
}

}  // namespace rect_text_corpus_test
