// Helpers shared by the page-tree sources.
#pragma once

#include <unordered_set>
#include <vector>

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Atom of text in the document's stream.
ErrorNumber DSMakeAtom(DobDoc document, const char* text, SBAtom* atomOut);

// The value itself when direct, the loaded object when it is a reference to a loaded object,
// else null; never loads and never reports.
DobObject* DSPeekLoaded(const DobObject* value, DobDoc document);

// 1 when value resolves (loading into heap) to a name equal to atom.
int DSIsName(const DobObject* value, SBAtom atom, MMHeap heap, DobDoc document);

// One /Kids array a lookup went down through, and the kid it took there.
struct DSWalkLevel {
  DobObject* kids;  // resolved array
  int32_t length;
  int32_t position;
};

// True when no element after the kid taken at any of the levels (from the root down) can hold a
// page: a lookup that failed below them fails for every later index too. An element that
// cannot be read might hold pages.
bool DSNothingAfter(const DSWalkLevel* levels, int32_t count, MMHeap heap, DobDoc document);

// The lookup of DSAcquirePage; quiet leaves what the tree lacks unreported (a search for
// where it ends). Objects that cannot be read are reported by the object layer all the same.
ErrorNumber DSLookUpPage(DobDoc document, int32_t index, dsPage* pageOut, bool quiet);

// Records that the tree holds no page at index or after it.
void DSNotePagesEnd(DobDoc document, int32_t index);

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
