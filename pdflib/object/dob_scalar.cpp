// Scalar values: constructors, raw access, and the typed getters.
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob_blocks.h"

namespace {

// The 32-bit word is zero-extended into the uintptr_t value. A null object gives kErrNullParameter
// and nothing is written.
ErrorNumber InitScalar(DobObject* object, uint32_t type, uint32_t word) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  object->type = type;
  object->value = word;
  return 0;
}

// Together these round-trip an int32_t through the value word. For example, -1 is stored as
// 0xFFFFFFFF and comes back as -1; Signed looks only at the low 32 bits.
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
int32_t Signed(uintptr_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }

}  // namespace

ErrorNumber DobAllocate(MMHeap heap, int32_t size, void** blockOut) {
  *blockOut = nullptr;
  // *blockOut is already cleared, so each failure below hands back null.
  if (heap == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // Covers size 0 as well as the -1 that the size helpers return when the size overflows.
  if (size < 1) return REPORT_ERROR(kErrNoMem), kErrNoMem;  // larger than a heap can give
  void* block = nullptr;
  ErrorNumber err = MMAllocateBlockInHeap(heap, size, &block);
  if (err != 0) return err;
  // A heap that reports success without a block still fails.
  if (block == nullptr) return REPORT_ERROR(kErrNoMemHeap), kErrNoMemHeap;
  *blockOut = block;  // zero-filled by the heap
  return 0;
}

namespace {

// Header plus count items, or -1 when that does not fit a heap allocation.
int32_t BlockSize(size_t header, int32_t count, size_t item, size_t extra) {
  // The size is worked out in 64 bits so that count * item cannot wrap. A string of length 5 needs
  // the header + 5 + 1 bytes for its trailing zero byte. A total above INT32_MAX gives -1, which
  // DobAllocate turns into kErrNoMem.
  if (count < 0) return -1;
  const uint64_t size = header + static_cast<uint64_t>(count) * item + extra;
  return size > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int32_t>(size);
}

}  // namespace

int32_t DobStringBlockSize(int32_t length) {
  return BlockSize(sizeof(DobStringBlock), length, 1, 1);
}
int32_t DobDictBlockSize(int32_t capacity) {
  return BlockSize(sizeof(DobDictBlock), capacity, sizeof(DobDictEntry), 0);
}
int32_t DobArrayBlockSize(int32_t capacity) {
  return BlockSize(sizeof(DobArrayBlock), capacity, sizeof(DobObject), 0);
}

void DobSetNull(DobObject* object) {
  if (object == nullptr) return;
  object->type = DobNull;
  object->value = 0;
}

DobObject DobNullValue() { return DobObject{DobNull, 0}; }

ErrorNumber DobInitInt(DobObject* object, int32_t value) {
  return InitScalar(object, DobInt, Word(value));
}
ErrorNumber DobInitFixed(DobObject* object, Fixed value) {
  return InitScalar(object, DobFixed, Word(value));
}
ErrorNumber DobInitBoolean(DobObject* object, int32_t value) {
  return InitScalar(object, DobBoolean, Word(value));
}
ErrorNumber DobInitName(DobObject* object, SBAtom atom) {
  return InitScalar(object, DobName, atom);
}
ErrorNumber DobInitRef(DobObject* object, uint32_t objectNumber) {
  return InitScalar(object, DobRef, objectNumber);
}

uintptr_t DobGetRawValue(const DobObject* object) {
  if (object == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return 0;
  }
  return object->value;
}

void DobSetRawType(DobObject* object, uint32_t type) {
  if (object != nullptr) object->type = type;
}

void DobSetRawValue(DobObject* object, uintptr_t value) {
  if (object != nullptr) object->value = value;
}

// Any resolve failure yields 0, which is DobNull, so a failure looks like a null object.
uint32_t DobGetType(const DobObject* object, MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  if (DobResolve(object, &resolved, heap, document) != 0) return 0;
  return DobGetRawType(resolved);
}

// With no heap only objects already loaded are followed; one that needs parsing gives 0.
uint32_t DobPeekType(const DobObject* object, DobDoc document) {
  return DobGetType(object, nullptr, document);
}

// Both look at the raw type, so a reference is not followed.
int DobIsRef(const DobObject* object) { return DobGetRawType(object) == DobRef ? 1 : 0; }
int DobIsDirect(const DobObject* object) { return DobGetRawType(object) == DobRef ? 0 : 1; }

// Compares type and value word. Dictionaries and arrays therefore compare equal only when they
// share one block, not when their contents match.
int DobEqual(const DobObject* a, const DobObject* b) {
  const uintptr_t valueA = a == nullptr ? 0 : a->value;
  const uintptr_t valueB = b == nullptr ? 0 : b->value;
  return DobGetRawType(a) == DobGetRawType(b) && valueA == valueB ? 1 : 0;
}

ErrorNumber DobGetNameDirect(const DobObject* object, SBAtom* atomOut) {
  if (atomOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (DobGetRawType(object) != DobName) {
    *atomOut = 0;
    return REPORT_WARNING(kErrNameExpected), kErrNameExpected;
  }
  *atomOut = static_cast<SBAtom>(object->value);
  return 0;
}

// On failure the atom is set to 0, which means no atom.
ErrorNumber DobGetName(const DobObject* object, SBAtom* atomOut, MMHeap heap, DobDoc document) {
  if (atomOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  if (err != 0) {
    *atomOut = 0;
    return err;
  }
  return DobGetNameDirect(resolved, atomOut);
}

ErrorNumber DobGetIntDirect(const DobObject* object, int32_t* valueOut) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  switch (DobGetRawType(object)) {
    case DobInt:
      *valueOut = Signed(object->value);
      return 0;
    // Adding 32768 before the shift rounds the 16.16 value. The sum is done in 64 bits so a value
    // near INT32_MAX does not overflow.
    case DobFixed:
      // Half up: 2.5 gives 3, -2.5 gives -2.
      *valueOut = static_cast<int32_t>((static_cast<int64_t>(Signed(object->value)) + 32768) >> 16);
      return 0;
    // Null, booleans, names and every other type give kErrIntExpected; nothing converts them.
    default:
      return REPORT_ERROR(kErrIntExpected), kErrIntExpected;
  }
}

ErrorNumber DobGetInt(const DobObject* object, int32_t* valueOut, MMHeap heap, DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  if (err != 0) return err;
  return DobGetIntDirect(resolved, valueOut);
}

// Resolves with no heap, so it reads only objects already loaded.
ErrorNumber DobPeekInt(const DobObject* object, int32_t* valueOut, DobDoc document) {
  return DobGetInt(object, valueOut, nullptr, document);
}

// Overwrites only an object that is already an int, without resolving. A Fixed or a reference is
// refused.
ErrorNumber DobSetInt(DobObject* object, int32_t value) {
  if (DobGetRawType(object) != DobInt) return REPORT_ERROR(kErrIntExpected), kErrIntExpected;
  object->value = Word(value);
  return 0;
}

ErrorNumber DobGetNumberDirect(const DobObject* object, Fixed* valueOut) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  switch (DobGetRawType(object)) {
    case DobFixed:
      *valueOut = Signed(object->value);
      return 0;
    // The shift is done on the unsigned pattern: 3 becomes 196608 (3 × 65536) and -2 becomes
    // -131072. 40000 saturates to INT32_MAX.
    case DobInt: {
      // Integers outside the 16.16 range saturate rather than wrap.
      const int32_t value = Signed(object->value);
      if (value > INT16_MAX) {
        *valueOut = INT32_MAX;
      } else if (value < INT16_MIN) {
        *valueOut = INT32_MIN;
      } else {
        *valueOut = static_cast<Fixed>(static_cast<uint32_t>(value) << 16);
      }
      return 0;
    }
    // Other types give kErrNumberExpected without a report, and *valueOut keeps what it had.
    default:
      return kErrNumberExpected;
  }
}

ErrorNumber DobGetNumber(const DobObject* object, Fixed* valueOut, MMHeap heap, DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  if (err != 0) return err;
  return DobGetNumberDirect(resolved, valueOut);
}

ErrorNumber DobGetBooleanDirect(const DobObject* object, int32_t* valueOut) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // The word is handed back as stored, not folded to 0 or 1.
  if (DobGetRawType(object) != DobBoolean) {
    *valueOut = 0;
    return REPORT_WARNING(kErrBooleanExpected), kErrBooleanExpected;
  }
  *valueOut = Signed(object->value);
  return 0;
}

ErrorNumber DobGetBoolean(const DobObject* object, int32_t* valueOut, MMHeap heap,
                          DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  // A failed resolve also clears the output to 0.
  if (err != 0) {
    *valueOut = 0;
    return err;
  }
  return DobGetBooleanDirect(resolved, valueOut);
}
