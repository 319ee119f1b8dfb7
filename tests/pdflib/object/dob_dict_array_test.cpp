// Dictionaries and arrays: chained blocks, order, replacement, gaps and bounds.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace dob_dict_array_test {

using sbtest::ReportCapture;
using Entries = std::vector<std::pair<SBAtom, int32_t>>;

// Each test gets a fresh heap and report capture. No test frees its dictionaries or arrays itself;
// destroying the heap at teardown is the only cleanup.
class DobContainerTest : public ::testing::Test {
 protected:
  // The final 0 keeps this heap out of the registry that MMGetHeapCount counts.
  void SetUp() override { ASSERT_EQ(MMCreateHeap(&heap_, 2000, SRC_LINE_FILE, 0), 0u); }
  void TearDown() override { MMDestroyHeap(heap_); }

  // Keys and integer values of a dictionary in order.
  std::vector<std::pair<SBAtom, int32_t>> EntriesOf(const DobObject& dictionary) {
    std::vector<std::pair<SBAtom, int32_t>> entries;
    int32_t count = 0;
    EXPECT_EQ(DobDictGetCountDirect(&dictionary, &count), 0u);
    // The dictionary is walked by entry index from 0 to count − 1, so the result is in storage
    // order. Each value must be an integer; any other value makes DobGetIntDirect fail and records
    // a test failure.
    for (int32_t i = 0; i < count; ++i) {
      SBAtom key = 0;
      DobObject* value = nullptr;
      EXPECT_EQ(DobDictGetEntryDirect(&dictionary, i, &key, &value), 0u);
      int32_t number = 0;
      EXPECT_EQ(DobGetIntDirect(value, &number), 0u);
      entries.emplace_back(key, number);
    }
    return entries;
  }

  // Lets tests ask with Reported whether an error number was reported during the test.
  ReportCapture reports_;
  MMHeap heap_ = nullptr;
};


TEST_F(DobContainerTest, DictionariesKeepInsertionOrderAcrossBlocksAndReplaceInPlace) {
  // Ten keys exceed every one of these capacities, so insertion order is checked across growth
  // from 0, 1, 2 and 8 starting slots.
  for (int32_t capacity : {0, 1, 2, 8}) {
    SCOPED_TRACE(capacity);
    DobObject dictionary = DobNullValue();
    ASSERT_EQ(DobInitDict(&dictionary, capacity, heap_, nullptr), 0u);
    Entries expected;
    for (SBAtom key = 10; key < 20; ++key) {
      ASSERT_EQ(DobDictPutDirect(&dictionary, key, DobInt, key * 100, heap_), 0u);
      expected.emplace_back(key, static_cast<int32_t>(key * 100));
    }
    // Replacing keeps the entry where it was.
    ASSERT_EQ(DobDictPut(&dictionary, 10, DobInt, 1, heap_, nullptr), 0u);
    ASSERT_EQ(DobDictPutDirect(&dictionary, 19, DobInt, 2, heap_), 0u);
    ASSERT_EQ(DobDictPutDirect(&dictionary, 15, DobInt, 3, heap_), 0u);
    // Key k went in at index k − 10, so keys 10, 19 and 15 are at expected[0], [9] and [5]. A
    // replacement must change only the value at that index.
    expected[0].second = 1;
    expected[9].second = 2;
    expected[5].second = 3;
    EXPECT_EQ(EntriesOf(dictionary), expected);

    DobObject* value = nullptr;
    // Get hands back a pointer to the stored value; its raw value is 3, the integer given by the
    // last put on key 15.
    ASSERT_EQ(DobDictGet(&dictionary, 15, &value, heap_, nullptr), 0u);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(DobGetRawValue(value), 3u);
    EXPECT_EQ(DobDictHasKey(&dictionary, 19, heap_, nullptr), 1);
  }
}

TEST_F(DobContainerTest, RemovingAKeyKeepsTheOthersInOrderInEveryBlock) {
  // Capacity 2 chains blocks of two: keys at a block's start, middle and end, and the last.
  for (SBAtom removed : {10, 11, 13, 19, 99}) {
    SCOPED_TRACE(removed);
    DobObject dictionary = DobNullValue();
    ASSERT_EQ(DobInitDict(&dictionary, 2, heap_, nullptr), 0u);
    Entries expected;
    for (SBAtom key = 10; key < 20; ++key) {
      ASSERT_EQ(DobDictPutDirect(&dictionary, key, DobInt, key, heap_), 0u);
      // Key 99 is never put, so its case expects all ten keys to stay.
      if (key != removed) expected.emplace_back(key, static_cast<int32_t>(key));
    }
    // Removing an absent key (99) still returns 0 and changes nothing.
    ASSERT_EQ(DobDictRemove(&dictionary, removed, heap_, nullptr), 0u);
    EXPECT_EQ(EntriesOf(dictionary), expected);
    EXPECT_EQ(DobDictHasKey(&dictionary, removed, heap_, nullptr), 0);
    // A put afterwards appends at the end, and a removed key can come back.
    ASSERT_EQ(DobDictPutDirect(&dictionary, removed, DobInt, 7, heap_), 0u);
    // The key put back goes after the last entry, not into the place it was removed from.
    expected.emplace_back(removed, 7);
    EXPECT_EQ(EntriesOf(dictionary), expected);
  }
  DobObject number = DobNullValue();
  DobInitInt(&number, 3);
  // Remove on an integer gives kErrDictExpected rather than treating it as an empty dictionary.
  EXPECT_EQ(DobDictRemoveDirect(&number, 1), kErrDictExpected);
}

TEST_F(DobContainerTest, AbsentKeysAndUnusedSlots) {
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobInitDict(&dictionary, 8, heap_, nullptr), 0u);
  // Unused slots hold key 0: the key test must not look at them.
  EXPECT_EQ(DobDictHasKey(&dictionary, 0, heap_, nullptr), 0);
  DobObject* value = &dictionary;
  // value starts at a non-null address so the test can see Get overwrite it with null. A missing
  // key is a success with a null result, not an error.
  ASSERT_EQ(DobDictGet(&dictionary, 0, &value, heap_, nullptr), 0u);
  EXPECT_EQ(value, nullptr);
  // The type of a null object reads as 0.
  EXPECT_EQ(DobGetType(value, heap_, nullptr), 0u);
  ASSERT_EQ(DobDictPutDirect(&dictionary, 3, DobBoolean, 1, heap_), 0u);
  // Key 4 is absent while key 3 is present, so Get must compare keys and not just find a used
  // slot.
  ASSERT_EQ(DobDictGet(&dictionary, 4, &value, heap_, nullptr), 0u);
  EXPECT_EQ(value, nullptr);
  // An index beyond the count hands out nothing.
  SBAtom key = 77;
  value = &dictionary;
  // Both outputs keep the values set just before the call (77 and &dictionary), and the call still
  // returns 0.
  EXPECT_EQ(DobDictGetEntryDirect(&dictionary, 1, &key, &value), 0u);
  EXPECT_EQ(key, 77u);
  EXPECT_EQ(value, &dictionary);
}

TEST_F(DobContainerTest, DictionaryErrors) {
  DobObject number = DobNullValue();
  DobInitInt(&number, 1);
  DobObject* value = nullptr;
  int32_t count = 0;
  // Get, put and count on a non-dictionary return kErrDictExpected, while HasKey has no error
  // result and just answers 0.
  EXPECT_EQ(DobDictGet(&number, 1, &value, heap_, nullptr), kErrDictExpected);
  EXPECT_EQ(DobDictPutDirect(&number, 1, DobInt, 1, heap_), kErrDictExpected);
  EXPECT_EQ(DobDictGetCountDirect(&number, &count), kErrDictExpected);
  EXPECT_EQ(DobDictHasKey(&number, 1, heap_, nullptr), 0);
  DobObject broken = DobNullValue();
  // Only the type is set to dictionary; there is no storage behind it. Put and get then report
  // kErrDictCorrupt, and HasKey again answers 0.
  DobSetRawType(&broken, DobDict);
  EXPECT_EQ(DobDictPutDirect(&broken, 1, DobInt, 1, heap_), kErrDictCorrupt);
  EXPECT_EQ(DobDictGet(&broken, 1, &value, heap_, nullptr), kErrDictCorrupt);
  EXPECT_EQ(DobDictHasKey(&broken, 1, heap_, nullptr), 0);
  // A negative starting capacity is refused.
  EXPECT_EQ(DobInitDict(&broken, -1, heap_, nullptr), kErrBadParameter);
}

TEST_F(DobContainerTest, DictionaryWithoutAHeapOfItsOwnGrowsInItsHeap) {
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobInitDict(&dictionary, 1, heap_, nullptr), 0u);
  // Both puts pass a null heap. The second one goes past capacity 1 and still succeeds, and both
  // entries read back in order.
  ASSERT_EQ(DobDictPutDirect(&dictionary, 1, DobInt, 1, nullptr), 0u);
  ASSERT_EQ(DobDictPutDirect(&dictionary, 2, DobInt, 2, nullptr), 0u);
  EXPECT_EQ(EntriesOf(dictionary), (Entries{{1, 1}, {2, 2}}));
}

// The elements of an array as (type, value) pairs.
std::vector<std::pair<uint32_t, uintptr_t>> Elements(const DobObject& array) {
  std::vector<std::pair<uint32_t, uintptr_t>> elements;
  int32_t length = 0;
  EXPECT_EQ(DobArrayGetLengthDirect(&array, &length), 0u);
  // The type and value fields are read directly, so a gap shows up as (DobNull, 0) and an integer
  // as (DobInt, n).
  for (int32_t i = 0; i < length; ++i) {
    DobObject* element = nullptr;
    EXPECT_EQ(DobArrayGetDirect(&array, i, &element), 0u);
    elements.emplace_back(element->type, element->value);
  }
  return elements;
}

TEST_F(DobContainerTest, ArrayPutsBeyondTheEndLeaveNullGaps) {
  struct Case {
    int32_t length;
    int32_t growth;
  };
  for (const Case& c : {Case{3, 0}, Case{3, 10}, Case{0, 0}, Case{0, 2}}) {
    // The trace encodes the case as length × 100 + growth, for example 310 for length 3 with
    // growth 10.
    SCOPED_TRACE(c.length * 100 + c.growth);
    DobObject array = DobNullValue();
    // The first c.length elements start out as nulls, which is why expected is filled with
    // (DobNull, 0).
    ASSERT_EQ(DobInitArray(&array, c.length, c.growth, heap_), 0u);
    std::vector<std::pair<uint32_t, uintptr_t>> expected(static_cast<size_t>(c.length),
                                                         {DobNull, 0});
    DobObject value = DobNullValue();
    DobInitInt(&value, 66);
    // A put at index 6 raises the length to 7 and leaves every index between the old length and 6
    // null.
    ASSERT_EQ(DobArrayPutDirect(&array, &value, 6, heap_), 0u);
    expected.resize(7, {DobNull, 0});
    expected[6] = {DobInt, 66};
    DobInitInt(&value, 1);
    // An append after that goes to index 7, just behind the element at 6.
    ASSERT_EQ(DobArrayPut(&array, &value, kDobAppend, heap_, nullptr), 0u);
    expected.emplace_back(DobInt, 1);
    DobInitInt(&value, 2);
    // A put inside the length replaces only that element.
    ASSERT_EQ(DobArrayPutDirect(&array, &value, 1, heap_), 0u);
    expected[1] = {DobInt, 2};
    EXPECT_EQ(Elements(array), expected);
  }
}

TEST_F(DobContainerTest, TruncatingAnArrayLeavesNullsBehindItsNewEnd) {
  for (int32_t growth : {1, 3, 10}) {
    SCOPED_TRACE(growth);
    DobObject array = DobNullValue();
    ASSERT_EQ(DobInitArray(&array, 0, growth, heap_), 0u);
    DobObject value = DobNullValue();
    for (int32_t i = 0; i < 7; ++i) {
      DobInitInt(&value, i);
      ASSERT_EQ(DobArrayPutDirect(&array, &value, kDobAppend, heap_), 0u);
    }
    ASSERT_EQ(DobArrayTruncateDirect(&array, 9), 0u);  // longer: nothing changes
    // After the truncate to 2, only the integers 0 and 1 remain.
    ASSERT_EQ(DobArrayTruncateDirect(&array, 2), 0u);
    EXPECT_EQ(Elements(array),
              (std::vector<std::pair<uint32_t, uintptr_t>>{{DobInt, 0}, {DobInt, 1}}));
    // A put beyond the new end finds no element of before in between.
    DobInitInt(&value, 9);
    ASSERT_EQ(DobArrayPutDirect(&array, &value, 5, heap_), 0u);
    EXPECT_EQ(Elements(array), (std::vector<std::pair<uint32_t, uintptr_t>>{
                                   {DobInt, 0}, {DobInt, 1}, {DobNull, 0}, {DobNull, 0},
                                   {DobNull, 0}, {DobInt, 9}}));
    // Truncating to 0 empties the array; a negative length is refused.
    ASSERT_EQ(DobArrayTruncateDirect(&array, 0), 0u);
    EXPECT_TRUE(Elements(array).empty());
    EXPECT_EQ(DobArrayTruncateDirect(&array, -1), kErrBadParameter);
  }
}

TEST_F(DobContainerTest, ArrayAppendsFillManyBlocksInOrder) {
  DobObject array = DobNullValue();
  // With growth 3, the fifty appends need many blocks. The elements must still read back in append
  // order, with the value of each equal to its index.
  ASSERT_EQ(DobInitArray(&array, 0, 3, heap_), 0u);
  std::vector<std::pair<uint32_t, uintptr_t>> expected;
  for (int32_t i = 0; i < 50; ++i) {
    DobObject value = DobNullValue();
    DobInitInt(&value, i);
    ASSERT_EQ(DobArrayPutDirect(&array, &value, kDobAppend, heap_), 0u);
    expected.emplace_back(DobInt, static_cast<uint32_t>(i));
  }
  EXPECT_EQ(Elements(array), expected);
}

// Runs cover the array once, in order, block by block, and stop at its length even where
// the last block has room to spare; a run may start anywhere, also behind the cursor.
TEST_F(DobContainerTest, ArrayRunsCoverEveryElementOnceInOrder) {
  DobObject array = DobNullValue();
  ASSERT_EQ(DobInitArray(&array, 4, 3, heap_), 0u);  // blocks of 4, 3, 3, 3...
  for (int32_t i = 0; i < 11; ++i) {
    DobObject value = DobNullValue();
    DobInitInt(&value, i);
    ASSERT_EQ(DobArrayPutDirect(&array, &value, i, heap_), 0u);
  }
  struct Case {
    int32_t start;
    std::vector<int32_t> runLengths;
  };
  // Worked example: blocks hold 0–3, 4–6, 7–9 and 10. Starting at 2 gives runs 2, 3, 3, 1.
  // Starting at 5 gives 2, 3, 1. The last run is 1 because the length is 11, even though that
  // block has room for 3. The starts 10, 5 and 1 move backwards, so a run may begin behind the
  // previous one.
  const Case cases[] = {{0, {4, 3, 3, 1}}, {2, {2, 3, 3, 1}}, {10, {1}}, {5, {2, 3, 1}}, {1, {3, 3, 3, 1}}};
  for (const Case& c : cases) {
    std::vector<int32_t> lengths;
    int32_t next = c.start;
    while (next < 11) {
      DobObject* run = nullptr;
      int32_t count = 0;
      // A run is a pointer to count consecutive DobObjects; the loop below indexes run[k]
      // directly.
      ASSERT_EQ(DobArrayRunDirect(&array, next, &run, &count), 0u) << c.start;
      ASSERT_GT(count, 0);
      for (int32_t k = 0; k < count; ++k) EXPECT_EQ(run[k].value, static_cast<uint32_t>(next + k));
      lengths.push_back(count);
      next += count;
    }
    EXPECT_EQ(next, 11);
    EXPECT_EQ(lengths, c.runLengths) << "from " << c.start;
  }
  DobObject* run = nullptr;
  int32_t count = 0;
  // A start equal to the length (11) or negative is refused, a null run pointer gives
  // kErrNullParameter, and an array with no storage gives kErrArrayCorrupt.
  EXPECT_EQ(DobArrayRunDirect(&array, 11, &run, &count), kErrBadParameter);
  EXPECT_EQ(DobArrayRunDirect(&array, -1, &run, &count), kErrBadParameter);
  EXPECT_EQ(DobArrayRunDirect(&array, 0, nullptr, &count), kErrNullParameter);
  DobObject broken = DobNullValue();
  DobSetRawType(&broken, DobArray);
  EXPECT_EQ(DobArrayRunDirect(&broken, 0, &run, &count), kErrArrayCorrupt);
}

TEST_F(DobContainerTest, AFarIndexDoesNotBuildALongChain) {
  DobObject array = DobNullValue();
  ASSERT_EQ(DobInitArray(&array, 0, 0, heap_), 0u);
  DobObject value = DobNullValue();
  DobInitInt(&value, 5);
  // A single put at index 100000 into an empty array with growth 0 gives a length of 100001. Every
  // element before it reads as null.
  ASSERT_EQ(DobArrayPutDirect(&array, &value, 100000, heap_), 0u);
  int32_t length = 0;
  ASSERT_EQ(DobArrayGetLengthDirect(&array, &length), 0u);
  EXPECT_EQ(length, 100001);
  DobObject* element = nullptr;
  ASSERT_EQ(DobArrayGetDirect(&array, 99999, &element), 0u);
  EXPECT_EQ(element->type, static_cast<uint32_t>(DobNull));
  ASSERT_EQ(DobArrayGetDirect(&array, 100000, &element), 0u);
  EXPECT_EQ(element->value, 5u);
  // Fewer than five heap blocks after the put show the gap was not built as a long chain of small
  // blocks.
  EXPECT_LT(MMCountHeapBlocks(heap_), 5);
  // Beyond what a heap block can ever hold.
  EXPECT_EQ(DobArrayPutDirect(&array, &value, INT32_MAX - 1, heap_), kErrNoMem);
  // INT32_MAX is refused as a bad parameter rather than running out of memory. The resulting
  // length, index + 1, would not fit the int32_t length.
  EXPECT_EQ(DobArrayPutDirect(&array, &value, INT32_MAX, heap_), kErrBadParameter);
}

TEST_F(DobContainerTest, ArrayBoundsAndErrors) {
  DobObject array = DobNullValue();
  // With length 2, indices 0 and 1 are valid, and 2 and −1 are refused below.
  ASSERT_EQ(DobInitArray(&array, 2, 0, heap_), 0u);
  DobObject* element = nullptr;
  EXPECT_EQ(DobArrayGetDirect(&array, 2, &element), kErrBadParameter);
  EXPECT_EQ(DobArrayGetDirect(&array, -1, &element), kErrBadParameter);
  EXPECT_EQ(DobArrayGet(&array, 1, &element, heap_, nullptr), 0u);
  DobObject value = DobNullValue();
  // A negative index other than kDobAppend is refused.
  EXPECT_EQ(DobArrayPutDirect(&array, &value, -3, heap_), kErrBadParameter);
  DobObject number = DobNullValue();
  DobInitInt(&number, 1);
  int32_t length = 0;
  // Array calls on an integer give kErrArrayExpected.
  EXPECT_EQ(DobArrayGetLengthDirect(&number, &length), kErrArrayExpected);
  EXPECT_EQ(DobArrayPutDirect(&number, &value, 0, heap_), kErrArrayExpected);
  DobObject broken = DobNullValue();
  DobSetRawType(&broken, DobArray);
  // An array type with no storage behind it gives kErrArrayCorrupt.
  EXPECT_EQ(DobArrayGetDirect(&broken, 0, &element), kErrArrayCorrupt);
  EXPECT_EQ(DobInitArray(&broken, -1, 0, heap_), kErrBadParameter);
}

}  // namespace dob_dict_array_test
