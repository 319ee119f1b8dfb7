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
