// The three page text writers on pages parsed from small documents: exact UTF-16LE bytes.
#include "pdflib/content/page_text_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/content/text_source_fixture.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/support/fixtures.h"

namespace page_text_writers_test {

using dstest::OpenedDoc;
using dstest::PdfText;

// ASCII text (with \0 allowed) as UTF-16LE bytes.
std::string U16(const std::string& text) {
  // Each char is followed by a zero byte, low byte first. For example, "AB" becomes the bytes A,
  // 0, B, 0.
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// One catalog, one page tree and one page, whose contents stream is the given text. /Length is
// taken from contents.size(), so exactly that text is read as the stream.
PdfText OnePage(const std::string& contents) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  text.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  text.Object(4, "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents +
                     "\nendstream");
  return text;
}

using Writer = ErrorNumber (*)(dsPage, SBStream);

// Writes one parsed page through a buffered output stream into a file; returns the bytes.
struct WriteResult {
  // The value the writer returned. It is kept apart from the expectations so tests can require
  // success or a particular error.
  ErrorNumber error = 0;
  // Everything that reached the file, read back only after the stream is closed.
  std::string bytes;
};

// Each call makes a new temporary file and a new stream, then acquires the page afresh. With parse
// true it parses the page before writing. The page is released and the stream closed before the
// file is read back, so the bytes include whatever the stream still held. With parse false the
// writer sees an unparsed page.
WriteResult WritePage(DobDoc document, Writer writer, bool parse = true) {
  testsupport::TempDir dir;
  const std::string path = dir.File("out.txt");
  WriteResult result;
  EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  PFFile file = nullptr;
  EXPECT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  SBStream stream = nullptr;
  EXPECT_EQ(SBCreateOutputStream(&stream), 0u);
  SBAttachFile(file, stream);
  dsPage page = nullptr;
  EXPECT_EQ(DSAcquirePage(document, 0, &page), 0u);
  if (parse) {
    EXPECT_EQ(CPParsePage(document, page), 0u);
  }
  result.error = writer(page, stream);
  EXPECT_EQ(DSReleasePage(page), 0u);
  EXPECT_EQ(SBCloseStream(stream), 0u);
  result.bytes = testsupport::ReadFile(path);
  return result;
}

// Expected outputs are written as ASCII. lines goes through Wide, while listing and dump go
// through U16 when they are compared.
struct Case {
  const char* name;
  std::string contents;
  std::string lines;    // CPWritePageTextLines
  std::string listing;  // CPWriteMarkingObjects
  std::string dump;     // CPDumpMarkingObjects
};

std::vector<Case> Cases() {
  // The one-item line, shared by the listing and by the dump.
  const std::string item72 = "text 72.000000,700.000000 (AB)\r\n";
  return {
      {"no text", "0 0 m 10 10 l S", "\r\n", "", "0 tokens:\r\n"},
      {"one item", "BT 1 0 0 1 72 700 Tm (AB) Tj ET", "AB\r\n\r\n", item72,
       "1 tokens:\r\n" + item72},
      {"6 points apart: one line",
       "BT 1 0 0 1 200 694 Tm (B) Tj 1 0 0 1 100 700 Tm (A) Tj ET", "AB\r\n\r\n",
       "text 200.000000,694.000000 (B)\r\ntext 100.000000,700.000000 (A)\r\n",
       "2 tokens:\r\ntext 200.000000,694.000000 (B)\r\ntext 100.000000,700.000000 (A)\r\n"},
      {"9 points apart: two lines, upper first",
       "BT 1 0 0 1 100 691 Tm (B) Tj 1 0 0 1 100 700 Tm (A) Tj ET", "A\r\nB\r\n\r\n",
       "text 100.000000,691.000000 (B)\r\ntext 100.000000,700.000000 (A)\r\n",
       "2 tokens:\r\ntext 100.000000,691.000000 (B)\r\ntext 100.000000,700.000000 (A)\r\n"},
      {"x order", "BT 1 0 0 1 300 700 Tm (X) Tj 1 0 0 1 100 700 Tm (Y) Tj ET", "YX\r\n\r\n",
       "text 300.000000,700.000000 (X)\r\ntext 100.000000,700.000000 (Y)\r\n",
       "2 tokens:\r\ntext 300.000000,700.000000 (X)\r\ntext 100.000000,700.000000 (Y)\r\n"},
      {"equal positions keep drawing order",
       "BT 1 0 0 1 50 500 Tm (Q) Tj 1 0 0 1 50 500 Tm (P) Tj ET", "QP\r\n\r\n",
       "text 50.000000,500.000000 (Q)\r\ntext 50.000000,500.000000 (P)\r\n",
       "2 tokens:\r\ntext 50.000000,500.000000 (Q)\r\ntext 50.000000,500.000000 (P)\r\n"},
      // A negative position comes out a little above its value: reading rounds -20 to one unit
      // above, and placing the item through the matrices rounds once more.
      {"below the page, in its place by height",
       "BT 1 0 0 1 10 -20 Tm (L) Tj 1 0 0 1 10 -10 Tm (M) Tj 1 0 0 1 10 700 Tm (T) Tj ET",
       "T\r\nM\r\nL\r\n\r\n",
       "text 10.000000,-19.999969 (L)\r\ntext 10.000000,-9.999969 (M)\r\n"
       "text 10.000000,700.000000 (T)\r\n",
       "3 tokens:\r\ntext 10.000000,-19.999969 (L)\r\ntext 10.000000,-9.999969 (M)\r\n"
       "text 10.000000,700.000000 (T)\r\n"},
      {"a 0 unit cuts listings, not lines", "BT 1 0 0 1 72 700 Tm (A\\000B) Tj ET",
       U16("A") + std::string("\0\0", 2) + U16("B\r\n\r\n"), "text 72.000000,700.000000 (A)\r\n",
       "1 tokens:\r\ntext 72.000000,700.000000 (A)\r\n"},
      {"fractions with six decimals, ties to even",
       "BT 1 0 0 1 0.0078125 -2 Tm (F) Tj ET", "F\r\n\r\n",
       "text 0.007812,-1.999969 (F)\r\n", "1 tokens:\r\ntext 0.007812,-1.999969 (F)\r\n"},
  };
}

// The lines case strings are ASCII written as UTF-16 unless they hold a 0 unit already.
std::string Wide(const std::string& text) {
  // The lines of the 0-unit case are already built with U16 around an explicit pair of zero bytes.
  // Converting them again would double every byte.
  return text.find('\0') == std::string::npos ? U16(text) : text;
}

// Every case opens its own document and writes page 0 three times. Each write parses the page anew
// through WritePage.
void RunTable() {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    OpenedDoc doc(OnePage(c.contents));
    ASSERT_EQ(doc.openResult(), 0u);
    const WriteResult lines = WritePage(doc.doc(), CPWritePageTextLines);
    EXPECT_EQ(lines.error, 0u);
    EXPECT_EQ(lines.bytes, Wide(c.lines));
    const WriteResult listing = WritePage(doc.doc(), CPWriteMarkingObjects);
    EXPECT_EQ(listing.error, 0u);
    EXPECT_EQ(listing.bytes, U16(c.listing));
    const WriteResult dump = WritePage(doc.doc(), CPDumpMarkingObjects);
    EXPECT_EQ(dump.error, 0u);
    EXPECT_EQ(dump.bytes, U16(c.dump));
  }
}

TEST(PageTextWriters, ExactBytes) { RunTable(); }

TEST(PageTextWriters, ExactBytesUnderAGermanLocale) {
  // The current locale is saved as a copy, since a later setlocale call may overwrite the string
  // it returned.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  // If the locale cannot be set, the test skips before anything has changed. Otherwise the same
  // exact bytes, with a dot as the decimal point, must come out under a locale whose decimal
  // separator is a comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  RunTable();
  // An ASSERT failing inside RunTable returns only from RunTable, so this restore still runs.
  std::setlocale(LC_ALL, saved.c_str());
}

// 1200 units: the line writer keeps them all, the listing writes the first 999 and the dump the
// first 499.
TEST(PageTextWriters, LongTextsAreCutInTheListingsOnly) {
  const std::string text(1200, 'w');
  OpenedDoc doc(OnePage("BT 1 0 0 1 1 2 Tm (" + text + ") Tj ET"));
  ASSERT_EQ(doc.openResult(), 0u);
  EXPECT_EQ(WritePage(doc.doc(), CPWritePageTextLines).bytes, U16(text + "\r\n\r\n"));
  EXPECT_EQ(WritePage(doc.doc(), CPWriteMarkingObjects).bytes,
            U16("text 1.000000,2.000000 (" + text.substr(0, 999) + ")\r\n"));
  EXPECT_EQ(WritePage(doc.doc(), CPDumpMarkingObjects).bytes,
            U16("1 tokens:\r\ntext 1.000000,2.000000 (" + text.substr(0, 499) + ")\r\n"));
}

TEST(PageTextWriters, UnparsedPageWritesNothing) {
  OpenedDoc doc(OnePage("BT (A) Tj ET"));
  ASSERT_EQ(doc.openResult(), 0u);
  for (Writer writer : {CPWritePageTextLines, CPWriteMarkingObjects, CPDumpMarkingObjects}) {
    // With parse false, every writer must return kErrParseContents and leave the file empty.
    const WriteResult result = WritePage(doc.doc(), writer, false);
    EXPECT_EQ(result.error, kErrParseContents);
    EXPECT_EQ(result.bytes, "");
  }
}

// A stream without a write buffer on a full device fails at its first write: every writer
// returns the error instead of success.
TEST(PageTextWriters, WriteErrorsAreReturned) {
  testsupport::TempDir dir;
  const std::string full = dir.File("full");
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  cptest::QuietReports quiet;
  OpenedDoc doc(OnePage("BT 1 0 0 1 72 700 Tm (AB) Tj ET"));
  ASSERT_EQ(doc.openResult(), 0u);
  for (Writer writer : {CPWritePageTextLines, CPWriteMarkingObjects, CPDumpMarkingObjects}) {
    PFFile file = nullptr;
    // Each writer gets its own handle to the full device and a stream from SBOpenStream. The
    // writer's first write is the one that fails.
    ASSERT_EQ(PFOpenFile(full.c_str(), &file, kPFWrite, 0), 0u);
    SBStream stream = nullptr;
    ASSERT_EQ(SBOpenStream(file, &stream), 0u);
    dsPage page = nullptr;
    ASSERT_EQ(DSAcquirePage(doc.doc(), 0, &page), 0u);
    ASSERT_EQ(CPParsePage(doc.doc(), page), 0u);
    EXPECT_NE(writer(page, stream), 0u);
    EXPECT_EQ(DSReleasePage(page), 0u);
    // The close result is not checked; only the writer's return value is under test here.
    SBCloseStream(stream);
  }
}

// The line writer groups by sorting; the passes it stands for, written plainly here, must give
// the same bytes on random pages (equal heights, equal x, lines that touch).
std::string ReferencePasses(dsPage page) {
  // Plain reference for the line writer. Each item's units are stored as UTF-16LE bytes, so the
  // result can be compared byte for byte with the file.
  int32_t count = 0;
  EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), 0u);
  struct Entry {
    Fixed x, y;
    std::string text;
    bool written = false;
  };
  std::vector<Entry> table;
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    EXPECT_EQ(CPGetPageMarkingObject(page, i, &item), 0u);
    Entry entry{};
    CPGetMarkingObjectPosition(item, &entry.x, &entry.y);
    for (uint32_t u = 0; u < CPMarkingObjectTextUnits(item); ++u) {
      const char16_t unit = CPMarkingObjectTextUnit(item, u);
      entry.text += static_cast<char>(unit & 0xFF);
      entry.text += static_cast<char>(unit >> 8);
    }
    table.push_back(entry);
  }
  // 0x80000 is 8 in 16.16 fixed point, so items within 8 points of a line's top join that line.
  // For example, tops 700 and 694 give one line (694 + 8 >= 700), while 700 and 691 give two (691
  // + 8 < 700).
  const int64_t height = 0x80000;
  std::string out;
  for (;;) {
    int leader = -1;
    for (size_t i = 0; i < table.size(); ++i) {
      // The unwritten item with the greatest y leads. The comparison is strict, so among equal
      // heights the first drawn item leads.
      if (!table[i].written && (leader < 0 || table[i].y + height > table[leader].y + height)) {
        leader = static_cast<int>(i);
      }
    }
    if (leader >= 0) {
      const int64_t top = table[leader].y;
      std::vector<size_t> line;
      for (size_t i = 0; i < table.size(); ++i) {
        const int64_t y = table[i].y;
        // The leader has the greatest y among unwritten items, so in effect this keeps those with
        // y >= top - height.
        if (!table[i].written && y <= top + height && y + height >= top) line.push_back(i);
      }
      while (!line.empty()) {
        // min_element returns the first of equal minima, so items with equal x keep their drawing
        // order.
        auto next = std::min_element(line.begin(), line.end(), [&](size_t a, size_t b) {
          return table[a].x < table[b].x;
        });
        table[*next].written = true;
        out += table[*next].text;
        line.erase(next);
      }
    }
    // Each line ends in CR LF. The final pass finds no leader and adds one more, which gives
    // "AB\r\n\r\n" and, for an empty page, just "\r\n".
    out += U16("\r\n");
    if (leader < 0) break;
  }
  return out;
}

TEST(PageTextWriters, LinesMatchThePassesOnRandomPages) {
  // Fixed seed, so each run draws the same 40 pages of 1 to 60 items.
  std::mt19937 random(12);
  for (int round = 0; round < 40; ++round) {
    std::string contents = "BT ";
    const int items = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < items; ++i) {
      // Few distinct values make equal x, equal y and touching lines common.
      const int x = static_cast<int>(random() % 6) * 50;
      // y runs from 700 down to 627.5 in steps of 2.5, so lines often lie exactly 8 points apart
      // or closer. std::to_string writes six decimals, for example "697.500000".
      const double y = 700 - static_cast<double>(random() % 30) * 2.5;
      contents += "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm (" +
                  std::to_string(i) + ".) Tj ";
    }
    contents += "ET";
    SCOPED_TRACE(contents);
    OpenedDoc doc(OnePage(contents));
    ASSERT_EQ(doc.openResult(), 0u);
    const WriteResult written = WritePage(doc.doc(), CPWritePageTextLines);
    // WritePage has released its page, so the reference acquires and parses it again.
    dsPage page = nullptr;
    ASSERT_EQ(DSAcquirePage(doc.doc(), 0, &page), 0u);
    ASSERT_EQ(CPParsePage(doc.doc(), page), 0u);
    EXPECT_EQ(written.bytes, ReferencePasses(page));
    EXPECT_EQ(DSReleasePage(page), 0u);
  }
}

}  // namespace page_text_writers_test
