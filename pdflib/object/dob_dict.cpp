// Dictionaries: chains of fixed blocks that keep their entries in order of insertion.
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob_blocks.h"
#include "pdflib/stream/sb.h"

namespace {

// Takes the value as it stands, without resolving references. A reference or any other type gives
// kErrDictExpected, and a null value word gives kErrDictCorrupt.
ErrorNumber FirstBlock(const DobObject* dictionary, DobDictBlock** blockOut) {
  if (DobGetRawType(dictionary) != DobDict) {
    return REPORT_WARNING(kErrDictExpected), kErrDictExpected;
  }
  *blockOut = DobBlockOf<DobDictBlock>(dictionary);
  if (*blockOut == nullptr) return REPORT_WARNING(kErrDictCorrupt), kErrDictCorrupt;
  return 0;
}

// Resolves first, loading with heap where needed. resolvedOut receives the dictionary object
// itself, which the Direct functions then take, and blockOut its first block.
ErrorNumber ResolvedFirstBlock(const DobObject* dictionary, MMHeap heap, DobDoc document,
                               DobObject** resolvedOut, DobDictBlock** blockOut) {
  ErrorNumber err = DobResolve(dictionary, resolvedOut, heap, document);
  if (err != 0) return err;
  return FirstBlock(*resolvedOut, blockOut);
}

// Returns the address of the stored value, so a caller may read it or change it in place. Within
// each block it scans from the newest entry back; nullptr means no block holds the key.
DobObject* FindValue(DobDictBlock* block, SBAtom key) {
  for (; block != nullptr; block = block->next) {
    DobDictEntry* entries = DobDictEntries(block);
    for (int32_t i = block->count - 1; i >= 0; --i) {
      if (entries[i].key == key) return &entries[i].value;
    }
  }
  return nullptr;
}

}  // namespace

// Entries are zero-filled and count starts at zero. The document field stays null here;
// DobInitDict sets it on the first block only.
ErrorNumber DobNewDictBlock(MMHeap heap, int32_t capacity, int32_t growth, DobDictBlock** out) {
  *out = nullptr;
  void* memory = nullptr;
  ErrorNumber err = DobAllocate(heap, DobDictBlockSize(capacity), &memory);
  if (err != 0) return err;
  auto* block = static_cast<DobDictBlock*>(memory);
  block->growth = growth;
  block->heap = heap;
  block->capacity = capacity;
  *out = block;
  return 0;
}

ErrorNumber DobInitDict(DobObject* object, int32_t capacity, MMHeap heap, DobDoc document) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobSetNull(object);
  if (capacity < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  DobDictBlock* block = nullptr;
  // The initial capacity doubles as the growth. A dictionary made for 6 entries chains later
  // blocks of 6, and capacity 0 gives blocks of DobChainGrowth(0) = 4.
  ErrorNumber err = DobNewDictBlock(heap, capacity, capacity, &block);
  if (err != 0) return err;
  // DobDictFind reads the document back from here to load values found under a key.
  block->document = document;
  object->type = DobDict;
  object->value = reinterpret_cast<uintptr_t>(block);
  return 0;
}

ErrorNumber DobDictPutDirect(DobObject* dictionary, SBAtom key, uint32_t valueType,
                             uintptr_t valueWord, MMHeap heap) {
  DobDictBlock* block = nullptr;
  ErrorNumber err = FirstBlock(dictionary, &block);
  if (err != 0) return err;
  DobDictBlock* last = block;
  // A key already present has its value overwritten in place, so its position in insertion order
  // stays. The walk also leaves last at the final block, the only one that takes new entries.
  for (DobDictBlock* b = block; b != nullptr; b = b->next) {
    DobDictEntry* entries = DobDictEntries(b);
    for (int32_t i = 0; i < b->count; ++i) {
      if (entries[i].key == key) {
        entries[i].value.type = valueType;
        entries[i].value.value = valueWord;
        return 0;
      }
    }
    last = b;
  }
  // Space freed by a removal in an earlier block is not reused. Example: capacity 2 holding two
  // entries; a third key chains a block of DobChainGrowth(2) = 2 and goes into its slot 0.
  if (last->count >= last->capacity) {
    const int32_t growth = DobChainGrowth(last->growth);
    DobDictBlock* added = nullptr;
    // Without a heap of its own the caller's block goes where the dictionary lives.
    err = DobNewDictBlock(heap != nullptr ? heap : last->heap, growth, last->growth, &added);
    if (err != 0) return err;
    last->next = added;
    last = added;
  }
  // The check above guarantees count < capacity here, so this slot is free.
  DobDictEntry& entry = DobDictEntries(last)[last->count];
  entry.key = key;
  entry.value.type = valueType;
  entry.value.value = valueWord;
  last->count += 1;
  return 0;
}

ErrorNumber DobDictPut(DobObject* dictionary, SBAtom key, uint32_t valueType, uintptr_t valueWord,
                       MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  DobDictBlock* block = nullptr;
  ErrorNumber err = ResolvedFirstBlock(dictionary, heap, document, &resolved, &block);
  if (err != 0) return err;
  return DobDictPutDirect(resolved, key, valueType, valueWord, heap);
}

ErrorNumber DobDictGet(const DobObject* dictionary, SBAtom key, DobObject** valueOut, MMHeap heap,
                       DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *valueOut = nullptr;
  DobObject* resolved = nullptr;
  DobDictBlock* block = nullptr;
  ErrorNumber err = ResolvedFirstBlock(dictionary, heap, document, &resolved, &block);
  if (err != 0) return err;
  // The entry's own value is handed out, so *valueOut still points at the reference after loading.
  // An error from loading is returned with *valueOut already set.
  DobObject* value = FindValue(block, key);
  *valueOut = value;
  // A found reference is loaded now; the caller resolves it through the cache.
  if (value != nullptr && value->type == DobRef) return DobLoadIfRef(value, heap, document);
  return 0;
}

ErrorNumber DobDictFind(const DobObject* dictionary, SBAtom key, DobObject** valueOut,
                        DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *valueOut = nullptr;
  DobObject* resolved = nullptr;
  DobDictBlock* block = nullptr;
  // Resolving with no heap follows only references whose objects are already loaded; one that
  // needs parsing fails with kErrNoHeapForIndirect.
  ErrorNumber err = ResolvedFirstBlock(dictionary, nullptr, document, &resolved, &block);
  if (err != 0) return err;
  // The lookup then uses the dictionary's own heap and document from its first block, so a
  // referenced value found under the key can be loaded.
  return DobDictGet(resolved, key, valueOut, block->heap, block->document);
}

// Gives 0 for a failed resolve or a non-dictionary as well as for a missing key. A value found is
// not loaded.
int DobDictHasKey(const DobObject* dictionary, SBAtom key, MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  if (DobResolve(dictionary, &resolved, heap, document) != 0) return 0;
  if (DobGetRawType(resolved) != DobDict) return 0;
  for (auto* b = DobBlockOf<DobDictBlock>(resolved); b != nullptr; b = b->next) {
    DobDictEntry* entries = DobDictEntries(b);
    for (int32_t i = 0; i < b->count; ++i) {
      if (entries[i].key == key) return 1;
    }
  }
  return 0;
}

ErrorNumber DobDictRemoveDirect(DobObject* dictionary, SBAtom key) {
  DobDictBlock* block = nullptr;
  ErrorNumber err = FirstBlock(dictionary, &block);
  if (err != 0) return err;
  // Only the first match is removed; DobDictPutDirect never adds a second entry for a key it
  // finds.
  for (; block != nullptr; block = block->next) {
    DobDictEntry* entries = DobDictEntries(block);
    for (int32_t i = 0; i < block->count; ++i) {
      if (entries[i].key != key) continue;
      // Within its own block: a block that is not full keeps working, as the count and the
      // lookups walk each block's own count.
      for (int32_t j = i + 1; j < block->count; ++j) entries[j - 1] = entries[j];
      block->count -= 1;
      return 0;
    }
  }
  // A key that is absent is not an error.
  return 0;
}

ErrorNumber DobDictRemove(DobObject* dictionary, SBAtom key, MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  DobDictBlock* block = nullptr;
  ErrorNumber err = ResolvedFirstBlock(dictionary, heap, document, &resolved, &block);
  if (err != 0) return err;
  return DobDictRemoveDirect(resolved, key);
}

ErrorNumber DobDictGetCountDirect(const DobObject* dictionary, int32_t* countOut) {
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobDictBlock* block = nullptr;
  ErrorNumber err = FirstBlock(dictionary, &block);
  if (err != 0) return err;
  int32_t count = 0;
  // Summing each block's own count stays right when a removal has left a block part-full.
  for (; block != nullptr; block = block->next) count += block->count;
  *countOut = count;
  return 0;
}

ErrorNumber DobDictGetCount(const DobObject* dictionary, int32_t* countOut, MMHeap heap,
                            DobDoc document) {
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(dictionary, &resolved, heap, document);
  if (err != 0) return err;
  return DobDictGetCountDirect(resolved, countOut);
}

ErrorNumber DobDictGetEntryDirect(const DobObject* dictionary, int32_t index, SBAtom* keyOut,
                                  DobObject** valueOut) {
  DobDictBlock* block = nullptr;
  ErrorNumber err = FirstBlock(dictionary, &block);
  if (err != 0) return err;
  // The index runs across blocks in insertion order.
  if (index < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  // Each block's count is subtracted until the index falls inside a block. Example: counts 2 and
  // 4, index 3: the first block is skipped, leaving 1, and the second block's entry 1 is handed
  // out.
  for (; block != nullptr; block = block->next) {
    if (index < block->count) {
      DobDictEntry& entry = DobDictEntries(block)[index];
      if (keyOut != nullptr) *keyOut = entry.key;
      if (valueOut != nullptr) *valueOut = &entry.value;
      return 0;
    }
    index -= block->count;
  }
  // keyOut and valueOut keep whatever the caller had put in them.
  return 0;  // beyond the count: nothing to hand out
}

ErrorNumber DobDictGetEntry(const DobObject* dictionary, int32_t index, SBAtom* keyOut,
                            DobObject** valueOut, MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(dictionary, &resolved, heap, document);
  if (err != 0) return err;
  return DobDictGetEntryDirect(resolved, index, keyOut, valueOut);
}

// Both texts become atoms in the table of the document's stream.
ErrorNumber DobDictPutNameByKeyName(const char* keyText, const char* nameText,
                                    DobObject* dictionary, int indirect, MMHeap heap,
                                    DobDoc document) {
  SBStream stream = DobDocGetStream(document);
  SBAtom key = 0;
  ErrorNumber err = SBAtomFromName(stream, &key, keyText, SRC_LINE_FILE);
  if (err != 0) return err;
  SBAtom name = 0;
  err = SBAtomFromName(stream, &name, nameText, SRC_LINE_FILE);
  if (err != 0) return err;
  DobObject value = DobNullValue();
  // With indirect set, value becomes a reference to a new object holding the name, and the
  // dictionary stores that reference.
  err = DobNewName(&value, name, indirect, document);
  if (err != 0) return err;
  // DobDictPut resolves the dictionary and uses heap both for loading and for any block it chains.
  return DobDictPut(dictionary, key, value.type, value.value, heap, document);
}

// Works like DobDictPutNameByKeyName, with an integer value that may likewise be made indirect.
ErrorNumber DobDictPutIntByKeyName(const char* keyText, int32_t value, DobObject* dictionary,
                                   int indirect, MMHeap heap, DobDoc document) {
  SBAtom key = 0;
  ErrorNumber err = SBAtomFromName(DobDocGetStream(document), &key, keyText, SRC_LINE_FILE);
  if (err != 0) return err;
  DobObject object = DobNullValue();
  err = DobNewInt(&object, value, indirect, document);
  if (err != 0) return err;
  return DobDictPut(dictionary, key, object.type, object.value, heap, document);
}
