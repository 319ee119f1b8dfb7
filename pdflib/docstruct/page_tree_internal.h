// Helpers shared by the page-tree sources.
#pragma once

#include <unordered_set>
#include <vector>

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Atom of text in the document's stream.
ErrorNumber DSMakeAtom(DobDoc document, const char* text, SBAtom* atomOut);

// The value itself when direct, the loaded object when it is a reference to a loaded object,
// else null; never loads and never reports.
DobObject* DSPeekLoaded(const DobObject* value, DobDoc document);

// 1 when value resolves (loading into heap) to a name equal to atom.
int DSIsName(const DobObject* value, SBAtom atom, MMHeap heap, DobDoc document);

// The nodes met on one walk through the tree or up its /Parent links, to stop at a cycle.
class DSNodeSet {
 public:
  // false when node was already met.
  bool Insert(const void* node);

 private:
  static constexpr size_t kLinearLimit = 32;
  std::vector<const void*> few_;
  std::unordered_set<const void*> many_;
};
