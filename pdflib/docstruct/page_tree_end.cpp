// Where a page tree ends when its /Count claims more pages than it holds: what a failed lookup
// leaves after it, and the search for the end that a page count shown to a person needs.
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

bool DSNothingAfter(const DSWalkLevel* levels, int32_t count, MMHeap heap, DobDoc document,
                    bool noteKids) {
  DSTreeAtoms atoms;
  if (DSMakeTreeAtoms(document, &atoms) != 0) return false;
  for (int32_t level = 0; level < count; ++level) {
    const DSWalkLevel& at = levels[level];
    for (int32_t i = at.position + 1; i < at.length; ++i) {
      DobObject* kid = nullptr;
      if (DobArrayGetDirect(at.kids, i, &kid) != 0 ||
          DSKidKind(kid, atoms, heap, document) != DSKind::kNoPage) {
        return false;
      }
      if (noteKids) DSNoteKidWithoutPage(document);
    }
  }
  return true;
}

void DSNotePagesEnd(DobDoc document, int32_t index) {
  DSPageCache& cache = document->pageCache;
  if (cache.endKnown == 0 || index < cache.pagesEnd) cache.pagesEnd = index;
  cache.endKnown = 1;
}

bool DSPageTreeEndsAt(DobDoc document, int32_t index) {
  if (DobDocIsInvalid(document)) return false;
  const DSPageCache& cache = document->pageCache;
  return cache.endKnown != 0 && index >= cache.pagesEnd;
}

namespace {

// Whether the tree holds no page at index or after it; looked up without a report.
bool EndsAt(DobDoc document, int32_t index) {
  if (DSPageTreeEndsAt(document, index)) return true;
  dsPage page = nullptr;
  DSLookUpPage(document, index, &page, true);
  if (page != nullptr) DSReleasePage(page);
  return DSPageTreeEndsAt(document, index);
}

}  // namespace

ErrorNumber DSGetReachablePageCount(DobDoc document, int32_t* countOut) {
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  ErrorNumber err = DSGetPageCount(document, countOut);
  if (err != 0) return err;
  // A tree that was counted holds what was counted; the lookup of the last page counted may
  // have counted it.
  const DSPageCache& cache = document->pageCache;
  const bool counted = cache.treeState == DSTreeState::kCounted;
  if (counted || *countOut <= 0) {
    if (counted) *countOut = cache.heldPages;
    return 0;
  }
  const bool ends = EndsAt(document, *countOut - 1);
  if (cache.treeState == DSTreeState::kCounted) {
    *countOut = cache.heldPages;
    return 0;
  }
  if (!ends) return 0;
  // Past the end every index ends the tree, before it none does: the end is the first such.
  int32_t low = 0;
  int32_t high = *countOut - 1;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (EndsAt(document, middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  *countOut = low;
  return 0;
}

bool DSPageWalkGoesOn(DobDoc document, int32_t index, int32_t* countInOut) {
  if (index < *countInOut) return true;
  // The walk up to here may have found the tree holding more pages than /Count claims.
  int32_t count = 0;
  if (DSGetPageCount(document, &count) != 0) return false;
  *countInOut = count;
  return index < count;
}
