// Arena heaps: chains of large blocks from which zero-filled objects are cut by bumping a counter.
#include <cstring>
#include <mutex>

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"
#include "pdflib/util/util.h"

struct MMHeapBlock {
  uint32_t capacity;
  uint32_t used;
  MMHeapBlock* next;
  uint32_t registered;  // counted in the registry (recorded there or not)
  // Head block only: where the first-fit search starts. The blocks before it have less than
  // kUsefulRoom left, so a long chain is not walked again for every small object.
  MMHeapBlock* searchFrom;
  // Head block only: the last block of the chain (null: the head itself), where a request that
  // fits none of the few blocks searched goes.
  MMHeapBlock* tail;
  // Bytes of the data known to be zero or handed out. A block is zeroed as it is used, not
  // when it is made: a fragment's document makes several large heaps and uses little of most.
  uint32_t zeroed;
  // The data follows the header, 16-byte aligned.
};

namespace {

constexpr size_t kHeaderBytes = (sizeof(MMHeapBlock) + 15) & ~size_t{15};
constexpr size_t kSpareBytes = 16;
// Room below which a block is no longer searched (a few bytes per block go unused).
constexpr uint32_t kUsefulRoom = 64;
// Blocks with room, but too little for a request, looked at before it goes to the last block:
// a long chain of blocks each left with a little room is not walked for every object.
constexpr int kSearchedBlocks = 8;
// Zeroing runs this far ahead of the allocations, so that a slight overread still meets zeros.
constexpr uint32_t kZeroAhead = 4096;
constexpr int kRegistryEntries = 200;
constexpr int kAutoDumpCount = 12;

struct MMHeapEntry {
  int32_t line;
  char name[200];
  MMHeap heap;
};

// Heaps are created and destroyed by every thread; the registry has its own lock.
std::mutex gRegistryLock;
MMHeapEntry gRegistry[kRegistryEntries];
int32_t gHeapCount = 0;
bool gRegistryNeedsClear = true;
bool gAutoDumpDone = false;

unsigned char* DataOf(MMHeap block) { return reinterpret_cast<unsigned char*>(block) + kHeaderBytes; }

// Allocations are 8-byte aligned so that any record can live in a heap.
uint32_t Aligned(int32_t size) { return (static_cast<uint32_t>(size) + 7u) & ~7u; }

void Register(MMHeap heap, int32_t line, const char* name) {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  ++gHeapCount;
  if (gRegistryNeedsClear) {
    std::memset(gRegistry, 0, sizeof gRegistry);
    gRegistryNeedsClear = false;
  }
  for (auto& entry : gRegistry) {
    if (entry.heap != nullptr) continue;
    entry.heap = heap;
    entry.line = line;
    CopyStringN(entry.name, name != nullptr ? name : "", sizeof entry.name - 1);
    return;
  }
}

}  // namespace

ErrorNumber MMCreateHeap(MMHeap* heapOut, uint32_t capacity, int32_t line, const char* name,
                         int registerHeap) {
  bool dump = false;
  {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    if (gHeapCount >= kAutoDumpCount && !gAutoDumpDone) {
      gAutoDumpDone = true;
      dump = true;
    }
  }
  if (dump) MMDumpHeaps();

  auto* block = static_cast<MMHeap>(MMTrackedMalloc(kHeaderBytes + capacity + kSpareBytes, line, name));
  if (block == nullptr) {
    ReportError(kErrNoMemHeap, line, name);
    return kErrNoMemHeap;
  }
  std::memset(block, 0, kHeaderBytes);
  std::memset(DataOf(block) + capacity, 0, kSpareBytes);
  block->capacity = capacity;
  block->zeroed = 0;
  block->used = 0;
  block->next = nullptr;
  block->searchFrom = nullptr;
  block->tail = nullptr;
  if (heapOut != nullptr) *heapOut = block;
  if (registerHeap) {
    block->registered = 1;
    Register(block, line, name);
  }
  return 0;
}

namespace {

ErrorNumber AllocateInHeap(MMHeap heap, int32_t size, bool clear, void** pointerOut) {
  if (heap == nullptr) {
    if (pointerOut != nullptr) *pointerOut = nullptr;
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  if (size < 1) return 0;
  const uint32_t need = Aligned(size);
  MMHeap block = heap->searchFrom != nullptr ? heap->searchFrom : heap;
  bool leading = true;  // every block searched so far has less than kUsefulRoom left
  int searched = 0;     // blocks with room that were too small
  for (;;) {
    const bool sound = block->used <= block->capacity;
    if (block->capacity - block->used >= need && sound) {
      // First fit: later small requests still use room left in earlier blocks.
      unsigned char* data = DataOf(block) + block->used;
      block->used += need;
      if (!clear) {
        // Handed out as it is: the caller clears what it uses.
        if (block->used > block->zeroed) block->zeroed = block->used;
      } else if (block->used > block->zeroed) {
        const uint32_t ahead = block->capacity - block->used < kZeroAhead
                                   ? block->capacity
                                   : block->used + kZeroAhead;
        std::memset(DataOf(block) + block->zeroed, 0, ahead - block->zeroed);
        block->zeroed = ahead;
      }
      if (pointerOut != nullptr) *pointerOut = data;
      if (leading && block->capacity - block->used < kUsefulRoom && block->next != nullptr) {
        heap->searchFrom = block->next;
      }
      return 0;
    }
    if (leading && (!sound || block->capacity - block->used < kUsefulRoom)) {
      if (block->next != nullptr) heap->searchFrom = block->next;
    } else {
      leading = false;
      ++searched;
    }
    MMHeap last = heap->tail != nullptr ? heap->tail : heap;
    if (block->next == nullptr) {
      MMHeap added = nullptr;
      uint32_t capacity = block->capacity > need ? block->capacity : need;
      ErrorNumber err = MMCreateHeap(&added, capacity, 0, "MMAllocateBlockInHeap", 0);
      if (err != 0) return err;
      block->next = added;
      heap->tail = added;
      block = added;
    } else if (searched >= kSearchedBlocks && block != last) {
      block = last;
    } else {
      block = block->next;
    }
  }
}

}  // namespace

ErrorNumber MMAllocateBlockInHeap(MMHeap heap, int32_t size, void** pointerOut) {
  return AllocateInHeap(heap, size, true, pointerOut);
}

ErrorNumber MMAllocateUnclearedInHeap(MMHeap heap, int32_t size, void** pointerOut) {
  return AllocateInHeap(heap, size, false, pointerOut);
}

void MMDestroyHeap(MMHeap heap) {
  if (heap == nullptr) return;
  if (heap->registered) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    for (auto& entry : gRegistry) {
      if (entry.heap != heap) continue;
      entry.heap = nullptr;
      entry.line = 0;
      entry.name[0] = '\0';
    }
    // Only heaps that were counted are uncounted, so the count never drifts below the truth.
    --gHeapCount;
  }
  while (heap != nullptr) {
    MMHeap next = heap->next;
    MMTrackedFree(heap);
    heap = next;
  }
}

int32_t MMGetHeapCount() {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  return gHeapCount;
}

int32_t MMCountHeapBlocks(MMHeap heap) {
  int32_t count = 0;
  for (; heap != nullptr; heap = heap->next) ++count;
  return count;
}

void MMDumpHeaps() {
  std::lock_guard<std::mutex> lock(gRegistryLock);
  LogPrintf("number of heaps = %ld\r\n", static_cast<long>(gHeapCount));
  for (const auto& entry : gRegistry) {
    if (entry.heap == nullptr) continue;
    LogPrintf("%s %ld nodes=%ld\r\n", entry.name, static_cast<long>(entry.line),
              static_cast<long>(MMCountHeapBlocks(entry.heap)));
  }
  LogWriteString("\r\n");
}
