/*
 * Exercises the block array calls: creation with an initial element count, reads by index through
 * MMBlockArrayElement, appends, counting and freeing. A read at an index past the count succeeds
 * and raises the count to one past that index, and every element in between reads as zero. The
 * address an append returns still holds that element after the array has grown far past it. A null
 * handle, a null count pointer and a negative index are refused with their error numbers. Each
 * test frees its array at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"

namespace block_arrays_test {

// Two fields of different widths, so the zero checks cover a whole element and not only its first
// word.
struct Element {
  int64_t a;
  int32_t b;
};

TEST(BlockArrays, FarIndexCreatesEveryBlockInBetween) {
  MMBlockArray array = nullptr;
  // The array starts with 10 elements, so the count is 10 before any element is touched.
  ASSERT_EQ(MMCreateBlockArray(10, 3000, sizeof(Element), 1, &array, SRC_LINE_FILE), 0u);
  int32_t count = 0;
  ASSERT_EQ(MMBlockArrayCount(array, &count), 0u);
  EXPECT_EQ(count, 10);
  void* far = nullptr;
  // Index 5000 is far past the count of 10. The read still succeeds, and it extends the array to
  // 5001 elements, one past the highest index asked for.
  ASSERT_EQ(MMBlockArrayElement(array, 5000, &far, SRC_LINE_FILE), 0u);
  ASSERT_EQ(MMBlockArrayCount(array, &count), 0u);
  EXPECT_EQ(count, 5001);
  // These indices sit on each side of 10 and of 3010, which is the initial count plus the 3000
  // given at creation. Both the elements made at creation and the ones made by the far read must
  // be zero.
  for (int32_t i : {0, 9, 10, 3009, 3010, 4999}) {
    void* e = nullptr;
    ASSERT_EQ(MMBlockArrayElement(array, i, &e, SRC_LINE_FILE), 0u);
    const auto* el = static_cast<Element*>(e);
    EXPECT_EQ(el->a, 0);
    EXPECT_EQ(el->b, 0);
  }
  ASSERT_EQ(MMBlockArrayCount(array, &count), 0u);
  EXPECT_EQ(count, 5001);  // reading inside the count does not change it
  EXPECT_EQ(MMFreeBlockArray(array), 0u);
}

TEST(BlockArrays, ElementsNeverMove) {
  MMBlockArray array = nullptr;
  // The array starts empty with 4, against 3000 above, so the 100 appends grow it many times over.
  // Each returned address is kept so it can be compared once all the growth is done.
  ASSERT_EQ(MMCreateBlockArray(0, 4, sizeof(Element), 0, &array, SRC_LINE_FILE), 0u);
  std::vector<Element*> seen;
  for (int i = 0; i < 100; ++i) {
    void* e = nullptr;
    ASSERT_EQ(MMBlockArrayAppend(array, &e), 0u);
    static_cast<Element*>(e)->a = i;
    seen.push_back(static_cast<Element*>(e));
  }
  for (int i = 0; i < 100; ++i) {
    void* e = nullptr;
    ASSERT_EQ(MMBlockArrayElement(array, i, &e, SRC_LINE_FILE), 0u);
    // The same address comes back for every index, holding the value written at append time, so
    // growth never moved an earlier element.
    EXPECT_EQ(e, seen[i]);
    EXPECT_EQ(static_cast<Element*>(e)->a, i);
  }
  MMFreeBlockArray(array);
}

TEST(BlockArrays, BadArgumentsAreRefused) {
  MMBlockArray array = nullptr;
  void* e = nullptr;
  int32_t count = 0;
  // A null array handle gives kErrNullParameter from the count, element and free calls alike.
  EXPECT_EQ(MMBlockArrayCount(nullptr, &count), kErrNullParameter);
  EXPECT_EQ(MMBlockArrayElement(nullptr, 0, &e, SRC_LINE_FILE), kErrNullParameter);
  EXPECT_EQ(MMFreeBlockArray(nullptr), kErrNullParameter);
  ASSERT_EQ(MMCreateBlockArray(2, 2, 8, 1, &array, SRC_LINE_FILE), 0u);
  EXPECT_EQ(MMBlockArrayCount(array, nullptr), kErrNullParameter);
  // A negative index is refused as a bad parameter; it does not grow the array the way a large
  // index does.
  EXPECT_EQ(MMBlockArrayElement(array, -1, &e, SRC_LINE_FILE), kErrBadParameter);
  MMFreeBlockArray(array);
}

}  // namespace block_arrays_test
