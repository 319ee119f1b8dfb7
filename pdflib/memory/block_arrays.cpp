// Block arrays: growable arrays of linked blocks whose elements never move.
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"

// Keeps a growable array as a chain of fixed blocks, each a header followed by its elements, so an
// element's address stays valid as the array grows. The first block is the array's handle and
// alone holds the count, growth settings and a lookup cache. MMBlockArrayElement walks the chain
// from the cached block, adds blocks as the index needs them and raises the count. Append asks for
// the element at index count, and freeing releases every block.
struct MMBlockArrayBlock {
  int32_t count;      // first block only: elements the array holds
  int32_t capacity;   // elements in this block
  MMBlockArrayBlock* next;
  int32_t growCount;  // first block only
  uint32_t elementSize;
  int32_t zeroFill;
  // First block only: where the last lookup ended, so that walks in order cost nothing.
  MMBlockArrayBlock* lastBlock;
  // Index of the first element held by lastBlock.
  int64_t lastBase;
  // Elements follow the header, 16-byte aligned.
};

namespace {

// Rounds the header up to a multiple of 16 (40 becomes 48), so element data starts 16 bytes past
// an aligned boundary.
constexpr size_t kHeaderBytes = (sizeof(MMBlockArrayBlock) + 15) & ~size_t{15};
constexpr size_t kSpareBytes = 4;

unsigned char* ElementsOf(MMBlockArray block) {
  return reinterpret_cast<unsigned char*>(block) + kHeaderBytes;
}

MMBlockArray NewBlock(int32_t capacity, uint32_t elementSize, bool zeroFill, int32_t line,
                      const char* sourcePath) {
  // The SIZE_MAX / 2 bound keeps capacity times elementSize, plus header and spare bytes, from
  // overflowing size_t.
  if (capacity < 0 || (elementSize != 0 && static_cast<size_t>(capacity) > (SIZE_MAX / 2) / elementSize)) {
    return nullptr;
  }
  size_t bytes = kHeaderBytes + static_cast<size_t>(capacity) * elementSize + kSpareBytes;
  void* memory = zeroFill ? MMTrackedCalloc(1, bytes, line, sourcePath)
                          : MMTrackedMalloc(bytes, line, sourcePath);
  if (memory == nullptr) return nullptr;
  // Cleared even when the data is not, so next, count and the lookup cache start out null or zero.
  std::memset(memory, 0, kHeaderBytes);
  auto* block = static_cast<MMBlockArray>(memory);
  block->capacity = capacity;
  return block;
}

}  // namespace

ErrorNumber MMCreateBlockArray(int32_t initialCount, int32_t growCount, uint32_t elementSize,
                               int zeroFill, MMBlockArray* arrayOut, int32_t line,
                               const char* sourcePath) {
  if (arrayOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  MMBlockArray block = NewBlock(initialCount < 0 ? 0 : initialCount, elementSize, zeroFill != 0,
                                line, sourcePath);
  if (block == nullptr) {
    REPORT_WARNING(kErrNoMem);
    return kErrNoMem;
  }
  // The initial elements count as held: an array created with 5 gets 5 from Append as its next
  // index.
  block->count = block->capacity;
  block->growCount = growCount;
  block->elementSize = elementSize;
  block->zeroFill = zeroFill != 0 ? 1 : 0;
  *arrayOut = block;
  return 0;
}

ErrorNumber MMBlockArrayElement(MMBlockArray array, int32_t index, void** elementOut, int32_t line,
                                const char* sourcePath) {
  if (array == nullptr || elementOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  if (index < 0) {
    REPORT_WARNING(kErrBadParameter);
    return kErrBadParameter;
  }
  int64_t base = 0;
  MMBlockArray block = array;
  // The cache only helps forward lookups; a smaller index walks again from the first block.
  if (array->lastBlock != nullptr && index >= array->lastBase) {
    block = array->lastBlock;
    base = array->lastBase;
  }
  // With blocks of 4 and 10, index 6 passes the first block (base 4) and lands at offset 2 of the
  // second.
  while (index >= base + block->capacity) {
    base += block->capacity;
    if (block->next == nullptr) {
      // A far index creates every block up to it, each of growCount elements, or 10 when growCount
      // is below 1.
      int32_t grow = array->growCount < 1 ? 10 : array->growCount;
      MMBlockArray added = NewBlock(grow, array->elementSize, array->zeroFill != 0, line, sourcePath);
      if (added == nullptr) {
        REPORT_WARNING(kErrNoMem);
        return kErrNoMem;
      }
      block->next = added;
    }
    block = block->next;
  }
  array->lastBlock = block;
  array->lastBase = base;
  *elementOut = ElementsOf(block) + static_cast<size_t>(index - base) * array->elementSize;
  // Touching index 9 of an empty array makes its count 10.
  if (index >= array->count) array->count = index + 1;
  return 0;
}

ErrorNumber MMBlockArrayAppend(MMBlockArray array, void** elementOut) {
  if (array == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  return MMBlockArrayElement(array, array->count, elementOut, SRC_LINE_FILE);
}

ErrorNumber MMBlockArrayCount(MMBlockArray array, int32_t* countOut) {
  if (array == nullptr || countOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  *countOut = array->count;
  return 0;
}

ErrorNumber MMFreeBlockArray(MMBlockArray array) {
  if (array == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  while (array != nullptr) {
    MMBlockArray next = array->next;
    MMTrackedFree(array);
    array = next;
  }
  return 0;
}
