// The value type of every PDF object the library reads, builds or writes.
#pragma once

#include "core/types.h"

// Number of a name in its stream's atom table; 0 means no atom.
using SBAtom = uint32_t;

enum DobType : uint32_t {
  DobNull = 0,
  DobInt = 1,
  DobFixed = 2,
  DobBoolean = 3,
  DobName = 4,
  DobString = 5,
  DobDict = 6,
  DobArray = 7,
  DobStream = 8,
  DobRef = 9,
};

// A type code and a value word. Scalars (int, Fixed, boolean, atom, object number) are kept as
// their 32-bit pattern, zero-extended; strings, dictionaries, arrays and streams point at blocks
// in an arena heap.
struct DobObject {
  uint32_t type;
  uintptr_t value;
};

struct DobDocRec;
using DobDoc = DobDocRec*;
