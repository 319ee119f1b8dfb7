#include "pdflib/xref/xref.h"

#include <gtest/gtest.h>

#include <string>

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
