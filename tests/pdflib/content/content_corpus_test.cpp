// Real files: every page parses, and the words that pdftotext finds on a page are found in the
// text items of that page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/support/external_tools.h"

namespace content_corpus_test {

// pdftotext's text of every page of a file (pages end with a form feed); empty when the
// program is missing.
std::vector<std::string> ReferencePages(const std::string& path) {
  std::vector<std::string> pages;
  const std::string command = "pdftotext -q -enc UTF-8 '" + path + "' - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return pages;
  std::string text;
  char buffer[65536];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
  if (pclose(pipe) != 0) return {};
  size_t start = 0;
  for (size_t feed = text.find('\f'); feed != std::string::npos; feed = text.find('\f', start)) {
    pages.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return pages;
}

void AppendUtf8(std::string* out, char32_t code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The text of every item of a parsed page in drawing order, as UTF-8, without white space, so
// that a word split over several items (kerning, font changes) is still one run of text.
std::string PageText(dsPage page) {
  std::string text;
  int32_t count = 0;
  EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), 0u);
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    if (CPGetPageMarkingObject(page, i, &item) != 0 || item == nullptr) continue;
    const uint32_t units = CPMarkingObjectTextUnits(item);
    for (uint32_t u = 0; u < units; ++u) {
      const char16_t unit = CPMarkingObjectTextUnit(item, u);
      if (unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == 0) continue;
      AppendUtf8(&text, unit);
    }
  }
  return text;
}

struct CorpusCase {
  const char* file;
  double threshold;     // least share of pdftotext's words found; see the table below
  int32_t firstPageItems;  // items expected on the first page (0: not checked)
};

// Why the shares are what they are (measured: tounicode-cmap 1 of 3 words, libreoffice-writer
// 100 of 100, pdflatex-4-pages 100 %, pdflatex-multicolumn 99.0 %, geotopo 81.8 %):
// - pdflatex-4-pages-classic.pdf (one font with a ToUnicode CMap, whose ligatures map to two
//   units) and pdflatex-multicolumn-classic.pdf (Type 1 fonts without one, whose letters and
//   digits sit at their ASCII codes): nearly every word matches; the rest of the multicolumn
//   file are typographic quotes and dashes at raw codes.
// - geotopo-117-pages-outlines.pdf: Type 1 fonts without ToUnicode; the text fonts name their
//   glyphs in /Differences (ligatures, sharp s, quotes), the math fonts mostly keep their
//   built-in encodings as raw codes. Plain words, umlauts and ligatures match; mathematics
//   (arrows, set signs, Greek letters of fonts without /Differences) and the text of fonts beyond
//   a page's tenth font, which has no slot, do not.
// - tounicode-cmap.pdf: its CMaps map one code to a whole word (several units). The words come
//   out whole, but pdftotext writes the Arabic ones in visual order, right to left, with
//   direction marks, so only the Latin word is found.
// - libreoffice-writer.pdf: a one-byte font whose runs are written as hexadecimal strings of one
//   byte each: a simple font reads them one code per byte, so every word comes out.
const CorpusCase kCases[] = {
    {"tounicode-cmap.pdf", 0.33, 2},
    {"libreoffice-writer.pdf", 0.97, 7},
    {"pdflatex-4-pages-classic.pdf", 0.99, 0},
    {"pdflatex-multicolumn-classic.pdf", 0.95, 0},
    {"geotopo-117-pages-outlines.pdf", 0.80, 0},
};

TEST(ContentCorpus, EveryPageParsesAndHoldsPdftotextsWords) {
  for (const CorpusCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string path = testsupport::CorpusPath(c.file);
    const std::vector<std::string> reference = ReferencePages(path);
    dstest::OpenedDoc doc(path);
    ASSERT_EQ(doc.openResult(), 0u);
    int32_t pageCount = 0;
    ASSERT_EQ(DSGetPageCount(doc.doc(), &pageCount), 0u);
    ASSERT_GT(pageCount, 0);
    size_t words = 0;
    size_t found = 0;
    for (int32_t index = 0; index < pageCount; ++index) {
      dsPage page = nullptr;
      ASSERT_EQ(DSAcquirePage(doc.doc(), index, &page), 0u);
      EXPECT_EQ(CPParsePage(doc.doc(), page), 0u) << "page " << index;
      const std::string text = PageText(page);
      if (index == 0 && c.firstPageItems > 0) {
        int32_t items = 0;
        EXPECT_EQ(CPGetPageMarkingObjectCount(page, &items), 0u);
        EXPECT_EQ(items, c.firstPageItems);
      }
      if (static_cast<size_t>(index) < reference.size()) {
        for (const std::string& word : testsupport::PdftotextWords(reference[static_cast<size_t>(index)])) {
          ++words;
          if (text.find(word) != std::string::npos) ++found;

        }
      }
      EXPECT_EQ(DSReleasePage(page), 0u);
    }
    if (reference.empty()) {
      std::printf("%s: %d pages parsed; pdftotext is missing, words not compared\n", c.file,
                  pageCount);
      continue;
    }
    const double share = words == 0 ? 1.0 : static_cast<double>(found) / words;
    std::printf("%s: %d pages, %zu of %zu pdftotext words found (%.1f%%)\n", c.file, pageCount,
                found, words, share * 100.0);
    EXPECT_GE(share, c.threshold);
  }
}

// Page 10 of geotopo writes its umlauts as hexadecimal strings of a simple (Type 1) font, one
// code per byte, some of odd length inside TJ: "[(METRISCHE)-278<52C4>50(UME)] TJ" and
// "[(Also)-331<66FC72>] TJ". Every pdftotext word with an umlaut is found, the running head
// among them.
TEST(ContentCorpus, HexStringsOfASimpleFontGiveOneCodePerByte) {
  const std::string path = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  dstest::OpenedDoc doc(path);
  ASSERT_EQ(doc.openResult(), 0u);
  dsPage page = nullptr;
  ASSERT_EQ(DSAcquirePage(doc.doc(), 9, &page), 0u);
  ASSERT_EQ(CPParsePage(doc.doc(), page), 0u);
  const std::string text = PageText(page);
  EXPECT_EQ(DSReleasePage(page), 0u);
  EXPECT_NE(text.find("1.2.METRISCHERÄUME"), std::string::npos) << text;
  EXPECT_NE(text.find("Alsofür"), std::string::npos) << text;

  const std::vector<std::string> reference = ReferencePages(path);
  if (reference.size() < 10) GTEST_SKIP() << "pdftotext is missing";
  size_t withUmlaut = 0;
  for (const std::string& word : testsupport::PdftotextWords(reference[9])) {
    bool umlaut = false;
    for (const char* letter : {"Ä", "Ö", "Ü", "ä", "ö", "ü"}) {
      umlaut = umlaut || word.find(letter) != std::string::npos;
    }
    if (!umlaut) continue;
    ++withUmlaut;
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
  EXPECT_GE(withUmlaut, 4u);  // RÄUME, für (twice), Räume
}

}  // namespace content_corpus_test
