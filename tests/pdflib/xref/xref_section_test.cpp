#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "pdflib/xref/xref.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_headless.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace xref_section_test {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;

std::string Entry(long offset, int generation, char kind) {
  char text[32];
  std::snprintf(text, sizeof text, "%010ld %05d %c\r\n", offset, generation, kind);
  return text;
}

const std::string kTrailer = "trailer\n<< /Size 3 >>\n";

class XRefSection : public ::testing::Test {
 protected:
  void TearDown() override {
    if (table_ != nullptr) XRDestroyTable(table_);
  }
  // Reads text as a section into a fresh table of count entries.
  ErrorNumber Read(BytesStream& input, int32_t count,
                   const std::atomic<int32_t>* cancel = nullptr) {
    if (table_ == nullptr && XRCreateTable(&table_, count) != 0) return 9999;
    return OPReadXRefSection(table_, input.stream(), nullptr, 0, cancel);
  }
  int32_t Offset(uint32_t number) {
    XREntry entry{};
    XRGetEntry(table_, number, &entry);
    return entry.fileOffset;
  }
  XRTable table_ = nullptr;
};

TEST_F(XRefSection, EntriesAreReadIntoTheTable) {
  BytesStream input("xref\n0 3\n" + Entry(0, 65535, 'f') + Entry(15, 0, 'n') +
                    Entry(79, 2, 'n') + kTrailer);
  ASSERT_EQ(Read(input, 3), 0u);
  EXPECT_EQ(Offset(0), 0);
  EXPECT_EQ(Offset(1), 15);
  EXPECT_EQ(Offset(2), 79);
}

TEST_F(XRefSection, HeaderLayouts) {
  const std::string entries = Entry(10, 0, 'n') + Entry(20, 0, 'n');
  const std::string sections[] = {
      "xref\n5 2\n" + entries,
      "xref\r\n5 2\r\n" + entries,
      "xref\n5\n2\n" + entries,  // first number and count on two lines
      "  \n xref\n  5   2  \n" + entries,
      "xref\n0 0\n5 2\n" + entries,  // an empty subsection first
  };
  for (const auto& section : sections) {
    XRTable table = nullptr;
    ASSERT_EQ(XRCreateTable(&table, 8), 0u);
    BytesStream input(section + kTrailer);
    EXPECT_EQ(OPReadXRefSection(table, input.stream(), nullptr, 0, nullptr), 0u) << section;
    XREntry entry{};
    XRGetEntry(table, 5, &entry);
    EXPECT_EQ(entry.fileOffset, 10) << section;
    XRGetEntry(table, 6, &entry);
    EXPECT_EQ(entry.fileOffset, 20) << section;
    XRGetEntry(table, 4, &entry);
    EXPECT_EQ(entry.fileOffset, -1) << section;
    XRDestroyTable(table);
  }
}

TEST_F(XRefSection, SeveralSubsections) {
  BytesStream input("xref\n0 1\n" + Entry(0, 65535, 'f') + "3 2\n" + Entry(300, 0, 'n') +
                    Entry(400, 0, 'n') + "7 1\n" + Entry(700, 0, 'n') + kTrailer);
  ASSERT_EQ(Read(input, 8), 0u);
  const int32_t expected[] = {0, -1, -1, 300, 400, -1, -1, 700};
  for (uint32_t n = 0; n < 8; ++n) {
    EXPECT_EQ(Offset(n), expected[n]) << n;
  }
}

TEST_F(XRefSection, TheNewestSectionWins) {
  // Read newest first, as the document open does.
  BytesStream newest("xref\n4 2\n" + Entry(900, 0, 'n') + Entry(0, 1, 'f') + kTrailer);
  BytesStream older("xref\n3 3\n" + Entry(300, 0, 'n') + Entry(400, 0, 'n') +
                    Entry(500, 0, 'n') + kTrailer);
  ASSERT_EQ(Read(newest, 6), 0u);
  ASSERT_EQ(Read(older, 6), 0u);
  EXPECT_EQ(Offset(3), 300);
  EXPECT_EQ(Offset(4), 900);
  EXPECT_EQ(Offset(5), 0);  // freed by the newer section: stays free
}

TEST_F(XRefSection, AnUnknownKindLeavesTheEntryUnset) {
  BytesStream input("xref\n0 2\n" + Entry(15, 0, 'x') + Entry(25, 0, 'n') + kTrailer);
  ASSERT_EQ(Read(input, 2), 0u);
  EXPECT_EQ(Offset(0), -1);
  EXPECT_EQ(Offset(1), 25);
}

// Writers often leave /Size below the numbers they list: such entries are read, the table
// growing by entries that no section has named yet, so that an older section still fills the
// numbers between while the newer one keeps those it named.
TEST_F(XRefSection, EntriesBeyondTheTableGrowItAndOlderSectionsFillOnlyWhatIsUnnamed) {
  BytesStream newer("xref\n0 4\n" + Entry(0, 65535, 'f') + Entry(15, 0, 'n') +
                    Entry(25, 0, 'n') + Entry(35, 0, 'n') + "9 2\n" + Entry(90, 0, 'n') +
                    Entry(0, 1, 'f') + kTrailer);
  ASSERT_EQ(Read(newer, 2), 0u);
  EXPECT_EQ(XRGetCount(table_), 11);
  const int32_t afterNewer[] = {0, 15, 25, 35, -1, -1, -1, -1, -1, 90, 0};
  for (uint32_t n = 0; n < 11; ++n) EXPECT_EQ(Offset(n), afterNewer[n]) << n;

  BytesStream older("xref\n2 4\n" + Entry(200, 0, 'n') + Entry(300, 0, 'n') +
                    Entry(400, 0, 'n') + Entry(500, 0, 'n') + "9 4\n" + Entry(900, 0, 'n') +
                    Entry(1000, 0, 'n') + Entry(1100, 0, 'n') + Entry(1200, 0, 'n') + kTrailer);
  ASSERT_EQ(OPReadXRefSection(table_, older.stream(), nullptr, 0, nullptr), 0u);
  EXPECT_EQ(XRGetCount(table_), 13);
  const int32_t afterOlder[] = {0, 15, 25, 35, 400, 500, -1, -1, -1, 90, 0, 1100, 1200};
  for (uint32_t n = 0; n < 13; ++n) EXPECT_EQ(Offset(n), afterOlder[n]) << n;
  // Other readers of the table still see numbers beyond it as free, and it does not grow.
  EXPECT_EQ(Offset(5000), 0);
  EXPECT_EQ(XRGetCount(table_), 13);
}

TEST_F(XRefSection, BatchesOf50AndLongSubsections) {
  std::string text = "xref\n0 1234\n";
  for (long n = 0; n < 1234; ++n) text += Entry(n * 10 + 1, 0, 'n');
  BytesStream input(text + kTrailer);
  ASSERT_EQ(Read(input, 1234), 0u);
  for (uint32_t n : {0u, 49u, 50u, 51u, 999u, 1233u}) {
    EXPECT_EQ(Offset(n), int32_t(n) * 10 + 1);
  }
}

TEST_F(XRefSection, BothReadersStopJustAfterTheWordTrailer) {
  const std::string body = "xref\n0 1\n" + Entry(0, 65535, 'f');
  const std::string trailers[] = {
      "trailer\n<< /Size 1 >>",
      "trailer<< /Size 1 >>",
      "trailer << /Size 1 >>",
      "trailer\r\n<< /Size 1 >>",
      "trailer\n\n<< /Size 1 >>",
  };
  for (const auto& trailer : trailers) {
    for (const bool skip : {true, false}) {
      XRTable table = nullptr;
      ASSERT_EQ(XRCreateTable(&table, 1), 0u);
      BytesStream input(body + trailer);
      const ErrorNumber result = skip ? OPSkipXRefSection(input.stream())
                                      : OPReadXRefSection(table, input.stream(), nullptr, 0,
                                                          nullptr);
      XRDestroyTable(table);
      ASSERT_EQ(result, 0u) << trailer;
      const int64_t afterWord = static_cast<int64_t>(body.size() + 7);
      if (trailer.find("<<") == 7) {
        EXPECT_EQ(input.Position(), afterWord) << trailer;  // just before the "<<"
      }
      DobObject value = DobNullValue();
      ASSERT_EQ(input.Parse(&value), 0u) << trailer;
      EXPECT_EQ(Describe(&value, input.stream()), "<</Size 1>>") << trailer;
    }
  }
}

TEST_F(XRefSection, SkippingPassesOverEntriesWithoutReadingThem) {
  // The entries are not even looked at: only the count matters.
  BytesStream input("xref\n0 2\n" + std::string(40, '?') + "7 1\n" + Entry(1, 0, 'n') +
                    "trailer\n<< /Size 8 >>");
  ASSERT_EQ(OPSkipXRefSection(input.stream()), 0u);
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "<</Size 8>>");
}

TEST_F(XRefSection, MalformedSectionsGive701Reported) {
  const std::string good = Entry(15, 0, 'n');
  const std::string sections[] = {
      "xre\n0 1\n" + good + kTrailer,
      "startxref\n0 1\n" + good + kTrailer,
      "xref\nzero one\n" + good + kTrailer,
      "xref\n0\n" + good + kTrailer,            // the entry line is taken for the count
      "xref\n0 1\n" + std::string("abcdefghij klmno n\r\n") + kTrailer,
      "xref\n0 1\n" + std::string("0000000015 00000   \r\n") + kTrailer,
      "xref\n0 2\n" + good + "0000000",           // a short batch at the end of the file
      "xref\n0 1\n" + good,                       // no trailer line
      "xref\n-1 1\n" + good + kTrailer,
      "xref\n0 -1\n" + good + kTrailer,
      "xref\n0 99999999\n" + good + kTrailer,
      "xref\n8388600 100\n" + good + kTrailer,
      "xref\n99999999999999999999 1\n" + good + kTrailer,
      "xref\n0 1\n" + good + "0 1\n" + good + "garbage\n",
      // Entries of differing widths, read line by line, still have to be entries.
      "xref\n0 3\n" + good + "0000000015 00000 n  \r\n" + "not an entry\r\n" + kTrailer,
      "xref\n0 3\n" + good + "0000000015 00000 n  \r\n" + kTrailer,  // fewer than said
      "xref\n0 3\n" + good + "\r\n\r\n",                               // the file ends
  };
  for (const auto& section : sections) {
    for (const bool skip : {false, true}) {
      ReportCapture reports;
      XRTable table = nullptr;
      ASSERT_EQ(XRCreateTable(&table, 2), 0u);
      BytesStream input(section);
      const ErrorNumber result = skip ? OPSkipXRefSection(input.stream())
                                      : OPReadXRefSection(table, input.stream(), nullptr, 0,
                                                          nullptr);
      XRDestroyTable(table);
      if (skip && result == 0) continue;  // skipping does not look at the entries
      EXPECT_EQ(result, kErrXRef) << (skip ? "skip: " : "read: ") << section;
      EXPECT_TRUE(reports.Reported(kErrXRef)) << section;
    }
  }
}

TEST_F(XRefSection, EntriesReadBeforeAFailureStay) {
  ReportCapture reports;
  BytesStream input("xref\n0 3\n" + Entry(15, 0, 'n') + Entry(25, 0, 'n') +
                    "not an entry here!\r\n" + kTrailer);
  EXPECT_EQ(Read(input, 3), kErrXRef);
  EXPECT_EQ(Offset(0), 15);
  EXPECT_EQ(Offset(1), 25);
  EXPECT_EQ(Offset(2), -1);
}

TEST_F(XRefSection, TheEndOfTheFileBeforeABatchIsTheReadError) {
  BytesStream input("xref\n0 2\n");
  EXPECT_EQ(Read(input, 2), kErrEofBeforeData);
}

TEST_F(XRefSection, ASetCancelFlagStopsBeforeTheFirstEntry) {
  ReportCapture reports;
  std::atomic<int32_t> cancel{1};
  BytesStream input("xref\n0 2\n" + Entry(15, 0, 'n') + Entry(25, 0, 'n') + kTrailer);
  EXPECT_EQ(Read(input, 2, &cancel), kErrUserCancel);
  EXPECT_EQ(Offset(0), -1);
  EXPECT_TRUE(reports.NothingReported());
}

TEST_F(XRefSection, ProgressGoesToTheDialogItem) {
  constexpr int32_t kTemplate = 9136;
  constexpr int32_t kItem = 1001;
  UIDialogTemplate progress;
  progress.id = kTemplate;
  progress.caption = "Progress";
  progress.items.push_back({kItem, UIItemKind::kStatic, "", 0, 0, 100, 10, true});
  UIRegisterDialogTemplate(nullptr, progress);

  std::string text = "xref\n0 700\n";
  for (long n = 0; n < 700; ++n) text += Entry(n + 1, 0, 'n');
  BytesStream input(text + kTrailer);
  ASSERT_EQ(XRCreateTable(&table_, 700), 0u);
  ErrorNumber result = 9999;
  std::string shown;
  UIHeadlessScript script;
  script.dialog = [&](UIWindow window, UIModule, int32_t) {
    result = OPReadXRefSection(table_, input.stream(), window, kItem, nullptr);
    shown = UIItemText(window, kItem);
    UIEndDialog(window, 1);
  };
  UIScopedHeadlessScript scoped(script);
  UIDialogBoxParam(nullptr, kTemplate, nullptr,
                   [](UIWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }, 0);
  UIUnregisterDialogTemplate(nullptr, kTemplate);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(shown, "85%");  // the last update came at entry 600 of 700
}

}  // namespace xref_section_test

namespace xref_section_test {

// Reads section into a table of as many entries as expected lists and checks every offset;
// skips it and checks that the trailer follows. Nothing may be reported.
void ExpectReadAndSkipped(const std::string& section, const std::vector<int32_t>& expected,
                          const std::string& trailerText) {
  ReportCapture reports;
  XRTable table = nullptr;
  ASSERT_EQ(XRCreateTable(&table, static_cast<int32_t>(expected.size())), 0u);
  BytesStream read(section);
  EXPECT_EQ(OPReadXRefSection(table, read.stream(), nullptr, 0, nullptr), 0u);
  for (uint32_t n = 0; n < expected.size(); ++n) {
    XREntry got{};
    XRGetEntry(table, n, &got);
    EXPECT_EQ(got.fileOffset, expected[n]) << n;
  }
  XRDestroyTable(table);
  BytesStream skip(section);
  EXPECT_EQ(OPSkipXRefSection(skip.stream()), 0u);
  DobObject trailer = DobNullValue();
  EXPECT_EQ(OPParseObject(skip.stream(), skip.heap(), &trailer, nullptr), 0u);
  EXPECT_EQ(Describe(&trailer, skip.stream()), trailerText);
  EXPECT_TRUE(reports.NothingReported()) << reports.Text();
}

// Entries as other writers end them: the length of each subsection's entries is taken from its
// first one, for reading and for skipping alike; the standard 20 bytes read as before.
TEST(XRefEntryLengths, EachSubsectionKeepsTheLengthOfItsFirstEntry) {
  const struct {
    const char* name;
    const char* ending;  // after "offset generation kind"
  } cases[] = {
      {"CR LF (20 bytes)", "\r\n"},
      {"blank LF (20 bytes)", " \n"},
      {"LF alone (19 bytes)", "\n"},
      {"CR alone (19 bytes)", "\r"},
      {"padded with blanks (22 bytes)", "   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = [&](long offset, char kind) {
      char text[32];
      std::snprintf(text, sizeof text, "%010ld 00000 %c", offset, kind);
      return std::string(text) + c.ending;
    };
    // Two subsections, the second written in the standard form, and a trailer right after.
    const std::string section = "xref\n0 3\n" + entry(0, 'f') + entry(15, 'n') + entry(79, 'n') +
                                "7 1\n" + Entry(300, 0, 'n') + "trailer\n<< /Size 8 >>\n";
    ExpectReadAndSkipped(section, {0, 15, 79, -1, -1, -1, -1, 300}, "<</Size 8>>");
  }
}

TEST(XRefEntryLengths, AnEntryOfNoKnownShapeFailsAsBefore) {
  ReportCapture reports;
  XRTable table = nullptr;
  ASSERT_EQ(XRCreateTable(&table, 2), 0u);
  BytesStream input("xref\n0 2\n0000000000 65535 x\r\n0000000015 00000 n\r\ntrailer\n");
  EXPECT_EQ(OPReadXRefSection(table, input.stream(), nullptr, 0, nullptr), 0u);
  XREntry got{};
  XRGetEntry(table, 0, &got);
  EXPECT_EQ(got.fileOffset, -1);  // an unknown kind leaves the entry unset
  XRGetEntry(table, 1, &got);
  EXPECT_EQ(got.fileOffset, 15);
  XRDestroyTable(table);
  XRTable short_ = nullptr;
  ASSERT_EQ(XRCreateTable(&short_, 2), 0u);
  BytesStream cut("xref\n0 2\n0000000000 65535 f\n000000001");
  EXPECT_EQ(OPReadXRefSection(short_, cut.stream(), nullptr, 0, nullptr), kErrXRef);
  EXPECT_TRUE(reports.Reported(kErrXRef));
  XRDestroyTable(short_);
}

}  // namespace xref_section_test

namespace xref_section_test {

// Entries of differing widths within one subsection: where the first entry's length does not
// fit, the rest is read line by line, for reading and for skipping alike.
TEST(XRefEntryLengths, EntriesOfDifferingWidthsAreReadLineByLine) {
  const std::string e0 = "0000000000 65535 f\r\n";
  const std::string e1 = "0000000015 00000 n\r\n";
  const std::string e2 = "0000000079 00000 n\r\n";
  const std::string e3 = "0000000120 00000 n\r\n";
  const struct {
    const char* name;
    std::string entries;  // objects 0 to 3, free, 15, 79, 120
  } cases[] = {
      {"one entry padded with blanks", e0 + "0000000015 00000 n      \r\n" + e2 + e3},
      {"a comment after an entry", e0 + e1 + "0000000079 00000 n % a font\r\n" + e3},
      {"blank lines between entries", e0 + e1 + "\r\n\n  \r\n" + e2 + e3},
      {"a comment after the first entry", "0000000000 65535 f % head\r\n" + e1 + e2 + e3},
      {"a comment line", e0 + e1 + "% written by hand\r\n" + e2 + e3},
      {"LF alone after CR LF", e0 + e1 + "0000000079 00000 n\n" + e3},
      {"an offset of eleven digits", e0 + e1 + "00000000079 00000 n\r\n" + e3},
      {"irregular last entry", e0 + e1 + e2 + "0000000120 0 n\r\n"},
      // Other text after an entry is passed over with the rest of its line, also after the
      // first entry, whose 20 bytes then hold no line end.
      {"text after an entry", e0 + "0000000015 00000 n kept for later\r\n" + e2 + e3},
      {"text after the first entry", "0000000000 65535 f kept for later\r\n" + e1 + e2 + e3},
      {"a long text after the first entry",
       "0000000000 65535 f " + std::string(70, 'x') + "\n" + e1 + e2 + e3},
      {"text after the first entry, CR alone",
       "0000000000 65535 f kept\r0000000015 00000 n\r0000000079 00000 n\r" + e3},
      {"text after the first entry, beginning with digits",
       "0000000000 65535 f 2023-01-01\r\n" + e1 + e2 + e3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A second subsection in the standard form and the trailer follow.
    const std::string section = "xref\n0 4\n" + c.entries + "7 1\n" +
                                Entry(300, 0, 'n') + "trailer\n<< /Size 8 >>\n";
    ExpectReadAndSkipped(section, {0, 15, 79, 120, -1, -1, -1, 300}, "<</Size 8>>");
  }
}

// A subsection of one entry with text after it on its line, and entries laid end to end
// without line ends (20-byte pieces, as the reader always took them) before a trailer or a
// subsection header.
TEST(XRefEntryLengths, TextAfterASingleEntryAndEntriesWithoutLineEnds) {
  const struct {
    const char* name;
    std::string section;
  } cases[] = {
      {"one entry and text", "xref\n0 1\n0000000000 65535 f kept for later\r\n"
                             "3 2\n" + Entry(15, 0, 'n') + Entry(79, 0, 'n')},
      {"pieces then a header", "xref\n0 1\n0000000000 65535 f  3 2\n"
                               "0000000015 00000 n  0000000079 00000 n  "},
      {"pieces then the trailer", "xref\n0 1\n0000000000 65535 f  3 2\n"
                                  "0000000015 00000 n  0000000079 00000 n  \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReadAndSkipped(c.section + "trailer\n<< /Size 5 >>\n", {0, -1, -1, 15, 79},
                         "<</Size 5>>");
  }
}

// The turn to line by line in a later batch of a long subsection starts at the entry itself.
TEST(XRefEntryLengths, AWiderEntryInALaterBatch) {
  std::string text = "xref\r\n0 130\r\n";
  std::vector<int32_t> expected;
  for (int32_t n = 0; n < 130; ++n) {
    text += n == 77 ? "0000000078 00000 n   \r\n" : Entry(n + 1, 0, 'n');
    expected.push_back(n + 1);
  }
  ExpectReadAndSkipped(text + "trailer\r\n<< /Size 130 >>\r\n", expected, "<</Size 130>>");
}

}  // namespace xref_section_test
