// Walking a held fragment's outline, page annotations and named-destination tree for the
// navigation update.
#include "pdflib/docstruct/nav_update.h"

#include <vector>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/nav_update_internal.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// Reports kErrMalformedObject and returns it, so callers can end a walk in one statement when a
// node is met twice or a bound is passed.
ErrorNumber Malformed() { return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject; }

// State shared by one outline walk. The heap and the /First and /Next atoms are filled in by
// DSUpdateOutlineItems before the walk starts. Every item is retargeted for the fragment given by
// ownPath and wide, using map and the unwritten policy.
struct OutlineWalk {
  OutlineWalk(DobDoc doc, const void* path, uint32_t isWide, const DAPageLinkMap* linkMap,
              DSNavUnwritten whenUnwritten)
      : document(doc), ownPath(path), wide(isWide), map(linkMap), unwritten(whenUnwritten) {}
  DobDoc document;
  MMHeap heap = nullptr;
  const void* ownPath;
  uint32_t wide;
  const DAPageLinkMap* map;
  DSNavUnwritten unwritten;
  SBAtom first = 0;
  SBAtom next = 0;
  DAVisitedRefs visited;  // items met so far: a /First or /Next leading back ends the walk
  // Items counted over the whole outline, not per level; the walk fails once this passes
  // kDSMaxOutlineItems.
  int32_t items = 0;
};

// Walks depth-first. Each child's own subtree is retargeted before the child's action, and the
// walk then moves on to the child's /Next sibling. Depth counts from 0 at the node handed to
// DSUpdateOutlineItems, so its children are walked with depth 1.
ErrorNumber UpdateOutlineLevel(const DobObject* node, OutlineWalk& walk, int depth) {
  if (depth >= kDSMaxOutlineDepth) return Malformed();
  DobObject* child = nullptr;
  ErrorNumber err = DobDictGet(node, walk.first, &child, walk.heap, walk.document);
  while (err == 0 && child != nullptr) {
    // The item is entered before it is recursed into, so a /First or /Next that leads back to any
    // item already met gives kErrMalformedObject instead of looping.
    if (!walk.visited.Enter(child) || ++walk.items > kDSMaxOutlineItems) return Malformed();
    err = UpdateOutlineLevel(child, walk, depth + 1);
    if (err == 0) {
      err = DARetargetAction(child, walk.heap, walk.document, walk.ownPath, walk.wide, walk.map,
                             walk.unwritten);
    }
    DobObject* sibling = nullptr;
    if (err == 0) err = DobDictGet(child, walk.next, &sibling, walk.heap, walk.document);
    child = sibling;
  }
  return err;
}

// State for one name-tree walk. The heap comes from the caller, and MakeTreeAtoms must fill the
// three atoms before any lookup uses them. The visited set covers /Kids arrays, kid nodes and
// /Names arrays alike.
struct TreeWalk {
  TreeWalk(DobDoc doc, MMHeap treeHeap, const DAPageLinkMap* linkMap,
           DSNavUnwritten whenUnwritten)
      : document(doc), heap(treeHeap), map(linkMap), unwritten(whenUnwritten) {}
  DobDoc document;
  MMHeap heap;
  const DAPageLinkMap* map;
  DSNavUnwritten unwritten;
  SBAtom kids = 0;
  SBAtom names = 0;
  SBAtom d = 0;
  DAVisitedRefs visited;  // nodes and arrays met so far
};

// *unwrittenOut tells that the destination's page went into no fragment (kLeaveOut then
// leaves the destination out; kEmptyFile has set its page to 0).
ErrorNumber UpdateDestination(DobObject* value, TreeWalk& walk, bool* unwrittenOut) {
  *unwrittenOut = false;
  // A destination may be given by reference. A dictionary value is followed to its /D, which is
  // then resolved again.
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(value, &resolved, walk.heap, walk.document);
  if (err != 0 || resolved == nullptr) return err;
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobDict) {
    DobObject* d = nullptr;
    err = DobDictGet(resolved, walk.d, &d, walk.heap, walk.document);
    if (err != 0 || d == nullptr) return err;
    err = DobResolve(d, &resolved, walk.heap, walk.document);
    if (err != 0 || resolved == nullptr) return err;
  }
  // A value that is not a destination array is left as it stands and is never counted as
  // unwritten.
  if (DobGetRawType(resolved) != DobArray) return 0;
  DSNavTarget target;
  err = DSNavRetargetArray(resolved, walk.map, &target);
  *unwrittenOut = err == 0 && !target.found;
  return err;
}

// kLeaveOut: the groups of width elements marked in drop leave the array, the others move up
// in their order (width 2: the pairs of a name tree; 1: the links of a page).
ErrorNumber DropGroups(const DobObject* value, const std::vector<bool>& drop, int32_t width,
                       MMHeap heap, DobDoc document) {
  // Compacts the array in place. Example with width 2 and drop {false, true, false}: group 0 stays
  // put because kept equals from. Group 1 is skipped. Group 2 (elements 4 and 5) is copied to 2
  // and 3, and the array is truncated to 4. Elements past the last group are also cut by the
  // truncation.
  DobObject* array = nullptr;
  ErrorNumber err = DobResolve(value, &array, heap, document);
  if (err != 0) return err;
  int32_t kept = 0;
  for (size_t group = 0; err == 0 && group < drop.size(); ++group) {
    if (drop[group]) continue;
    const int32_t from = static_cast<int32_t>(group) * width;
    for (int32_t k = 0; err == 0 && k < width && kept != from; ++k) {
      DobObject* element = nullptr;
      err = DobArrayGetDirect(array, from + k, &element);
      // A missing element is written as a null object so that the slot keeps its place.
      const DobObject copy = element != nullptr ? *element : DobNullValue();
      if (err == 0) err = DobArrayPutDirect(array, &copy, kept + k, heap);
    }
    kept += width;
  }
  return err != 0 ? err : DobArrayTruncateDirect(array, kept);
}

// Values sit at odd indexes, and each gets one drop flag for its key and value pair. The array is
// rewritten only when some pair is left out; otherwise it stays untouched.
ErrorNumber UpdateNames(const DobObject* names, TreeWalk& walk) {
  if (!walk.visited.Enter(names)) return Malformed();
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLength(names, &length, walk.heap, walk.document);
  std::vector<bool> drop;
  bool any = false;
  for (int32_t i = 1; err == 0 && i < length; i += 2) {
    DobObject* value = nullptr;
    err = DobArrayGet(names, i, &value, walk.heap, walk.document);
    bool unwritten = false;
    if (err == 0) err = UpdateDestination(value, walk, &unwritten);
    const bool leaveOut = unwritten && walk.unwritten == DSNavUnwritten::kLeaveOut;
    drop.push_back(leaveOut);
    any = any || leaveOut;
  }
  if (err == 0 && any) err = DropGroups(names, drop, 2, walk.heap, walk.document);
  return err;
}

// Each kid's /Kids is updated before its own /Names. The depth bound and the visited set give
// kErrMalformedObject for a tree that is too deep or whose /Kids lead back to a node met before.
ErrorNumber UpdateKids(const DobObject* kids, TreeWalk& walk, int depth) {
  if (depth >= kDSMaxNameTreeDepth || !walk.visited.Enter(kids)) return Malformed();
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLength(kids, &length, walk.heap, walk.document);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* kid = nullptr;
    err = DobArrayGet(kids, i, &kid, walk.heap, walk.document);
    if (err != 0) break;
    // Kid nodes share the visited set with arrays, so the same node reached from two parents also
    // fails.
    if (!walk.visited.Enter(kid)) return Malformed();
    DobObject* grandKids = nullptr;
    err = DobDictGet(kid, walk.kids, &grandKids, walk.heap, walk.document);
    if (err == 0 && grandKids != nullptr) err = UpdateKids(grandKids, walk, depth + 1);
    DobObject* names = nullptr;
    if (err == 0) err = DobDictGet(kid, walk.names, &names, walk.heap, walk.document);
    if (err == 0 && names != nullptr) err = UpdateNames(names, walk);
  }
  return err;
}

// Lookups need these atoms; an atom left at 0 would match no key.
ErrorNumber MakeTreeAtoms(TreeWalk& walk) {
  ErrorNumber err = DAMakeAtom(walk.document, "Kids", &walk.kids);
  if (err == 0) err = DAMakeAtom(walk.document, "Names", &walk.names);
  if (err == 0) err = DAMakeAtom(walk.document, "D", &walk.d);
  return err;
}

// The destinations of the older /Dests dictionary (kLeaveOut: those not written leave it).
ErrorNumber UpdateOldDests(const DobObject* oldDests, TreeWalk& walk) {
  // A /Dests that does not resolve to a dictionary is skipped without error.
  DobObject* dictionary = nullptr;
  ErrorNumber err = DobResolve(oldDests, &dictionary, walk.heap, walk.document);
  if (err != 0 || dictionary == nullptr || DobGetRawType(dictionary) != DobDict) return err;
  int32_t count = 0;
  err = DobDictGetCountDirect(dictionary, &count);
  std::vector<SBAtom> unwrittenKeys;
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(dictionary, i, &key, &value);
    bool unwritten = false;
    if (err == 0 && value != nullptr) err = UpdateDestination(value, walk, &unwritten);
    if (unwritten && walk.unwritten == DSNavUnwritten::kLeaveOut) unwrittenKeys.push_back(key);
  }
  // Keys are removed only after the loop, which reads the entries by index.
  for (size_t i = 0; err == 0 && i < unwrittenKeys.size(); ++i) {
    err = DobDictRemoveDirect(dictionary, unwrittenKeys[i]);
  }
  return err;
}

}  // namespace

ErrorNumber DSUpdateOutlineItems(const DobObject* node, DobDoc document, const void* ownPath,
                                 uint32_t wide, const DAPageLinkMap* map,
                                 DSNavUnwritten unwritten) {
  // The node is entered first, so a /First or /Next chain leading back to it is caught.
  if (node == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  OutlineWalk walk(document, ownPath, wide, map, unwritten);
  ErrorNumber err = DobDocGetOutlinesHeap(document, &walk.heap);
  if (err == 0) err = DAMakeAtom(document, "First", &walk.first);
  if (err == 0) err = DAMakeAtom(document, "Next", &walk.next);
  if (err != 0) return err;
  walk.visited.Enter(node);
  return UpdateOutlineLevel(node, walk, 0);
}

ErrorNumber DSUpdateOutlines(DobDoc document, const void* ownPath, uint32_t wide,
                             const DAPageLinkMap* map, DSNavUnwritten unwritten) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  MMHeap heap = nullptr;
  SBAtom outlinesKey = 0;
  ErrorNumber err = DobDocGetOutlinesHeap(document, &heap);
  if (err == 0) err = DAMakeAtom(document, "Outlines", &outlinesKey);
  DobObject* outlines = nullptr;
  if (err == 0) err = DobDictGet(document->catalog, outlinesKey, &outlines, heap, document);
  if (err == 0 && outlines != nullptr) {
    err = DSUpdateOutlineItems(outlines, document, ownPath, wide, map, unwritten);
  }
  // Under kLeaveOut, a failed walk removes the whole /Outlines entry. The result of that removal
  // then replaces the walk's error, so a successful removal returns 0. outlinesKey is nonzero only
  // when the atom was made.
  if (err != 0 && unwritten == DSNavUnwritten::kLeaveOut && outlinesKey != 0) {
    // An outline that cannot be walked may still hold jumps to the source's objects.
    err = DobDictRemove(document->catalog, outlinesKey, heap, document);
  }
  return err;
}

// Uses the pages heap. Each annotation gets one drop flag, and only annotations whose every action
// DARetargetAction reported as removed leave /Annots, in their order, through DropGroups with
// width 1.
ErrorNumber DSUpdatePageLinks(dsPage page, DobDoc document, const void* ownPath, uint32_t wide,
                              const DAPageLinkMap* map, DSNavUnwritten unwritten) {
  MMHeap heap = nullptr;
  SBAtom annotsKey = 0;
  SBAtom actionKey = 0;
  ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  if (err == 0) err = DAMakeAtom(document, "Annots", &annotsKey);
  if (err == 0) err = DAMakeAtom(document, "A", &actionKey);
  DobObject* pageDict = nullptr;
  if (err == 0) err = DSGetPageDict(page, &pageDict);
  DobObject* annots = nullptr;
  if (err == 0) err = DobDictGet(pageDict, annotsKey, &annots, heap, document);
  if (err != 0 || annots == nullptr) return err;
  int32_t length = 0;
  err = DobArrayGetLength(annots, &length, heap, document);
  std::vector<bool> drop;
  bool any = false;
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    drop.push_back(false);
    DobObject* annot = nullptr;
    err = DobArrayGet(annots, i, &annot, heap, document);
    if (err != 0) break;
    // Only dictionaries with an action have anything to retarget (the copy leaves other
    // annotations as empty dictionaries).
    if (DobGetType(annot, heap, document) != DobDict ||
        DobDictHasKey(annot, actionKey, heap, document) == 0) {
      // The flag pushed for this index stays false, so the annotation keeps its place.
      continue;
    }
    int removed = 0;
    err = DARetargetAction(annot, heap, document, ownPath, wide, map, unwritten, &removed);
    drop.back() = removed != 0;
    any = any || removed != 0;
  }
  // The links whose every action was left out leave the page's /Annots.
  if (err == 0 && any) err = DropGroups(annots, drop, 1, heap, document);
  return err;
}

// Pages are handled in order and the loop stops at the first error. Each page is acquired and
// released in turn.
ErrorNumber DSUpdateLinks(DobDoc document, const void* ownPath, uint32_t wide,
                          const DAPageLinkMap* map, DSNavUnwritten unwritten) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  int32_t count = 0;
  ErrorNumber err = DSGetPageCount(document, &count);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    dsPage page = nullptr;
    err = DSAcquirePage(document, i, &page);
    if (err == 0) err = DSUpdatePageLinks(page, document, ownPath, wide, map, unwritten);
    // A lookup that fails half-way still hands back its record.
    if (page != nullptr) DSReleasePage(page);
    if (err != 0) break;
  }
  return err;
}

// Each recorded object number is turned into a reference and retargeted through it. No policy and
// no removed flag are passed, and this function removes nothing from any /Annots.
ErrorNumber DSUpdateNotedLinks(DobDoc document, const std::vector<uint32_t>& linkAnnots,
                               const void* ownPath, uint32_t wide, const DAPageLinkMap* map) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  for (size_t i = 0; err == 0 && i < linkAnnots.size(); ++i) {
    DobObject annot = DobNullValue();
    err = DobInitRef(&annot, linkAnnots[i]);
    if (err == 0) err = DARetargetAction(&annot, heap, document, ownPath, wide, map);
  }
  return err;
}

// Entry point for one subtree with the caller's heap. Each call starts a fresh visited set and
// depth 0.
ErrorNumber DSUpdateNameTreeKids(const DobObject* kids, MMHeap heap, DobDoc document,
                                 const DAPageLinkMap* map, DSNavUnwritten unwritten) {
  if (kids == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  TreeWalk walk(document, heap, map, unwritten);
  const ErrorNumber err = MakeTreeAtoms(walk);
  return err != 0 ? err : UpdateKids(kids, walk, 0);
}

// The same for a single /Names array; one revisit check covers that array only.
ErrorNumber DSUpdateNameTreeNames(const DobObject* names, MMHeap heap, DobDoc document,
                                  const DAPageLinkMap* map, DSNavUnwritten unwritten) {
  if (names == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  TreeWalk walk(document, heap, map, unwritten);
  const ErrorNumber err = MakeTreeAtoms(walk);
  return err != 0 ? err : UpdateNames(names, walk);
}

// The fragment's /Names /Dests tree is updated in the outlines heap: the root's /Kids first, then
// its own pairs. The catalog's older /Dests dictionary is updated after that.
ErrorNumber DSUpdateNamedDests(DobDoc document, const DAPageLinkMap* map,
                               DSNavUnwritten unwritten) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  const bool leaveOut = unwritten == DSNavUnwritten::kLeaveOut;
  TreeWalk walk(document, nullptr, map, unwritten);
  SBAtom dests = 0;
  ErrorNumber err = DobDocGetOutlinesHeap(document, &walk.heap);
  if (err == 0) err = MakeTreeAtoms(walk);
  if (err == 0) err = DAMakeAtom(document, "Dests", &dests);
  if (err != 0) return err;
  DobObject* names = nullptr;
  err = DobDictGet(document->catalog, walk.names, &names, walk.heap, document);
  DobObject* root = nullptr;
  if (err == 0 && names != nullptr) err = DobDictGet(names, dests, &root, walk.heap, document);
  if (err == 0 && root != nullptr) {
    // The root is entered so that a /Kids leading back to it is caught.
    walk.visited.Enter(root);
    DobObject* kids = nullptr;
    err = DobDictGet(root, walk.kids, &kids, walk.heap, document);
    if (err == 0 && kids != nullptr) err = UpdateKids(kids, walk, 0);
    DobObject* pairs = nullptr;
    if (err == 0) err = DobDictGet(root, walk.names, &pairs, walk.heap, document);
    if (err == 0 && pairs != nullptr) err = UpdateNames(pairs, walk);
  }
  // A tree that cannot be walked may still name the source's objects: it goes whole.
  if (err != 0 && leaveOut && names != nullptr) {
    // The removal's result replaces the walk's error. When the removal succeeds, the older /Dests
    // step below still runs.
    err = DobDictRemove(names, dests, walk.heap, document);
  }
  // The older /Dests dictionary that the copy carries for documents without a name tree.
  DobObject* oldDests = nullptr;
  // The same "Dests" atom names both the tree's root inside /Names and the catalog's older
  // dictionary.
  if (err == 0) err = DobDictGet(document->catalog, dests, &oldDests, walk.heap, document);
  if (err == 0 && oldDests != nullptr) err = UpdateOldDests(oldDests, walk);
  // Under kLeaveOut, a failure while reading or updating the older dictionary removes it from the
  // catalog whole.
  if (err != 0 && leaveOut && oldDests != nullptr) {
    err = DobDictRemove(document->catalog, dests, walk.heap, document);
  }
  return err;
}
