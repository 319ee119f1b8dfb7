#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"

namespace heaps_test {

TEST(Heaps, FirstFitServesLaterRequestsFromEarlierBlocks) {
  MMHeap heap = nullptr;
  ASSERT_EQ(MMCreateHeap(&heap, 96, SRC_LINE_FILE, 0), 0u);
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 56, &a), 0u);
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 56, &b), 0u);  // does not fit: a second block
  EXPECT_EQ(MMCountHeapBlocks(heap), 2);
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 32, &c), 0u);  // 40 bytes left in the first block
  EXPECT_EQ(MMCountHeapBlocks(heap), 2);
  EXPECT_EQ(static_cast<char*>(c) - static_cast<char*>(a), 56);
  MMDestroyHeap(heap);
}

// A block with less than 64 bytes left that a search has passed is not searched again: long
// chains are not walked for every small object; first fit holds for the blocks after it.
TEST(Heaps, AlmostFullBlocksPassedOverAreNotSearchedAgain) {
  MMHeap heap = nullptr;
  ASSERT_EQ(MMCreateHeap(&heap, 128, SRC_LINE_FILE, 0), 0u);
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  void* d = nullptr;
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 72, &a), 0u);  // 56 left
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 72, &b), 0u);  // a second block, 56 left
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 72, &c), 0u);  // passes both: a third block
  EXPECT_EQ(MMCountHeapBlocks(heap), 3);
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 8, &d), 0u);
  // The search starts at the second block: the first one was passed over when almost full.
  EXPECT_EQ(static_cast<char*>(d) - static_cast<char*>(b), 72);
  EXPECT_EQ(MMCountHeapBlocks(heap), 3);
  MMDestroyHeap(heap);
}

TEST(Heaps, LargeRequestGetsABlockOfItsOwnSize) {
  MMHeap heap = nullptr;
  ASSERT_EQ(MMCreateHeap(&heap, 64, SRC_LINE_FILE, 0), 0u);
  void* big = nullptr;
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 1000, &big), 0u);
  std::memset(big, 0xAB, 1000);  // the whole request is usable (ASan checks the bounds)
  EXPECT_EQ(MMCountHeapBlocks(heap), 2);
  void* next = nullptr;
  ASSERT_EQ(MMAllocateBlockInHeap(heap, 8, &next), 0u);  // served from the first block
  EXPECT_EQ(MMCountHeapBlocks(heap), 2);
  MMDestroyHeap(heap);
}

TEST(Heaps, AllocationsAreAlignedAndZero) {
  MMHeap heap = nullptr;
  ASSERT_EQ(MMCreateHeap(&heap, 1000, SRC_LINE_FILE, 0), 0u);
  for (int size : {1, 3, 7, 13, 20, 24}) {
    void* p = nullptr;
    ASSERT_EQ(MMAllocateBlockInHeap(heap, size, &p), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
    for (int i = 0; i < size; ++i) EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0);
  }
  MMDestroyHeap(heap);
}

// Blocks are zeroed as they are used: allocations past the part zeroed so far, in memory the
// system hands back dirty, still come out zero-filled up to the block's last byte.
TEST(Heaps, AllocationsPastTheZeroedPartOfABlockAreZero) {
  constexpr uint32_t kCapacity = 100000;
  const int sizes[] = {3000, 1500, 4096, 5000, 1, 30000, 8, 40000};
  for (int round = 0; round < 2; ++round) {
    MMHeap heap = nullptr;
    ASSERT_EQ(MMCreateHeap(&heap, kCapacity, SRC_LINE_FILE, 0), 0u);
    uint32_t used = 0;
    for (int size : sizes) {
      void* p = nullptr;
      ASSERT_EQ(MMAllocateBlockInHeap(heap, size, &p), 0u);
      auto* bytes = static_cast<unsigned char*>(p);
      for (int i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << "round " << round << " at " << used + i;
      std::memset(bytes, 0xAB, static_cast<size_t>(size));  // dirty for the next round's heap
      used += (static_cast<uint32_t>(size) + 7u) & ~7u;
    }
    // The rest of the block, to its last byte.
    void* last = nullptr;
    ASSERT_EQ(MMAllocateBlockInHeap(heap, static_cast<int32_t>(kCapacity - used), &last), 0u);
    EXPECT_EQ(MMCountHeapBlocks(heap), 1);
    auto* bytes = static_cast<unsigned char*>(last);
    for (uint32_t i = 0; i < kCapacity - used; ++i) ASSERT_EQ(bytes[i], 0) << "round " << round;
    std::memset(bytes, 0xAB, kCapacity - used);
    MMDestroyHeap(heap);
  }
}

// An uncleared piece is the caller's to clear; the heap neither clears it nor hands its bytes
// out again, and what it hands out cleared after it, in the same block, is zero.
TEST(Heaps, UnclearedPiecesLeaveLaterRequestsZeroFilled) {
  constexpr uint32_t kCapacity = 100000;
  struct Step {
    int32_t size;
    bool cleared;
  };
  const Step steps[] = {{5000, false}, {3000, true}, {100, false}, {8, true},
                        {20000, false}, {6000, true}, {64, true}, {30000, false}};
  for (int round = 0; round < 2; ++round) {
    MMHeap heap = nullptr;
    ASSERT_EQ(MMCreateHeap(&heap, kCapacity, SRC_LINE_FILE, 0), 0u);
    unsigned char* end = nullptr;
    std::vector<std::pair<unsigned char*, int32_t>> kept;  // the uncleared pieces
    for (const Step& step : steps) {
      void* p = nullptr;
      ASSERT_EQ(step.cleared ? MMAllocateBlockInHeap(heap, step.size, &p)
                             : MMAllocateUnclearedInHeap(heap, step.size, &p),
                0u);
      auto* bytes = static_cast<unsigned char*>(p);
      if (end != nullptr) {
        EXPECT_GE(bytes, end) << "round " << round << " size " << step.size;
      }
      end = bytes + step.size;
      if (step.cleared) {
        for (int32_t i = 0; i < step.size; ++i) {
          ASSERT_EQ(bytes[i], 0) << "round " << round << " size " << step.size << " at " << i;
        }
      }
      std::memset(bytes, 0xAB, static_cast<size_t>(step.size));  // dirty for the next round
      if (!step.cleared) kept.emplace_back(bytes, step.size);
    }
    // Clearing for later requests never reached back into a piece handed out uncleared.
    for (const auto& [bytes, size] : kept) {
      for (int32_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0xAB) << "round " << round;
    }
    EXPECT_EQ(MMCountHeapBlocks(heap), 1);
    MMDestroyHeap(heap);
  }
}

TEST(Heaps, NullHeapGivesNullParameterAndNullPointer) {
  void* p = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(MMAllocateBlockInHeap(nullptr, 10, &p), kErrNullParameter);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MMCountHeapBlocks(nullptr), 0);
  MMDestroyHeap(nullptr);  // ignored
}

TEST(Heaps, RegistryCountsOnlyRegisteredHeaps) {
  int32_t before = MMGetHeapCount();
  MMHeap registered = nullptr;
  MMHeap unregistered = nullptr;
  ASSERT_EQ(MMCreateHeap(&registered, 100, SRC_LINE_FILE, 1), 0u);
  ASSERT_EQ(MMCreateHeap(&unregistered, 100, SRC_LINE_FILE, 0), 0u);
  EXPECT_EQ(MMGetHeapCount(), before + 1);
  MMDestroyHeap(unregistered);
  EXPECT_EQ(MMGetHeapCount(), before + 1);
  MMDestroyHeap(registered);
  EXPECT_EQ(MMGetHeapCount(), before);
}

TEST(Heaps, ManyRegisteredHeapsBeyondTheRegistryStillWork) {
  int32_t before = MMGetHeapCount();
  std::vector<MMHeap> heaps(250);
  for (auto& heap : heaps) ASSERT_EQ(MMCreateHeap(&heap, 16, SRC_LINE_FILE, 1), 0u);
  EXPECT_EQ(MMGetHeapCount(), before + 250);
  for (auto& heap : heaps) MMDestroyHeap(heap);
  EXPECT_EQ(MMGetHeapCount(), before);
}

}  // namespace heaps_test
