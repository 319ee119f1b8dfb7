/*
 * Tests the tracked allocator through the global block count that MMTrackedMalloc raises and
 * MMTrackedFree lowers. It also checks zero fill and overflow refusal in MMTrackedCalloc, and
 * small handles together with how the small-handle calls treat null. The count is always compared
 * with the value read at the start of a test, so blocks held elsewhere in the process do not
 * matter.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"

namespace tracked_test {

TEST(TrackedMemory, CountsBlocksBeyondTheRecordedOnes) {
  int32_t before = MMGetBlockCount();
  std::vector<void*> blocks;
  // Every tracked allocation adds exactly one to the count, and freeing them all brings it back to
  // where it started.
  for (int i = 0; i < 250; ++i) blocks.push_back(MMTrackedMalloc(16, SRC_LINE_FILE));
  EXPECT_EQ(MMGetBlockCount(), before + 250);
  for (void* p : blocks) MMTrackedFree(p);
  EXPECT_EQ(MMGetBlockCount(), before);
}

TEST(TrackedMemory, CallocZeroesAndRefusesOverflow) {
  auto* p = static_cast<unsigned char*>(MMTrackedCalloc(10, 10, SRC_LINE_FILE));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
  MMTrackedFree(p);
  // SIZE_MAX / 2 times 4 does not fit in size_t, so the call returns null instead of a block sized
  // by the wrapped-around product.
  EXPECT_EQ(MMTrackedCalloc(SIZE_MAX / 2, 4, SRC_LINE_FILE), nullptr);
}

TEST(TrackedMemory, SmallBlocksAndNullHandles) {
  MMHandle h = MMNewSmall(32, 1, SRC_LINE_FILE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MMIsBadSmall(h), 0);
  // A small handle is the address of its memory itself, and the memory comes back zeroed.
  EXPECT_EQ(MMGetSmallPointer(h), h);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<unsigned char*>(h)[i], 0);
  MMFreeSmall(h);
  // Null counts as a bad handle (1) and yields a null pointer.
  EXPECT_EQ(MMIsBadSmall(nullptr), 1);
  EXPECT_EQ(MMGetSmallPointer(nullptr), nullptr);
  MMFreeSmall(nullptr);  // a warning only
}

// Re-initialising while other threads allocate must neither deadlock nor corrupt the count:
// the lock is never re-created.
TEST(TrackedMemory, LeakInitWhileOtherThreadsAllocate) {
  int32_t before = MMGetBlockCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) MMTrackedFree(MMTrackedMalloc(8, SRC_LINE_FILE));
    });
  }
  // Four threads run 2000 malloc/free pairs each while this loop re-initialises 100 times. After
  // the joins the count must equal its starting value, so neither the re-initialising nor the
  // concurrent updates left it off.
  for (int i = 0; i < 100; ++i) MMLeakInit();
  for (auto& t : threads) t.join();
  EXPECT_EQ(MMGetBlockCount(), before);
}

}  // namespace tracked_test
