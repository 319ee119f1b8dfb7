/*
 * Tests for OPReadTrailerChain, which follows startxref to the newest classic cross-reference
 * section and then each /Prev to older ones. It fills one XRTable in which the newest section's
 * entries win, and returns the newest trailer. Files are built in memory with PdfBuilder and read
 * through Chain, which owns the table and object heap. The cases cover loops and bad /Prev values
 * that end the chain quietly, damaged older sections whose earlier entries stay, the cap on chain
 * length, the /Size and object-number limits, and the refusal of encrypted files and
 * cross-reference streams with no table kept. They also cover cancelling and the absence of leaks
 * on every truncation.
 */
#include "pdflib/xref/trailer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/pdflib/parser/parse_fixture.h"
#include "tests/pdflib/xref/pdf_builder.h"

namespace trailer_chain_test {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;
using xreftest::PdfBuilder;

// Reads the chain of a file held in memory; the table and heaps live as long as the object.
class Chain {
 public:
  // The chain is read during construction. The trailer uses the BytesStream's heap and parsed
  // objects use a separate heap; cancel is passed through and may be null.
  explicit Chain(const std::string& text, const std::atomic<int32_t>* cancel = nullptr)
      : input_(text) {
    MMCreateHeap(&objectHeap_, 100000, __LINE__, "objects", 0);
    result_ = OPReadTrailerChain(input_.stream(), input_.heap(), objectHeap_, &table_, &trailer_,
                                 nullptr, 0, cancel);
  }
  // The table is destroyed only when one was produced; every refused file leaves table_ null.
  ~Chain() {
    if (table_ != nullptr) XRDestroyTable(table_);
    MMDestroyHeap(objectHeap_);
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  ErrorNumber result() const { return result_; }
  XRTable table() const { return table_; }
  // Trailer renders the newest trailer with Describe, where a reference "1 0 R" prints as "1 R".
  std::string Trailer() const { return Describe(&trailer_, input_.stream()); }
  // As the tests use it, Offset gives -1 for a number no section named, 0 for a free entry, and
  // the byte offset otherwise; XRGetEntry's result is ignored.
  int32_t Offset(uint32_t number) const {
    XREntry entry{};
    XRGetEntry(table_, number, &entry);
    return entry.fileOffset;
  }

 private:
  BytesStream input_;
  MMHeap objectHeap_ = nullptr;
  XRTable table_ = nullptr;
  DobObject trailer_ = DobNullValue();
  ErrorNumber result_ = 0;
};

// The count equals /Size 3, and object 0, listed as free, reads back as offset 0.
TEST(TrailerChain, OneSection) {
  PdfBuilder pdf;
  pdf.Free(0);
  pdf.Object(1, "<< /Type /Catalog >>");
  pdf.Object(2, "(two)");
  const int64_t section = pdf.Section("/Size 3 /Root 1 0 R");
  pdf.StartXRef(section);
  ReportCapture reports;
  Chain chain(pdf.Text());
  ASSERT_EQ(chain.result(), 0u);
  EXPECT_EQ(XRGetCount(chain.table()), 3);
  EXPECT_EQ(chain.Offset(0), 0);
  EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));
  EXPECT_EQ(chain.Offset(2), pdf.OffsetOf(2));
  EXPECT_EQ(chain.Trailer(), "<</Size 3 /Root 1 R>>");
  EXPECT_TRUE(reports.NothingReported());
}

TEST(TrailerChain, AFileWithoutAHeaderLineOpens) {
  PdfBuilder pdf;
  pdf.Object(1, "1");
  const int64_t section = pdf.Section("/Size 2");
  pdf.StartXRef(section);
  std::string text = pdf.Text();
  // The first 8 bytes, "%PDF-1.4", become 8 blanks, so every offset in the file stays as the
  // builder recorded it.
  text.replace(0, 8, "        ");  // no "%PDF" line
  Chain chain(text);
  EXPECT_EQ(chain.result(), 0u);
  EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));
}

// Object 1 is written three times, and OffsetOf keeps only the last write, so it names the newest
// copy. Object 2 is listed in the oldest section but freed in the middle one, and the newer free
// entry wins.
TEST(TrailerChain, ThreeSectionsNewestWins) {
  PdfBuilder pdf;
  pdf.Object(1, "(first)");
  pdf.Object(2, "(only in the oldest)");
  const int64_t oldest = pdf.Section("/Size 3");
  const int64_t first = pdf.OffsetOf(1);
  pdf.Object(1, "(second)");
  pdf.Object(3, "(middle)");
  pdf.Free(2);
  const int64_t middle = pdf.Section("/Size 4 /Prev " + std::to_string(oldest));
  const int64_t second = pdf.OffsetOf(1);
  pdf.Object(1, "(third)");
  pdf.Object(4, "(newest)");
  const int64_t newest = pdf.Section("/Size 5 /Prev " + std::to_string(middle));
  pdf.StartXRef(newest);

  Chain chain(pdf.Text());
  ASSERT_EQ(chain.result(), 0u);
  // The count of 5 follows the newest trailer's /Size.
  EXPECT_EQ(XRGetCount(chain.table()), 5);
  EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));
  EXPECT_NE(chain.Offset(1), first);
  EXPECT_NE(chain.Offset(1), second);
  EXPECT_EQ(chain.Offset(2), 0);  // freed by the middle section
  EXPECT_EQ(chain.Offset(3), pdf.OffsetOf(3));
  EXPECT_EQ(chain.Offset(4), pdf.OffsetOf(4));
  // The returned trailer is the newest section's, and its /Prev names the middle section.
  EXPECT_EQ(chain.Trailer(), "<</Size 5 /Prev " + std::to_string(middle) + ">>");
}

// Many writers leave /Size below the numbers their sections list. Every listed entry is read,
// and the newest section still wins for numbers beyond /Size: an object it lists or frees there
// keeps that, whatever an older section says.
TEST(TrailerChain, EntriesBeyondSizeAreReadAndTheNewestSectionWinsForThem) {
  // Both trailers say /Size 2, but the sections list numbers up to 9, so the table grows to 10
  // entries.
  PdfBuilder pdf;
  pdf.Free(0);
  pdf.Object(5, "(old five)");
  const int64_t oldFive = pdf.OffsetOf(5);
  pdf.Object(6, "(six, freed later)");
  pdf.Object(9, "(nine, only in the oldest)");
  const int64_t oldest = pdf.Section("/Size 2");
  pdf.Object(1, "<< /Type /Catalog >>");
  pdf.Object(5, "(new five)");
  pdf.Free(6);
  pdf.Object(7, "(seven)");
  const int64_t newest = pdf.Section("/Size 2 /Root 7 0 R /Prev " + std::to_string(oldest));
  pdf.StartXRef(newest);

  ReportCapture reports;
  Chain chain(pdf.Text());
  ASSERT_EQ(chain.result(), 0u);
  EXPECT_EQ(XRGetCount(chain.table()), 10);
  EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));
  EXPECT_EQ(chain.Offset(5), pdf.OffsetOf(5));
  EXPECT_NE(chain.Offset(5), oldFive);
  // Object 6 has an offset in the oldest section but is freed by the newest, so it stays free at
  // 0.
  EXPECT_EQ(chain.Offset(6), 0);
  EXPECT_EQ(chain.Offset(7), pdf.OffsetOf(7));
  EXPECT_EQ(chain.Offset(8), -1);  // named by no section
  EXPECT_EQ(chain.Offset(9), pdf.OffsetOf(9));
  EXPECT_TRUE(reports.NothingReported());
}

TEST(TrailerChain, TheNewestSectionMayLieBeforeTheOlderOne) {
  // As in a linearized file: the section startxref names comes first in the file.
  PdfBuilder pdf;
  // The header line is 9 bytes and the padding comment 252, so firstPageAt is 261, right after
  // them.
  const auto firstPageAt = static_cast<int64_t>(pdf.Text().size());
  // The 301 bytes of blanks hold the first-page section, which is put in later with replace at the
  // same length, so no offset moves.
  pdf.Append(std::string(300, ' ') + "\n");  // room for the first-page section
  pdf.Object(2, "(main)");
  const int64_t main = pdf.Section("/Size 3");
  pdf.StartXRef(firstPageAt);
  std::string text = pdf.Text();
  // The entry names offset 9 for object 1; only the table value is checked, and no object is read
  // there.
  const std::string firstPage = "xref\n1 1\n0000000009 00000 n\r\ntrailer\n<< /Size 3 /Prev " +
                                std::to_string(main) + " >>\n";
  text.replace(static_cast<size_t>(firstPageAt), firstPage.size(), firstPage);
  Chain chain(text);
  ASSERT_EQ(chain.result(), 0u);
  EXPECT_EQ(chain.Offset(1), 9);
  EXPECT_EQ(chain.Offset(2), pdf.OffsetOf(2));
}

// For each loop kind, A's /Prev is written as ten zeros so that B's offset, or A's own, can be
// patched in as exactly ten digits (%010ld) without shifting any byte.
TEST(TrailerChain, APrevLoopEndsTheChainWithoutError) {
  // Section B's /Prev names A, and A's /Prev names B again (or, second round, A itself).
  for (const bool selfLoop : {false, true}) {
    PdfBuilder pdf;
    pdf.Object(1, "(a)");
    const std::string offsetDigits = "0000000000";
    // A's /Prev is patched once B's offset is known.
    const int64_t a = pdf.Section("/Size 3 /Prev " + offsetDigits);
    pdf.Object(2, "(b)");
    const int64_t b = pdf.Section("/Size 3 /Prev " + std::to_string(a));
    pdf.StartXRef(b);
    std::string text = pdf.Text();
    char patched[11];
    std::snprintf(patched, sizeof patched, "%010ld", static_cast<long>(selfLoop ? a : b));
    // Adding 6 skips "/Prev " to land on the ten digits.
    text.replace(text.find("/Prev " + offsetDigits) + 6, 10, patched);
    ReportCapture reports;
    Chain chain(text);
    // The loop ends the chain with result 0, both sections' entries kept, and nothing reported.
    ASSERT_EQ(chain.result(), 0u) << selfLoop;
    EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));
    EXPECT_EQ(chain.Offset(2), pdf.OffsetOf(2));
    EXPECT_TRUE(reports.NothingReported()) << reports.Text();
  }
}

TEST(TrailerChain, ABadPrevEndsTheChainAndKeepsTheNewestEntries) {
  // Each value is a /Prev that names no section: one beyond the file, a negative number, a name, a
  // real, a string and a reference. Each ends the chain with result 0 and keeps the newest
  // section's entries.
  for (const std::string prev : {"999999", "-5", "/Name", "3.5", "(x)", "1 0 R"}) {
    PdfBuilder pdf;
    pdf.Object(1, "(a)");
    const int64_t section = pdf.Section("/Size 2 /Prev " + prev);
    pdf.StartXRef(section);
    ReportCapture reports;
    Chain chain(pdf.Text());
    ASSERT_EQ(chain.result(), 0u) << prev;
    EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1)) << prev;
  }
}

TEST(TrailerChain, ADamagedOlderSectionDoesNotStopTheOpen) {
  PdfBuilder pdf;
  pdf.Object(1, "(a)");
  pdf.Object(2, "(b)");
  const int64_t older = pdf.Section("/Size 4");
  pdf.Object(3, "(c)");
  const int64_t newest = pdf.Section("/Size 4 /Prev " + std::to_string(older));
  pdf.StartXRef(newest);
  std::string text = pdf.Text();
  // Damage the older section's entry for object 2.
  const size_t subsection = text.find("\n2 1\n", static_cast<size_t>(older));
  text.replace(subsection + 5, 10, "xxxxxxxxxx");
  ReportCapture reports;
  Chain chain(text);
  ASSERT_EQ(chain.result(), 0u);
  EXPECT_EQ(chain.Offset(3), pdf.OffsetOf(3));
  EXPECT_EQ(chain.Offset(1), pdf.OffsetOf(1));  // read before the damage
  // Object 2's damaged entry leaves it unset at -1. kErrXRef is reported, yet the chain still
  // succeeds.
  EXPECT_EQ(chain.Offset(2), -1);
  EXPECT_TRUE(reports.Reported(kErrXRef));
}

TEST(TrailerChain, TheChainLengthIsCapped) {
  PdfBuilder pdf;
  // Section k lists object k + 1 and points back at section k - 1, so the newest lists object
  // kSections. Reading newest first, object 6 comes from section number kSections - 5 =
  // kXRMaxSections counted from the newest, the last one read. The oldest five, holding objects 1
  // to 5, are never read.
  const int kSections = kXRMaxSections + 5;
  int64_t previous = -1;
  for (int k = 0; k < kSections; ++k) {
    pdf.Object(k + 1, "(x)");
    std::string entries = "/Size " + std::to_string(kSections + 1);
    if (previous >= 0) entries += " /Prev " + std::to_string(previous);
    previous = pdf.Section(entries);
  }
  pdf.StartXRef(previous);
  Chain chain(pdf.Text());
  ASSERT_EQ(chain.result(), 0u);
  EXPECT_EQ(chain.Offset(kSections), pdf.OffsetOf(kSections));  // the newest
  EXPECT_EQ(chain.Offset(6), pdf.OffsetOf(6));                  // the 1000th section read
  EXPECT_EQ(chain.Offset(5), -1);                               // beyond the cap
  EXPECT_EQ(chain.Offset(1), -1);
}

TEST(TrailerChain, BadSizeIsRefused) {
  struct SizeCase {
    std::string trailer;
    ErrorNumber result;
  };
  // A missing, non-integer, reference, zero or negative /Size gives kErrBadTrailer; a /Size above
  // the format's limit gives kErrXRef. Either way no table is kept and the error is reported.
  const SizeCase cases[] = {
      {"/Root 1 0 R", kErrBadTrailer},
      {"/Size 3.0", kErrBadTrailer},
      {"/Size (3)", kErrBadTrailer},
      {"/Size 1 0 R", kErrBadTrailer},
      {"/Size 0", kErrBadTrailer},
      {"/Size -1", kErrBadTrailer},
      {"/Size 9000000", kErrXRef},
      {"/Size 99999999999999", kErrXRef},
  };
  for (const auto& c : cases) {
    PdfBuilder pdf;
    pdf.Object(1, "(a)");
    const int64_t section = pdf.Section(c.trailer);
    pdf.StartXRef(section);
    ReportCapture reports;
    Chain chain(pdf.Text());
    EXPECT_EQ(chain.result(), c.result) << c.trailer;
    EXPECT_EQ(chain.table(), nullptr) << c.trailer;
    EXPECT_TRUE(reports.Reported(c.result)) << c.trailer;
  }
}

// Object numbers run up to 8,388,607, the format's own limit, so /Size up to 8,388,608; one more
// is refused. A section that lists the largest number reads whatever /Size says.
TEST(TrailerChain, TheFormatsLargestObjectNumberAndSizeAreRead) {
  struct LimitCase {
    int number;
    const char* trailer;
    ErrorNumber result;
  };
  // Object 8388607 is read even under /Size 5. Object 8388608 is refused whatever /Size says, and
  // /Size 8388609 is refused even when only object 4 is listed.
  const LimitCase cases[] = {
      {8388607, "/Size 8388608", 0},
      {8388607, "/Size 5", 0},
      {8388606, "/Size 8388608", 0},
      {4, "/Size 8388608", 0},
      {4, "/Size 8388609", kErrXRef},
      {8388608, "/Size 5", kErrXRef},
      {8388608, "/Size 8388609", kErrXRef},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + ", " + c.trailer);
    PdfBuilder pdf;
    pdf.Free(0);
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(c.number, "(far)");
    const int64_t section = pdf.Section(std::string(c.trailer) + " /Root 1 0 R");
    pdf.StartXRef(section);
    ReportCapture reports;
    Chain chain(pdf.Text());
    EXPECT_EQ(chain.result(), c.result);
    // kErrXRef is reported exactly when the case fails.
    EXPECT_EQ(reports.Reported(kErrXRef), c.result != 0);
    if (c.result == 0) {
      EXPECT_EQ(chain.Offset(static_cast<uint32_t>(c.number)), pdf.OffsetOf(c.number));
      // The table always grows past the largest listed number, so its count exceeds it.
      EXPECT_GT(XRGetCount(chain.table()), c.number);
    }
  }
}

TEST(TrailerChain, ATrailerThatIsNoDictionaryIsABadTrailer) {
  PdfBuilder pdf;
  pdf.Object(1, "(a)");
  std::string text = pdf.Text();
  const int64_t section = static_cast<int64_t>(text.size());
  // The trailer here is an array, not a dictionary, so the chain fails with kErrBadTrailer.
  text += "xref\n1 1\n" + std::string("0000000009 00000 n\r\n") + "trailer\n[/Size 2]\n";
  text += "startxref\n" + std::to_string(section) + "\n%%EOF\n";
  ReportCapture reports;
  Chain chain(text);
  EXPECT_EQ(chain.result(), kErrBadTrailer);
  EXPECT_TRUE(reports.Reported(kErrBadTrailer));
}

TEST(TrailerChain, EncryptedFilesAreRefusedPlainly) {
  // /Encrypt is refused both in the newest trailer and in an older one reached through /Prev.
  for (const bool inOlderTrailer : {false, true}) {
    PdfBuilder pdf;
    pdf.Object(1, "<< /Filter /Standard >>");
    int64_t section = pdf.Section("/Size 3 /Encrypt 1 0 R");
    if (inOlderTrailer) {
      pdf.Object(2, "(b)");
      section = pdf.Section("/Size 3 /Prev " + std::to_string(section));
    }
    pdf.StartXRef(section);
    ReportCapture reports;
    Chain chain(pdf.Text());
    EXPECT_EQ(chain.result(), kErrNotImplemented);
    EXPECT_EQ(chain.table(), nullptr);
    EXPECT_TRUE(reports.Reported(kErrNotImplemented));
    // What was found, then how to get a copy that can be read.
    EXPECT_NE(reports.Text().find(std::string(kTextEncrypted) + "  " + kTextDecryptAdvice),
              std::string::npos)
        << reports.Text();
  }
}

TEST(TrailerChain, ASetCancelFlagGives104) {
  PdfBuilder pdf;
  pdf.Object(1, "(a)");
  const int64_t section = pdf.Section("/Size 2");
  pdf.StartXRef(section);
  // The flag is already set before the read, so the chain stops with kErrUserCancel, keeps no
  // table and reports nothing.
  std::atomic<int32_t> cancel{1};
  ReportCapture reports;
  Chain chain(pdf.Text(), &cancel);
  EXPECT_EQ(chain.result(), kErrUserCancel);
  EXPECT_EQ(chain.table(), nullptr);
  EXPECT_TRUE(reports.NothingReported());
}

TEST(TrailerChain, ACrossReferenceStreamIsRefusedAsNotSupported) {
  struct Case {
    const char* name;
    std::string object;
    ErrorNumber result;
    const char* detail;  // the report's detail line, with how to get a copy that can be read
  };
  // In these cases startxref names object 1 itself instead of an "xref" keyword. A /Type /XRef
  // stream is refused as unsupported, with or without /Encrypt; any other object is a broken
  // table, kErrXRef, which has no detail line.
  const Case cases[] = {
      {"cross-reference stream",
       "<< /Type /XRef /Size 2 /W [1 2 1] /Length 8 >>\nstream\nxxxxxxxx\nendstream", 103,
       kTextXRefStream},
      {"encrypted cross-reference stream",
       "<< /Type /XRef /Size 2 /W [1 2 1] /Encrypt << /V 1 >> /Length 8 >>\nstream\nxxxxxxxx"
       "\nendstream",
       103, kTextEncryptedXRefStream},
      // An object that is no cross-reference stream is a broken table, as before.
      {"some other object", "<< /Type /Catalog >>", kErrXRef, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    const int64_t stream = pdf.Object(1, c.object);
    pdf.StartXRef(stream);
    ReportCapture reports;
    Chain chain(pdf.Text());
    EXPECT_EQ(chain.result(), c.result);
    EXPECT_EQ(chain.table(), nullptr);
    const std::string log = reports.Text();
    // Exactly one report, with its own text.
    EXPECT_EQ(log.find("Error: "), log.rfind("Error: ")) << log;
    EXPECT_TRUE(reports.Reported(c.result)) << log;
    if (c.detail != nullptr) {
      // The detail line is expected between "\r\n  " and "\r\n".
      EXPECT_NE(log.find(std::string("\r\n  ") + c.detail + "\r\n"), std::string::npos) << log;
    }
  }
}

// A classic table appended to a file whose older section is a stream: its objects would be
// unlisted, so the file is refused the same way.
TEST(TrailerChain, AnOlderCrossReferenceStreamIsRefusedToo) {
  PdfBuilder pdf;
  const int64_t stream = pdf.Object(
      1, "<< /Type /XRef /Size 2 /W [1 2 1] /Length 8 >>\nstream\nxxxxxxxx\nendstream");
  pdf.Object(2, "<< /Type /Catalog >>");
  // The newest section is classic, but its /Prev leads to the stream object, which is refused just
  // as if startxref had named it.
  const int64_t newest = pdf.Section("/Size 3 /Root 2 0 R /Prev " + std::to_string(stream));
  pdf.StartXRef(newest);
  ReportCapture reports;
  Chain chain(pdf.Text());
  EXPECT_EQ(chain.result(), 103u);
  EXPECT_EQ(chain.table(), nullptr);
  const std::string log = reports.Text();
  EXPECT_EQ(log.find("Error: "), log.rfind("Error: ")) << log;
  EXPECT_NE(log.find("Cross-reference streams are not supported."), std::string::npos) << log;
}

TEST(TrailerChain, TruncatedFilesNeverCrashOrLeak) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const int64_t older = pdf.Section("/Size 3 /Root 1 0 R");
  pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  const int64_t newest = pdf.Section("/Size 3 /Root 1 0 R /Prev " + std::to_string(older));
  pdf.StartXRef(newest);
  const std::string& whole = pdf.Text();
  // Every prefix of a two-section file is tried, from 0 bytes up to the whole file.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    ReportCapture reports;
    // The memory block count is compared around a scope that holds the Chain, so every failure
    // path must free what it allocated.
    const int32_t blocksBefore = MMGetBlockCount();
    {
      Chain chain(whole.substr(0, cut));
      // Only the whole file must open; shorter cuts may succeed or fail, but a failure never keeps
      // a table.
      if (cut == whole.size()) {
        EXPECT_EQ(chain.result(), 0u);
      }
      if (chain.result() != 0) {
        EXPECT_EQ(chain.table(), nullptr) << cut;
      }
    }
    EXPECT_EQ(MMGetBlockCount(), blocksBefore) << cut;
  }
}

TEST(TrailerChain, NullArguments) {
  BytesStream input("");
  XRTable table = nullptr;
  DobObject trailer = DobNullValue();
  // A null table or trailer output gives kErrNullParameter; ReportCapture starts only afterwards,
  // so reports are checked only for the null stream.
  EXPECT_EQ(OPReadTrailerChain(input.stream(), input.heap(), input.heap(), nullptr, &trailer,
                               nullptr, 0, nullptr),
            kErrNullParameter);
  EXPECT_EQ(OPReadTrailerChain(input.stream(), input.heap(), input.heap(), &table, nullptr,
                               nullptr, 0, nullptr),
            kErrNullParameter);
  ReportCapture reports;
  EXPECT_EQ(OPReadTrailerChain(nullptr, input.heap(), input.heap(), &table, &trailer, nullptr, 0,
                               nullptr),
            kErrStreamNull);
  EXPECT_TRUE(reports.Reported(kErrStreamNull));
}

}  // namespace trailer_chain_test
