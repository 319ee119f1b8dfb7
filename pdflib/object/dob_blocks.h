// Layouts of the heap blocks behind strings, dictionaries, arrays and streams. Internal to the
// object module; everyone else goes through the accessors.
#pragma once

#include "pdflib/object/dob.h"

struct DobStringBlock {
  MMHeap heap;
  int32_t length;
  uint32_t hexFlag;
  // The bytes follow, then one zero byte.
};

struct DobDictEntry {
  SBAtom key;
  DobObject value;
};

struct DobDictBlock {
  int32_t growth;  // capacity of blocks chained later
  DobDictBlock* next;
  MMHeap heap;
  DobDoc document;  // first block only
  int32_t count;
  int32_t capacity;
  // The entries follow.
};

struct DobArrayBlock {
  DobArrayBlock* next;
  MMHeap heap;
  int32_t length;  // of the whole array; first block only
  int32_t capacity;
  int32_t growth;
  // First block only: where the last lookup ended, so that walks and appends in order do not
  // start again from the first block.
  DobArrayBlock* cursorBlock;
  int64_t cursorBase;
  // The elements follow.
};

struct DobStreamRecord {
  SBStream sourceStream;
  int64_t dataOffset;
  DobObject dictionary;
  MMHeap heap;
  DobDoc document;
  const void* memoryData;
  int32_t memoryLength;
};

inline unsigned char* DobStringBytes(DobStringBlock* block) {
  return reinterpret_cast<unsigned char*>(block + 1);
}
inline DobDictEntry* DobDictEntries(DobDictBlock* block) {
  return reinterpret_cast<DobDictEntry*>(block + 1);
}
inline DobObject* DobArrayElements(DobArrayBlock* block) {
  return reinterpret_cast<DobObject*>(block + 1);
}

template <typename T>
T* DobBlockOf(const DobObject* object) {
  return reinterpret_cast<T*>(object->value);
}

// A zeroed block of size bytes from heap; 100 for a missing heap, the heap's error otherwise.
ErrorNumber DobAllocate(MMHeap heap, int32_t size, void** blockOut);
// A new dictionary block of capacity entries (no document).
ErrorNumber DobNewDictBlock(MMHeap heap, int32_t capacity, int32_t growth, DobDictBlock** out);
// Growth of chained blocks: what the first block asked for, or 4.
inline int32_t DobChainGrowth(int32_t growth) { return growth < 1 ? 4 : growth; }
