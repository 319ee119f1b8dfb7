#include "pdflib/xref/xref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pdflib/parser/parse_fixture.h"

namespace xref_table_test {

using parsetest::ReportCapture;

class XRefTable : public ::testing::Test {
 protected:
  void TearDown() override {
    if (table_ != nullptr) XRDestroyTable(table_);
  }
  XRTable table_ = nullptr;
};

TEST_F(XRefTable, ANewTableHasEveryEntryUnset) {
  ASSERT_EQ(XRCreateTable(&table_, 5), 0u);
  EXPECT_EQ(XRGetCount(table_), 5);
  for (uint32_t n = 0; n < 5; ++n) {
    XREntry entry{};
    entry.fileOffset = 99;
    ASSERT_EQ(XRGetEntry(table_, n, &entry), 0u);
    EXPECT_EQ(entry.fileOffset, -1);
    EXPECT_EQ(entry.loaded, nullptr);
    EXPECT_EQ(entry.heap, nullptr);
    EXPECT_EQ(DobGetRawType(&entry.value), DobNull);
    EXPECT_EQ(entry.loading, 0u);
  }
}

TEST_F(XRefTable, AnEmptyTableIsAllowed) {
  ASSERT_EQ(XRCreateTable(&table_, 0), 0u);
  EXPECT_EQ(XRGetCount(table_), 0);
}

TEST_F(XRefTable, CountsNoFileCanHoldAreRefusedWith701) {
  for (const int32_t count : {-1, -2147483647 - 1, kXRMaxObjects + 1, 9000000}) {
    ReportCapture reports;
    XRTable table = reinterpret_cast<XRTable>(&reports);  // must be cleared
    EXPECT_EQ(XRCreateTable(&table, count), kErrXRef) << count;
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(reports.Reported(kErrXRef)) << count;
  }
}

TEST_F(XRefTable, ReadingBeyondTheCountGivesAFreeEntryAndNeverGrows) {
  ASSERT_EQ(XRCreateTable(&table_, 3), 0u);
  for (const uint32_t number : {3u, 4u, 100000u, 0xFFFFFFFFu}) {
    XREntry entry{};
    entry.fileOffset = 77;
    ASSERT_EQ(XRGetEntry(table_, number, &entry), 0u);
    EXPECT_EQ(entry.fileOffset, 0);
    EXPECT_EQ(entry.loaded, nullptr);
    EXPECT_EQ(XRGetEntryAddress(table_, number), nullptr);
  }
  EXPECT_EQ(XRGetCount(table_), 3);
}

TEST_F(XRefTable, WritingBeyondTheCountGrowsWithFreeEntries) {
  ASSERT_EQ(XRCreateTable(&table_, 3), 0u);
  XREntry* early = XRGetEntryAddress(table_, 2);
  ASSERT_NE(early, nullptr);
  XREntry entry{};
  entry.fileOffset = 1234;
  ASSERT_EQ(XRSetEntry(table_, 5000, &entry), 0u);
  EXPECT_EQ(XRGetCount(table_), 5001);
  EXPECT_EQ(XRGetEntryAddress(table_, 2), early);  // entries never move
  XREntry between{};
  ASSERT_EQ(XRGetEntry(table_, 4000, &between), 0u);
  EXPECT_EQ(between.fileOffset, 0);
  ASSERT_EQ(XRGetEntry(table_, 5000, &between), 0u);
  EXPECT_EQ(between.fileOffset, 1234);
}

TEST_F(XRefTable, GrowingAddsUnsetEntriesAndNeverShrinks) {
  ASSERT_EQ(XRCreateTable(&table_, 2), 0u);
  XREntry entry{};
  entry.fileOffset = 77;
  ASSERT_EQ(XRSetEntry(table_, 1, &entry), 0u);
  XREntry* early = XRGetEntryAddress(table_, 1);
  ASSERT_EQ(XRGrowTable(table_, 4000), 0u);
  EXPECT_EQ(XRGetCount(table_), 4000);
  EXPECT_EQ(XRGetEntryAddress(table_, 1), early);
  EXPECT_EQ(early->fileOffset, 77);
  for (uint32_t n : {2u, 2999u, 3000u, 3999u}) {
    EXPECT_EQ(XRGetEntryAddress(table_, n)->fileOffset, -1) << n;
  }
  ASSERT_EQ(XRGrowTable(table_, 10), 0u);
  EXPECT_EQ(XRGetCount(table_), 4000);
  ReportCapture reports;
  EXPECT_EQ(XRGrowTable(nullptr, 10), kErrNullParameter);
  EXPECT_EQ(XRGrowTable(table_, kXRMaxObjects + 1), kErrBadParameter);
  EXPECT_EQ(XRGetCount(table_), 4000);
}

// The numbers whose entries the table stores, walked as the loops over the table walk them.
std::vector<int32_t> StoredNumbers(XRTable table) {
  std::vector<int32_t> numbers;
  const int32_t count = XRGetCount(table);
  for (int32_t n = XRNextStoredNumber(table, 0); n < count; n = XRNextStoredNumber(table, n + 1))
    numbers.push_back(n);
  return numbers;
}

bool Holds(const std::vector<int32_t>& numbers, int32_t number) {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// A table as large as a file may claim, with entries written at both ends: it stores the few
// entries around them, reads and peeks at the others without storing them, and loops visit the
// stored ones only. A table that stored every number up to the largest took 400 MB here.
TEST_F(XRefTable, FarEntriesStoreOnlyWhatIsWritten) {
  const int32_t blocks = MMGetBlockCount();
  ASSERT_EQ(XRCreateTable(&table_, kXRMaxObjects), 0u);
  EXPECT_EQ(XRGetCount(table_), kXRMaxObjects);
  EXPECT_TRUE(StoredNumbers(table_).empty());
  const uint32_t far = kXRMaxObjects - 1;
  XREntry entry{};
  entry.fileOffset = 356;
  ASSERT_EQ(XRSetEntry(table_, far, &entry), 0u);
  entry.fileOffset = 15;
  ASSERT_EQ(XRSetEntry(table_, 1, &entry), 0u);
  XREntry* farEntry = XRPeekEntryAddress(table_, far);
  ASSERT_NE(farEntry, nullptr);
  EXPECT_EQ(farEntry->fileOffset, 356);

  // Reading and peeking in between store nothing.
  for (const uint32_t number : {2u, 4000000u, far - 1}) {
    XREntry read{};
    ASSERT_EQ(XRGetEntry(table_, number, &read), 0u);
    EXPECT_EQ(read.fileOffset, -1) << number;
  }
  EXPECT_EQ(XRPeekEntryAddress(table_, 4000000), nullptr);
  const std::vector<int32_t> stored = StoredNumbers(table_);
  EXPECT_TRUE(Holds(stored, 1));
  EXPECT_TRUE(Holds(stored, static_cast<int32_t>(far)));
  EXPECT_FALSE(Holds(stored, 4000000));
  EXPECT_LE(stored.size(), 1024u);
  EXPECT_LE(MMGetBlockCount() - blocks, 8);
  EXPECT_EQ(XRGetEntryAddress(table_, far), farEntry);  // the stored entry does not move
  EXPECT_EQ(XRNextStoredNumber(nullptr, 0), 0);
}

// One entry written in each block of 256 numbers over the whole range, as a table of one-entry
// subsections lists them: the table stores a few entries around each one written, not a block
// of 256 (that took 400 MB for such a file), and each reads back beside unwritten neighbours.
TEST_F(XRefTable, OneEntryInEachBlockOf256StoresFewEntriesAroundEach) {
  ASSERT_EQ(XRCreateTable(&table_, kXRMaxObjects), 0u);
  std::vector<uint32_t> written;
  for (uint32_t n = 200; n < static_cast<uint32_t>(kXRMaxObjects); n += 256) {
    XREntry entry{};
    entry.fileOffset = static_cast<int32_t>(n);
    ASSERT_EQ(XRSetEntry(table_, n, &entry), 0u) << n;
    written.push_back(n);
  }
  ASSERT_EQ(written.size(), 32768u);
  EXPECT_LE(StoredNumbers(table_).size(), written.size() * 16);
  for (const uint32_t n : written) {
    XREntry read{};
    ASSERT_EQ(XRGetEntry(table_, n, &read), 0u);
    ASSERT_EQ(read.fileOffset, static_cast<int32_t>(n));
    for (const uint32_t other : {n - 1, n + 1, n - 100, n + 50}) {
      if (other >= static_cast<uint32_t>(kXRMaxObjects)) continue;
      ASSERT_EQ(XRGetEntry(table_, other, &read), 0u);
      ASSERT_EQ(read.fileOffset, -1) << other;
    }
  }
  EXPECT_EQ(XRGetCount(table_), kXRMaxObjects);
}

// Entries no one wrote hold what the table was made or grown with (-1), or 0 where a write
// beyond the count made room, whether their block is made before or after the growth.
TEST_F(XRefTable, UnwrittenEntriesKeepTheirOffsetWhenTheirBlockIsMade) {
  ASSERT_EQ(XRCreateTable(&table_, 10), 0u);
  XREntry entry{};
  entry.fileOffset = 55;
  ASSERT_EQ(XRSetEntry(table_, 5, &entry), 0u);  // makes the first block, beyond the count too
  ASSERT_EQ(XRGrowTable(table_, 300), 0u);
  entry.fileOffset = 44;
  ASSERT_EQ(XRSetEntry(table_, 400, &entry), 0u);  // 300..399 made room: free
  ASSERT_EQ(XRGrowTable(table_, 1000), 0u);
  const struct {
    uint32_t number;
    int32_t offset;
  } cases[] = {{0, -1}, {5, 55}, {9, -1}, {10, -1}, {255, -1}, {256, -1}, {299, -1},
               {300, 0}, {399, 0},  {400, 44}, {401, -1}, {999, -1}, {1000, 0}};
  for (const bool made : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.number << (made ? " made" : ""));
      if (made && c.number < 1000) {
        XREntry* address = XRGetEntryAddress(table_, c.number);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->fileOffset, c.offset);
      }
      XREntry read{};
      ASSERT_EQ(XRGetEntry(table_, c.number, &read), 0u);
      EXPECT_EQ(read.fileOffset, c.offset);
      EXPECT_EQ(read.loaded, nullptr);
    }
  }
  EXPECT_EQ(XRGetCount(table_), 1000);
}

// The table's own bytes per entry a file lists, over the shapes that sparse and dense tables
// take: a whole block of entries made for each listed one cost 320-460 bytes where the entry
// itself is 40.
TEST_F(XRefTable, EachListedEntryCostsAtMost100BytesWhateverTheShape) {
  const struct {
    const char* shape;
    int32_t count;   // the trailer's /Size
    uint32_t first;  // the first number listed
    uint32_t every;  // a run starts every so many numbers
    uint32_t run;    // consecutive numbers listed in each run
  } shapes[] = {
      {"one in each block of 256", kXRMaxObjects, 128, 256, 1},
      {"one in every 8", kXRMaxObjects, 3, 8, 1},
      {"one in every 2", 1000000, 1, 2, 1},
      {"runs of 6 in every 64", kXRMaxObjects, 10, 64, 6},
      {"runs of 300 in every 1000", kXRMaxObjects, 0, 1000, 300},
      {"dense", 300000, 0, 1, 1},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.shape);
    XRTable table = nullptr;
    ASSERT_EQ(XRCreateTable(&table, s.count), 0u);
    size_t listed = 0;
    for (uint32_t start = s.first; start < static_cast<uint32_t>(s.count); start += s.every) {
      for (uint32_t n = start; n < start + s.run && n < static_cast<uint32_t>(s.count); ++n) {
        XREntry entry{};
        entry.fileOffset = static_cast<int32_t>(n % 7 == 0 ? 0 : n + 1);  // some free
        ASSERT_EQ(XRSetEntry(table, n, &entry), 0u) << n;
        ++listed;
      }
    }
    const double perEntry = static_cast<double>(XRGetTableBytes(table)) / listed;
    EXPECT_LE(perEntry, 100.0) << listed << " entries, " << XRGetTableBytes(table) << " bytes";
    // Listed entries read back, their unlisted neighbours stay unnamed.
    for (uint32_t start = s.first; start < static_cast<uint32_t>(s.count); start += s.every * 997) {
      XREntry read{};
      ASSERT_EQ(XRGetEntry(table, start, &read), 0u);
      EXPECT_EQ(read.fileOffset, static_cast<int32_t>(start % 7 == 0 ? 0 : start + 1)) << start;
      const uint32_t after = start + s.run;
      if (s.every > s.run && after < static_cast<uint32_t>(s.count)) {
        ASSERT_EQ(XRGetEntry(table, after, &read), 0u);
        EXPECT_EQ(read.fileOffset, -1) << after;
      }
    }
    XRDestroyTable(table);
  }
}

// Older sections fill the numbers a newer one left out, so entries arrive in any order: each
// reads back its own offset, none moves once made, and loops visit them in number order.
TEST_F(XRefTable, EntriesWrittenInAnyOrderStayWhereTheyWereMade) {
  ASSERT_EQ(XRCreateTable(&table_, 1000), 0u);
  std::vector<uint32_t> order;
  for (uint32_t n = 0; n < 1000; n += 3) order.push_back(n);
  // Descending, then a stride that jumps back and forth across blocks.
  std::reverse(order.begin(), order.end());
  for (uint32_t k = 0; k < 1000; ++k) order.push_back((k * 389 + 1) % 1000);
  std::vector<XREntry*> addresses(1000, nullptr);
  for (const uint32_t n : order) {
    if (addresses[n] != nullptr) continue;
    XREntry entry{};
    entry.fileOffset = static_cast<int32_t>(n) + 10;
    ASSERT_EQ(XRSetEntry(table_, n, &entry), 0u);
    addresses[n] = XRPeekEntryAddress(table_, n);
    ASSERT_NE(addresses[n], nullptr) << n;
  }
  std::vector<int32_t> expected(1000);
  for (uint32_t n = 0; n < 1000; ++n) {
    expected[n] = static_cast<int32_t>(n);
    EXPECT_EQ(XRPeekEntryAddress(table_, n), addresses[n]) << n;
    EXPECT_EQ(addresses[n]->fileOffset, static_cast<int32_t>(n) + 10) << n;
  }
  EXPECT_EQ(StoredNumbers(table_), expected);
}

TEST_F(XRefTable, NullArgumentsAreWarnedOnly) {
  ReportCapture reports;
  XREntry entry{};
  EXPECT_EQ(XRCreateTable(nullptr, 3), kErrNullParameter);
  EXPECT_EQ(XRGetEntry(nullptr, 0, &entry), kErrNullParameter);
  EXPECT_EQ(XRSetEntry(nullptr, 0, &entry), kErrNullParameter);
  ASSERT_EQ(XRCreateTable(&table_, 1), 0u);
  EXPECT_EQ(XRGetEntry(table_, 0, nullptr), kErrNullParameter);
  EXPECT_EQ(XRSetEntry(table_, 0, nullptr), kErrNullParameter);
  EXPECT_EQ(XRGetCount(nullptr), 0);
  XRDestroyTable(nullptr);
  EXPECT_TRUE(reports.NothingReported());
}

TEST_F(XRefTable, DumpWritesTheTableToStandardOutput) {
  ASSERT_EQ(XRCreateTable(&table_, 2), 0u);
  XREntry entry{};
  entry.fileOffset = 15;
  ASSERT_EQ(XRSetEntry(table_, 1, &entry), 0u);
  ::testing::internal::CaptureStdout();
  XRDumpTable(table_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Num entries: 2\n"
            "object #: 0    fileOffset: -1   memoryPtr: 0\n"
            "object #: 1    fileOffset: 15   memoryPtr: 0\n");
}

}  // namespace xref_table_test
