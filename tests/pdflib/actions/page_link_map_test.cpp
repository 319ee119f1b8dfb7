// The page link map: pages recorded per fragment, found by their source page object.
#include "pdflib/actions/page_link_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/funnel.h"
#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_link_map_test {

using datest::NewDoc;
using datest::OpenedDoc;
using datest::PageAt;
using datest::PdfText;

// Builds a source with one /Pages node whose kids, objects 3, 4 and 5, are pages 0, 1 and 2. The
// node carries an empty /Resources dictionary.
PdfText ThreePages() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << >> >>");
  for (int page = 3; page <= 5; ++page) pdf.Object(page, "<< /Type /Page /Parent 2 0 R >>");
  return pdf;
}

using datest::MapPtr;

// The map is allocated with new so that MapDeleter's delete matches it. EXPECT rather than ASSERT
// checks Init, because gtest's ASSERT macros only work in functions returning void.
MapPtr NewMap() {
  MapPtr map(new DAPageLinkMap);
  EXPECT_EQ(DAPageLinkMapInit(map.get()), 0u);
  return map;
}

// Appends source pages [first, first + count) to fragment in link mode 1.
void AppendRun(DobDoc fragment, DobDoc source, int32_t first, int32_t count, DAPageLinkMap* map) {
  // A failed ASSERT here returns only from this helper, so the calling test goes on. The funnel is
  // connected only for the length of the append.
  ASSERT_EQ(DobDocConnectFunnel(source, fragment), 0u);
  // With kDSLinksAndMap each appended page adds an open entry to the map. The cases in this file
  // show count rising by the number of pages appended.
  EXPECT_EQ(DSAppendPages(fragment, kDSAppendAtEnd, source, first, count, nullptr, 0, 0, 0,
                          kDSLinksAndMap, map),
            0u);
  DobDocDisconnectFunnel(source, fragment);
}

// Reads the object number out of a reference, so it can be compared with the destination page
// numbers the map hands back.
uint32_t Number(const DobObject* reference) { return static_cast<uint32_t>(reference->value); }

TEST(PageLinkMap, FirstFragmentThatReceivedAPageWins) {
  OpenedDoc source(ThreePages());
  ASSERT_EQ(source.openResult(), 0u);
  MapPtr map = NewMap();
  NewDoc a;
  NewDoc b;
  AppendRun(a.doc(), source.doc(), 0, 2, map.get());
  EXPECT_EQ(DAPageLinkMapCloseFragment(map.get(), "a.pdf", 0, a.doc()), 1);
  AppendRun(b.doc(), source.doc(), 1, 2, map.get());
  EXPECT_EQ(DAPageLinkMapCloseFragment(map.get(), "b.pdf", 0, b.doc()), 1);
  // Four entries, two per fragment. Source page 4 is recorded twice, once in a and once in b.
  // cursor has moved past every entry the two closes covered.
  ASSERT_EQ(map->count, 4);
  EXPECT_EQ(map->cursor, 4);

  const struct {
    uint32_t sourcePage;
    const char* name;
    int32_t index;
    DobDoc fragment;
    int32_t fragmentIndex;
  } cases[] = {
      {3, "a.pdf", 0, a.doc(), 0},
      {4, "a.pdf", 1, a.doc(), 1},  // also copied into b.pdf, later
      {5, "b.pdf", 1, b.doc(), 1},
  };
  for (const auto& c : cases) {
    char name[16] = {};
    uint32_t destinationPage = 0;
    int32_t index = -1;
    // Preset to 9 so the test shows that Find writes 0 for a name closed as narrow, rather than
    // leaving the value alone.
    uint32_t wide = 9;
    ASSERT_EQ(DAPageLinkMapFind(map.get(), c.sourcePage, &destinationPage, &index, name,
                                sizeof name, &wide),
              1)
        << c.sourcePage;
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(destinationPage, Number(PageAt(c.fragment, c.fragmentIndex)));
    // Maps the destination page object back to its position in the fragment. Object 4 was copied
    // second into a, so it gives 1.
    EXPECT_EQ(DAPageLinkMapFindPageIndex(c.fragment, destinationPage), c.fragmentIndex);
  }
  // A miss returns 0 and leaves the name buffer as it was. FindPageIndex also returns 0 for an
  // unknown object, the same value as the first page, so 0 alone cannot tell a miss.
  char name[16] = "untouched";
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 99, nullptr, nullptr, name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(DAPageLinkMapFindPageIndex(a.doc(), 99), 0);
}

// Page indexes count across nodes. Object 6 is the second kid of the second node, which follows
// two pages, so its index is 2 + 1 = 3.
TEST(PageLinkMap, PageIndexesInATreeOfSeveralNodes) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 5 >>");
  pdf.Object(10, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(11, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>");
  for (int page = 3; page <= 7; ++page) pdf.Object(page, "<< /Type /Page >>");
  OpenedDoc fragment(pdf);
  ASSERT_EQ(fragment.openResult(), 0u);
  EXPECT_EQ(DAPageLinkMapFindPageIndex(fragment.doc(), 6), 3);
  EXPECT_EQ(DAPageLinkMapFindPageIndex(fragment.doc(), 3), 0);
  MapPtr map = NewMap();
  // Entries added by hand are (source, destination) pairs. Closing fills each pageIndex from the
  // fragment: destination 7 gives 2 + 2 = 4, and destination 4 gives 1.
  ASSERT_EQ(DAPageLinkMapAdd(map.get(), 100, 7), 0u);
  ASSERT_EQ(DAPageLinkMapAdd(map.get(), 101, 4), 0u);
  ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), "f.pdf", 0, fragment.doc()), 1);
  EXPECT_EQ(map->entries[0].pageIndex, 4);
  EXPECT_EQ(map->entries[1].pageIndex, 1);
}

// Closing a large fragment gives every entry its page index (bench_link_map measures how the
// time grows with the page count).
TEST(PageLinkMap, ClosingALargeFragmentIndexesEveryPage) {
  // All 10000 pages sit in one flat /Kids array. The loop at the end samples every 997th entry,
  // that is indexes 0, 997, and so on up to 9970.
  const int pages = 10000;
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    pdf.Object(3 + i, "<< /Type /Page /Parent 2 0 R >>");
  }
  pdf.Object(2, "<< /Type /Pages /Resources << >> /Count " + std::to_string(pages) + " /Kids [" +
                    kids + "] >>");
  OpenedDoc source(pdf);
  ASSERT_EQ(source.openResult(), 0u);
  NewDoc fragment;
  MapPtr map = NewMap();
  AppendRun(fragment.doc(), source.doc(), 0, pages, map.get());
  ASSERT_EQ(map->count, pages);
  ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), "big.pdf", 0, fragment.doc()), 1);
  for (int i = 0; i < pages; i += 997) EXPECT_EQ(map->entries[i].pageIndex, i);
}

// Entry added but its fragment never closed: Find does not return it.
TEST(PageLinkMap, EntriesOfAnOpenFragmentAreNotFound) {
  MapPtr map = NewMap();
  ASSERT_EQ(DAPageLinkMapAdd(map.get(), 3, 7), 0u);
  char name[16] = {};
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 3, nullptr, nullptr, name, sizeof name, nullptr), 0);
}

TEST(PageLinkMap, NamesAreCopiedOnlyWhenTheyFit) {
  NewDoc fragment;
  MapPtr map = NewMap();
  ASSERT_EQ(DAPageLinkMapAdd(map.get(), 3, 7), 0u);
  ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), "dir/a.pdf", 0, fragment.doc()), 1);

  // "dir/a.pdf" is 9 bytes plus its terminator. A 9-byte buffer fails, and neither the buffer nor
  // index is written. The 10-byte buffer succeeds.
  char small[9];
  std::memset(small, 'x', sizeof small);
  int32_t index = -1;
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 3, nullptr, &index, small, sizeof small, nullptr), 0);
  EXPECT_EQ(std::string(small, sizeof small), std::string(sizeof small, 'x'));
  EXPECT_EQ(index, -1);

  char exact[10];
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 3, nullptr, &index, exact, sizeof exact, nullptr), 1);
  EXPECT_STREQ(exact, "dir/a.pdf");
  EXPECT_EQ(index, 0);  // page 7 is not in the (empty) fragment
}

TEST(PageLinkMap, WideNamesStayUtf16) {
  NewDoc fragment;
  MapPtr map = NewMap();
  ASSERT_EQ(DAPageLinkMapAdd(map.get(), 3, 7), 0u);
  // The name is 8 UTF-16 units. With its terminator it needs 18 bytes, and the 64-byte buffer
  // holds it.
  const char16_t* wideName = u"\u00fcber.pdf";
  ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), wideName, 1, fragment.doc()), 1);
  char16_t name[32] = {};
  uint32_t wide = 0;
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 3, nullptr, nullptr, name, sizeof name, &wide), 1);
  EXPECT_EQ(std::u16string(name), std::u16string(wideName));
  EXPECT_EQ(wide, 1u);
  // Ten bytes hold only four units and the terminator.
  EXPECT_EQ(DAPageLinkMapFind(map.get(), 3, nullptr, nullptr, name, 10, &wide), 0);
}

TEST(PageLinkMap, OverflowIsReportedOnce) {
  sbtest::ReportCapture capture;
  MapPtr map = NewMap();
  // Fills the map to exactly kDAPageLinkMapEntries. Reaching capacity is not yet an error, which
  // the next line checks.
  for (int32_t i = 0; i < kDAPageLinkMapEntries; ++i) {
    ASSERT_EQ(DAPageLinkMapAdd(map.get(), static_cast<uint32_t>(i + 1), 1), 0u);
  }
  EXPECT_FALSE(capture.Reported(kErrTooManyPagesToUpdate));
  // Each add past capacity fails and count stays at capacity. The log check below expects the
  // report line exactly once across both failures.
  EXPECT_EQ(DAPageLinkMapAdd(map.get(), 1, 1), static_cast<ErrorNumber>(kErrTooManyPagesToUpdate));
  EXPECT_EQ(DAPageLinkMapAdd(map.get(), 2, 1), static_cast<ErrorNumber>(kErrTooManyPagesToUpdate));
  EXPECT_EQ(map->count, kDAPageLinkMapEntries);
  const std::string log = capture.Text();
  const std::string line = "(14000)  from source code";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

TEST(PageLinkMap, FreeReleasesEveryName) {
  NewDoc fragment;
  // The pages heap is made before the block count is taken, so it is not counted against the map.
  datest::PagesHeap(fragment.doc());  // made on first use; not the map's
  const int32_t before = MMGetBlockCount();
  {
    MapPtr map = NewMap();
    for (uint32_t page = 1; page <= 300; ++page) {
      ASSERT_EQ(DAPageLinkMapAdd(map.get(), page, 1), 0u);
    }
    ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), "a.pdf", 0, fragment.doc()), 1);
    // Each of the 300 entries adds at least one block after the close. Leaving the scope frees the
    // map, and the count returns to where it started.
    EXPECT_GE(MMGetBlockCount(), before + 300);
  }
  EXPECT_EQ(MMGetBlockCount(), before);
}

// Lookups after every close: each finds the first fragment that received the page, also when
// more fragments were closed since the last lookup, and never a fragment still open.
TEST(PageLinkMap, LookupsBetweenClosesFindTheFirstFragment) {
  NewDoc fragment;
  MapPtr map = NewMap();
  // Gives the fragment name Find reports for a page, or "none" when Find returns 0.
  const auto holder = [&](uint32_t page) {
    char name[16] = {};
    return DAPageLinkMapFind(map.get(), page, nullptr, nullptr, name, sizeof name, nullptr) == 1
               ? std::string(name)
               : std::string("none");
  };
  // Step c has no lookups, so at step d two closes have passed since the last lookup. Pages 6, 5
  // and 3 are added again under d but keep their first holders. Only page 7 is new to d.
  const struct {
    const char* fragment;
    std::vector<uint32_t> pages;
    std::vector<std::pair<uint32_t, std::string>> beforeClose, afterClose;
  } steps[] = {
      {"a.pdf", {3, 4}, {{3, "none"}}, {{3, "a.pdf"}, {4, "a.pdf"}}},
      {"b.pdf", {4, 5}, {{5, "none"}, {4, "a.pdf"}}, {{5, "b.pdf"}, {4, "a.pdf"}}},
      {"c.pdf", {6}, {}, {}},
      {"d.pdf",
       {6, 5, 3, 7},
       {{7, "none"}},
       {{6, "c.pdf"}, {5, "b.pdf"}, {3, "a.pdf"}, {7, "d.pdf"}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.fragment);
    for (uint32_t page : step.pages) ASSERT_EQ(DAPageLinkMapAdd(map.get(), page, 1), 0u);
    for (const auto& [page, want] : step.beforeClose) EXPECT_EQ(holder(page), want) << page;
    ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), step.fragment, 0, fragment.doc()), 1);
    for (const auto& [page, want] : step.afterClose) EXPECT_EQ(holder(page), want) << page;
  }
}

// Named destinations recorded by the fragments that define them: a name is found with the page
// of its first place in the source's tree, whatever order the fragments recorded it in.
TEST(PageLinkMap, NamesAreFoundByTheirBytes) {
  MapPtr map = NewMap();
  uint32_t page = 0;
  EXPECT_EQ(DAPageLinkMapHasNames(map.get()), 0);
  EXPECT_EQ(DAPageLinkMapFindName(map.get(), "a", 1, &page), 0);
  // "dup" is added three times with fourth arguments 9, 2 and 5. The case table expects page 20,
  // from the entry with the lowest of these (2), although it was added second.
  ASSERT_EQ(DAPageLinkMapAddName(map.get(), "dup", 3, 9, 40), 0u);
  ASSERT_EQ(DAPageLinkMapAddName(map.get(), "dup", 3, 2, 20), 0u);
  ASSERT_EQ(DAPageLinkMapAddName(map.get(), "dup", 3, 5, 30), 0u);
  const char wide[] = "\xfe\xff\0a\0";  // bytes with zeros in them
  // Length is passed explicitly because the bytes hold zeros. The cases show a lookup must match
  // the full length: the same bytes with length 3, or the prefix "du", are not found.
  ASSERT_EQ(DAPageLinkMapAddName(map.get(), wide, 4, 1, 50), 0u);
  // An empty name of length 0 is stored and found like any other.
  ASSERT_EQ(DAPageLinkMapAddName(map.get(), "", 0, 0, 60), 0u);
  EXPECT_EQ(DAPageLinkMapHasNames(map.get()), 1);
  const struct {
    const char* bytes;
    int32_t length;
    int found;
    uint32_t page;
  } cases[] = {
      {"dup", 3, 1, 20}, {wide, 4, 1, 50}, {wide, 3, 0, 0}, {"", 0, 1, 60}, {"du", 2, 0, 0},
  };
  for (const auto& c : cases) {
    // Reset before each lookup so that a miss reads 0 whether or not FindName writes page.
    page = 0;
    EXPECT_EQ(DAPageLinkMapFindName(map.get(), c.bytes, c.length, &page), c.found) << c.length;
    EXPECT_EQ(page, c.page) << c.length;
  }
}

}  // namespace page_link_map_test
