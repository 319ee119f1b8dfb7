// Small helpers shared by the action, name-tree and page-moving code: atoms of key texts,
// entries that may name missing objects, and the set of indirect objects a walk has already
// entered, which ends walks over looping input.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "pdflib/document/doc_record.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

// The atom of text in the document's stream.
inline ErrorNumber DAMakeAtom(DobDoc document, const char* text, SBAtom* atomOut) {
  return SBAtomFromName(DobDocGetStream(document), atomOut, text, SRC_LINE_FILE);
}

// The atoms that make fills, looked up once per atom table on each thread: the copies ask for
// the same few names for every item, action and destination they copy. Make is a function
// ErrorNumber(DobDoc, Atoms*); Atoms is a plain record of atoms. Two tables are kept, as a copy
// asks the same names of its source and its destination in turn.
template <auto Make, class Atoms>
ErrorNumber DAMakeAtomsOnce(DobDoc document, Atoms* atoms) {
  struct Kept {
    uint64_t table = 0;
    Atoms atoms{};
  };
  thread_local Kept kept[2];
  thread_local unsigned older = 0;
  const uint64_t table = SBAtomTableId(DobDocGetStream(document));
  for (const Kept& one : kept) {
    if (table != 0 && table == one.table) {
      *atoms = one.atoms;
      return 0;
    }
  }
  const ErrorNumber err = Make(document, atoms);
  if (err == 0) {
    kept[older] = Kept{SBAtomTableId(DobDocGetStream(document)), *atoms};
    older ^= 1u;
  }
  return err;
}

// The value of key in dictionary, loaded; null when absent or when it names no object (a
// missing object counts as absent).
inline ErrorNumber DADictLookup(const DobObject* dictionary, SBAtom key, MMHeap heap,
                                DobDoc document, DobObject** valueOut) {
  ErrorNumber err = DobDictGet(dictionary, key, valueOut, heap, document);
  if (err != 0) return err;
  if (*valueOut != nullptr && DobGetType(*valueOut, heap, document) == DobNull) {
    *valueOut = nullptr;
  }
  return 0;
}

// Object numbers of the indirect objects a walk went through. Direct values cannot lead back
// to themselves, so only references are remembered.
class DAVisitedRefs {
 public:
  // false when object is a reference that was entered before.
  bool Enter(const DobObject* object) {
    if (object == nullptr || object->type != DobRef) return true;
    return numbers_.insert(static_cast<uint32_t>(object->value)).second;
  }

 private:
  std::unordered_set<uint32_t> numbers_;
};
