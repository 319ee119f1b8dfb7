// Arrays: chains of fixed blocks; a put beyond the end leaves null elements in between.
#include <algorithm>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob_blocks.h"

namespace {

// Takes the value as it stands, without resolving references. A reference or any other type gives
// kErrArrayExpected, and an array whose value word is null gives kErrArrayCorrupt.
ErrorNumber FirstBlock(const DobObject* array, DobArrayBlock** blockOut) {
  if (DobGetRawType(array) != DobArray) {
    return REPORT_WARNING(kErrArrayExpected), kErrArrayExpected;
  }
  *blockOut = DobBlockOf<DobArrayBlock>(array);
  if (*blockOut == nullptr) return REPORT_WARNING(kErrArrayCorrupt), kErrArrayCorrupt;
  return 0;
}

// Puts the header and capacity elements in one allocation. DobAllocate hands back zeroed memory
// and DobNull is 0, so every element already reads as null without a loop. Length and cursor also
// start at zero; DobInitArray sets the length only on the first block.
ErrorNumber NewBlock(MMHeap heap, int32_t capacity, int32_t growth, DobArrayBlock** out) {
  *out = nullptr;
  void* memory = nullptr;
  ErrorNumber err = DobAllocate(heap, DobArrayBlockSize(capacity), &memory);
  if (err != 0) return err;
  auto* block = static_cast<DobArrayBlock*>(memory);
  block->heap = heap;
  block->capacity = capacity;
  block->growth = growth;
  *out = block;  // zero-filled: every element is null
  return 0;
}

// The block that holds index and its base, starting from the first block's cursor when that
// lies at or before index.
void StartWalk(DobArrayBlock* first, int32_t index, DobArrayBlock** blockOut, int64_t* baseOut) {
  // The chain is linked one way only, so the cursor helps only when index lies at or after its
  // base. An earlier index walks again from the first block with base 0.
  if (first->cursorBlock != nullptr && index >= first->cursorBase) {
    *blockOut = first->cursorBlock;
    *baseOut = first->cursorBase;
  } else {
    *blockOut = first;
    *baseOut = 0;
  }
}

// The cursor lives in the first block and every found index moves it. A walk in rising order
// therefore costs one step per block instead of restarting each time.
void Remember(DobArrayBlock* first, DobArrayBlock* block, int64_t base) {
  first->cursorBlock = block;
  first->cursorBase = base;
}

}  // namespace

ErrorNumber DobInitArray(DobObject* object, int32_t length, int32_t growth, MMHeap heap) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // The object is made null before any check, so each failure below leaves it null rather than
  // holding its old value.
  DobSetNull(object);
  if (length < 0 || growth < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  DobArrayBlock* block = nullptr;
  // With length 0 the first block takes growth elements instead. With both 0 it has capacity 0,
  // and the first put chains a block of DobChainGrowth(0) = 4.
  ErrorNumber err = NewBlock(heap, length > 0 ? length : growth, growth, &block);
  if (err != 0) return err;
  // The preset elements 0..length-1 read as null because the block is zero-filled.
  block->length = length;
  object->type = DobArray;
  object->value = reinterpret_cast<uintptr_t>(block);
  return 0;
}

ErrorNumber DobArrayPutDirect(DobObject* array, const DobObject* value, int32_t index,
                              MMHeap heap) {
  DobArrayBlock* first = nullptr;
  ErrorNumber err = FirstBlock(array, &first);
  if (err != 0) return err;
  // Appending means writing one past the last element, at the current length.
  if (index == kDobAppend) index = first->length;
  // INT32_MAX is refused because the new length index + 1 must fit an int32_t. This also keeps the
  // block capacity worked out below within int32_t.
  if (index < 0 || index == INT32_MAX) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  const DobObject copy = value == nullptr ? DobNullValue() : *value;
  int64_t base = 0;
  DobArrayBlock* start = nullptr;
  StartWalk(first, index, &start, &base);
  // The loop ends only by returning: each pass either stores or chains a block that the next pass
  // reaches. Example: an empty array with a first block of capacity 4 and growth 4, put at 10. The
  // base becomes 4, and a block of 10 - 4 + 1 = 7 covers indexes 4..10. The next pass stores at
  // its element 6, the length becomes 11, and indexes 0..9 stay null.
  for (DobArrayBlock* block = start;; block = block->next) {
    if (index < base + block->capacity) {
      Remember(first, block, base);
      DobArrayElements(block)[index - base] = copy;
      if (index >= first->length) first->length = index + 1;
      return 0;
    }
    // base is int64_t because a sum of int32_t capacities can pass INT32_MAX.
    base += block->capacity;
    if (block->next == nullptr) {
      int64_t capacity = DobChainGrowth(block->growth);
      // A far index gets one block that reaches it, not a long run of small ones.
      if (index - base >= capacity) capacity = index - base + 1;
      DobArrayBlock* added = nullptr;
      // A heap given by the caller takes the new block; otherwise the block goes in the heap of
      // the block it follows. The new block carries the chain's raw growth on.
      err = NewBlock(heap != nullptr ? heap : block->heap, static_cast<int32_t>(capacity),
                     block->growth, &added);
      if (err != 0) return err;
      block->next = added;
    }
  }
}

ErrorNumber DobArrayPut(DobObject* array, const DobObject* value, int32_t index, MMHeap heap,
                        DobDoc document) {
  DobObject* resolved = nullptr;
  // The array may be a reference; it is resolved to the end of its chain, loading with heap where
  // needed, and the put goes to that object.
  ErrorNumber err = DobResolve(array, &resolved, heap, document);
  if (err != 0) return err;
  return DobArrayPutDirect(resolved, value, index, heap);
}

ErrorNumber DobArrayGetDirect(const DobObject* array, int32_t index, DobObject** elementOut) {
  if (elementOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  int32_t count = 0;
  // The run length is dropped; only the element's address is handed out.
  return DobArrayRunDirect(array, index, elementOut, &count);
}

ErrorNumber DobArrayRunDirect(const DobObject* array, int32_t index, DobObject** elementsOut,
                              int32_t* countOut) {
  if (elementsOut == nullptr || countOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  DobArrayBlock* first = nullptr;
  ErrorNumber err = FirstBlock(array, &first);
  if (err != 0) return err;
  // The check is against the length, not the capacity, so allocated slots past the length cannot
  // be read.
  if (index < 0 || index >= first->length) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  int64_t base = 0;
  DobArrayBlock* start = nullptr;
  StartWalk(first, index, &start, &base);
  for (DobArrayBlock* block = start; block != nullptr; block = block->next) {
    const int64_t end = base + block->capacity;
    if (index < end) {
      // The run stops at the block's end or at the length, whichever comes first. Example: a block
      // with base 4 and capacity 8 ends at 12; with length 10 and index 6 the caller gets elements
      // 6..9, count 4, side by side in memory.
      Remember(first, block, base);
      *elementsOut = &DobArrayElements(block)[index - base];
      *countOut = static_cast<int32_t>(std::min<int64_t>(end, first->length) - index);
      return 0;
    }
    base = end;
  }
  // Reached only when the chain holds fewer elements than the first block's length claims.
  return REPORT_ERROR(kErrArrayCorrupt), kErrArrayCorrupt;
}

ErrorNumber DobArrayGet(const DobObject* array, int32_t index, DobObject** elementOut, MMHeap heap,
                        DobDoc document) {
  if (elementOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(array, &resolved, heap, document);
  if (err != 0) return err;
  return DobArrayGetDirect(resolved, index, elementOut);
}

ErrorNumber DobArrayGetLengthDirect(const DobObject* array, int32_t* lengthOut) {
  if (lengthOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobArrayBlock* first = nullptr;
  ErrorNumber err = FirstBlock(array, &first);
  if (err != 0) return err;
  *lengthOut = first->length;
  return 0;
}

ErrorNumber DobArrayTruncateDirect(DobObject* array, int32_t length) {
  DobArrayBlock* first = nullptr;
  ErrorNumber err = FirstBlock(array, &first);
  if (err != 0) return err;
  if (length < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  // A length at or past the current one changes nothing, so truncation never grows the array.
  if (length >= first->length) return 0;
  int64_t base = 0;
  // Every element from the new length to the old one is set to null, so a later put beyond the end
  // finds nulls in between. Blocks stay allocated, so the cursor still names a valid block.
  // Example: capacities 4 and 7, length 10, truncate to 3: index 3 in the first block, then 4..9
  // in the second.
  for (DobArrayBlock* block = first; block != nullptr && base < first->length;
       block = block->next) {
    for (int64_t i = std::max<int64_t>(length, base);
         i < std::min<int64_t>(first->length, base + block->capacity); ++i) {
      DobArrayElements(block)[i - base] = DobNullValue();
    }
    base += block->capacity;
  }
  first->length = length;
  return 0;
}

ErrorNumber DobArrayGetLength(const DobObject* array, int32_t* lengthOut, MMHeap heap,
                              DobDoc document) {
  if (lengthOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(array, &resolved, heap, document);
  if (err != 0) return err;
  return DobArrayGetLengthDirect(resolved, lengthOut);
}
