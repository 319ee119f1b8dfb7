// Small helpers shared by the action, name-tree and page-moving code: atoms of key texts and
// the set of indirect objects a walk has already entered, which ends walks over looping input.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "pdflib/document/doc_record.h"
#include "pdflib/stream/sb.h"

// The atom of text in the document's stream.
inline ErrorNumber DAMakeAtom(DobDoc document, const char* text, SBAtom* atomOut) {
  return SBAtomFromName(DobDocGetStream(document), atomOut, text, SRC_LINE_FILE);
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
