// The parse context's allocations and its lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "pdflib/content/cp_context.h"
#include "tests/pdflib/content/text_source_fixture.h"

namespace cp_context_test {

using cptest::QuietReports;

// A context with a heap, as a page parse makes it.
class HeapContext {
 public:
  HeapContext() : context_(CPNewParseContext()) {
    EXPECT_EQ(MMCreateHeap(&context_->heap, kCPHeapBlockSize, SRC_LINE_FILE, 1), 0u);
  }
  ~HeapContext() { CPDestroyParseContext(context_); }
  HeapContext(const HeapContext&) = delete;
  HeapContext& operator=(const HeapContext&) = delete;
  CPParseContext get() const { return context_; }

 private:
  CPParseContext context_;
};

TEST(ContentAllocation, BlocksAreAlignedDistinctAndWritable) {
  HeapContext context;
  std::set<uintptr_t> seen;
  for (int32_t size : {1, 4, 7, 8, 100, 15999, 16000, 16001, 70000, 3, 262146}) {
    SCOPED_TRACE(size);
    void* block = nullptr;
    ASSERT_EQ(CPAllocate(context.get(), size, &block), 0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    std::memset(block, 0xAB, static_cast<size_t>(size));  // ASan shows a short block
    EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(block)).second);
  }
  void* none = &context;
  EXPECT_EQ(CPAllocate(context.get(), 0, &none), 0u);
  EXPECT_EQ(none, nullptr);
}

// Chunks come from the heap uncleared and are cleared as they are cut: every allocation is
// zero-filled, across the clearing's steps and chunk ends, also in memory the system hands back
// dirty (the second round reuses the first round's).
TEST(ContentAllocation, EveryAllocationIsZeroFilledAsTheChunkIsCut) {
  const int32_t sizes[] = {8, 4000, 4096, 1, 5000, 12000, 16000, 24, 9000, 15000, 7, 40};
  for (int round = 0; round < 2; ++round) {
    HeapContext context;
    for (int pass = 0; pass < 4; ++pass) {  // several chunks
      for (int32_t size : sizes) {
        void* block = nullptr;
        ASSERT_EQ(CPAllocate(context.get(), size, &block), 0u);
        auto* bytes = static_cast<unsigned char*>(block);
        for (int32_t i = 0; i < size; ++i) {
          ASSERT_EQ(bytes[i], 0) << "round " << round << " pass " << pass << " size " << size
                                 << " at " << i;
        }
        std::memset(bytes, 0xAB, static_cast<size_t>(size));
      }
    }
  }
}

TEST(ContentAllocation, AnInterpretationStopsAtItsBudget) {
  QuietReports quiet;
  HeapContext context;
  // As if the page had already used nearly all of its share.
  context.get()->heapBytesOwn = kCPMaxHeapBytes - kCPHeapBlockSize - 100;
  void* block = nullptr;
  ASSERT_EQ(CPAllocate(context.get(), 8, &block), 0u);  // takes one more chunk
  for (int i = 0; i < 7999; ++i) ASSERT_EQ(CPAllocate(context.get(), 8, &block), 0u);
  EXPECT_EQ(CPAllocate(context.get(), 8, &block), kErrNoMemHeap);  // the next chunk is refused
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(CPAllocate(context.get(), 100000, &block), kErrNoMemHeap);
  EXPECT_LE(context.get()->heapBytesOwn, kCPMaxHeapBytes);
}

TEST(ContentAllocation, BadArguments) {
  QuietReports quiet;
  void* block = nullptr;
  EXPECT_EQ(CPAllocate(nullptr, 8, &block), kErrNullParameter);
  CPParseContext context = CPNewParseContext();
  EXPECT_EQ(CPAllocate(context, 8, &block), kErrNullParameter);  // no heap
  EXPECT_EQ(CPAllocate(context, 8, nullptr), kErrNullParameter);
  CPDestroyParseContext(context);
  EXPECT_EQ(CPDestroyParseContext(nullptr), kErrNullParameter);
}

TEST(ContentAllocation, DestroyFreesEverythingTheContextOwns) {
  const int32_t blocks = MMGetBlockCount();
  const int32_t heaps = MMGetHeapCount();
  cptest::MemoryPage page;
  page.AddForm("Fm", "BT (in the form) Tj ET");
  {
    cptest::Parsed parsed;
    page.Parse("BT (a) Tj [(b) -500 (c)] TJ ET /Fm Do " + std::string(40000, ' ') + "(x) Tj",
               &parsed);
    ASSERT_EQ(parsed.error, 0u);
    EXPECT_EQ(parsed.Items().size(), 4u);
  }
  EXPECT_EQ(MMGetBlockCount(), blocks);
  EXPECT_EQ(MMGetHeapCount(), heaps);
}

}  // namespace cp_context_test
