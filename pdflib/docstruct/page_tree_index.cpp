// The index of a page object: climbs its /Parent links to the root, adding the pages of the
// kids that come before it at each level. The climb remembers the nodes it met, so a /Parent
// chain that loops ends in 11001.
#include <limits>
#include <new>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

ErrorNumber MalformedWarning() { return REPORT_WARNING(kErrPagesTree), kErrPagesTree; }

// Pages under the kids of parentKids that come before current (all kids when none equals it).
// *inDoubt: a kid's /Count cannot be right (the tree is to be counted and the index found again).
ErrorNumber CountKidsBefore(DobObject* kids, const DobObject* current, const DSTreeAtoms& atoms,
                            MMHeap heap, DobDoc document, int64_t* sumInOut, bool* inDoubt) {
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLengthDirect(kids, &length);
  if (err != 0) return err;
  const DSTreeState state = document->pageCache.treeState;
  for (int32_t i = 0; i < length; ++i) {
    DobObject* kid = nullptr;
    err = DobArrayGetDirect(kids, i, &kid);
    if (err != 0) return err;
    if (DobEqual(kid, current)) break;
    // What the lookup passes over counts nothing; a kid that cannot be read neither (the
    // lookup that meets it reports it).
    const DSKind kind = DSKidKind(kid, atoms, heap, document);
    if (kind == DSKind::kNoPage) DSNoteKidWithoutPage(document);
    if (kind == DSKind::kNoPage || kind == DSKind::kUnreadable) continue;
    if (kind == DSKind::kPage) {
      *sumInOut += 1;
      continue;
    }
    if (state == DSTreeState::kCounted) {
      // Some /Count is wrong: what the kid holds, as the lookup counts it.
      int64_t held = 0;
      err = DSHeldUnder(document, kid, atoms, heap, &held);
      if (err != 0) return err;
      *sumInOut += held;
      continue;
    }
    int32_t count = 0;
    err = DSCountPagesUnder(kid, heap, document, &count);
    if (err != 0) return err;
    if (state == DSTreeState::kTrusted) {
      // The pages of every kid before the page make its index: a /Count off anywhere below
      // them would move it.
      bool right = !DSNodeCountInDoubt(kid, count, atoms, heap, document);
      if (right) {
        err = DSCheckPassedNode(document, kid, count, atoms, heap, &right);
        if (err != 0) return err;
      }
      if (!right) {
        *inDoubt = true;
        return 0;
      }
    }
    *sumInOut += count;
  }
  return 0;
}

// The index of the page by its /Parent chain, as the tree's state counts the kids before it.
ErrorNumber Climb(const DobObject* pageObject, MMHeap heap, DobDoc document, int64_t* indexOut,
                  bool* inDoubt) {
  *indexOut = 0;
  SBAtom parentKey = 0;
  DSTreeAtoms atoms;
  ErrorNumber err = DSMakeAtom(document, "Parent", &parentKey);
  if (err == 0) err = DSMakeTreeAtoms(document, &atoms);
  if (err != 0) return err;
  const DobObject* current = pageObject;
  DSNodeSet visited;
  for (int depth = 0;; ++depth) {
    DobObject* parent = nullptr;
    err = DobDictGet(current, parentKey, &parent, heap, document);
    if (err != 0) return err;
    DobObject* parentDict = nullptr;
    if (parent == nullptr || DobResolve(parent, &parentDict, heap, document) != 0 ||
        DobGetRawType(parentDict) != DobDict) {
      return 0;  // the root was reached
    }
    bool fresh = false;
    try {
      fresh = visited.Insert(parentDict);
    } catch (const std::bad_alloc&) {
      return REPORT_ERROR(kErrNoMem), kErrNoMem;
    }
    if (!fresh || depth >= kDSMaxTreeDepth) return MalformedWarning();
    DobObject* kids = nullptr;
    err = DobDictGet(parent, atoms.kids, &kids, heap, document);
    if (err != 0) return err;
    DobObject* kidsArray = nullptr;
    if (kids == nullptr || DobResolve(kids, &kidsArray, heap, document) != 0 ||
        DobGetRawType(kidsArray) != DobArray) {
      return MalformedWarning();
    }
    err = CountKidsBefore(kidsArray, current, atoms, heap, document, indexOut, inDoubt);
    if (err != 0 || *inDoubt) return err;
    current = parent;
  }
}

}  // namespace

ErrorNumber DSCountPagesUnder(const DobObject* node, MMHeap heap, DobDoc document,
                              int32_t* countOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *countOut = 0;
  if (DobGetType(node, heap, document) != DobDict) {
    return REPORT_WARNING(kErrDictExpected), kErrDictExpected;
  }
  DSTreeAtoms atoms;
  ErrorNumber err = DSMakeTreeAtoms(document, &atoms);
  if (err != 0) return err;
  // A page counts one, a node its /Count, anything else none, as the lookup takes them.
  DSKind kind = DSKind::kNoPage;
  err = DSKindOf(node, false, atoms, heap, document, &kind);
  if (err != 0) return err;
  if (kind == DSKind::kPage) {
    *countOut = 1;
    return 0;
  }
  if (kind != DSKind::kNode) return 0;
  DobObject* countValue = nullptr;
  err = DobDictGet(node, atoms.count, &countValue, heap, document);
  if (err != 0) return err;
  if (countValue == nullptr || DobGetType(countValue, heap, document) != DobInt) return 0;
  return DobGetInt(countValue, countOut, heap, document);
}

ErrorNumber DSPageIndexOf(const DobObject* pageObject, MMHeap heap, DobDoc document,
                          int32_t* indexOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (indexOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *indexOut = 0;
  // A root /Count that cannot be right has the tree counted before any index is given.
  DSRootClaim root;
  if (document->pageCache.cursorUsable != 0 &&
      document->pageCache.treeState == DSTreeState::kUnchecked &&
      DSReadRootClaim(document, &root) == 0) {
    DSSettleTreeState(document, root);
  }
  int64_t index = 0;
  bool inDoubt = false;
  ErrorNumber err = Climb(pageObject, heap, document, &index, &inDoubt);
  if (err == 0 && inDoubt) {
    // The whole climb again, now by what the kids hold: the first one stopped where the doubt
    // arose, with only the levels below it added up.
    err = DSCountTreeOnce(document);
    inDoubt = false;
    if (err == 0) err = Climb(pageObject, heap, document, &index, &inDoubt);
  }
  if (err != 0) return err;
  if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) {
    return MalformedWarning();
  }
  *indexOut = static_cast<int32_t>(index);
  return 0;
}
