// The outline scan of the bookmark split: every item with its level, title and page, and the
// choice of the items that start fragments.
#include <algorithm>
#include <new>

#include "engine/split/bookmarks.h"
#include "pdflib/actions/da_support.h"
#include "pdflib/actions/destinations.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct ScanAtoms {
  SBAtom outlines = 0, first = 0, next = 0, title = 0, a = 0, dest = 0, s = 0, goTo = 0;
  SBAtom type = 0, page = 0;
};

ErrorNumber MakeAtoms(DobDoc document, ScanAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "Outlines", &atoms->outlines);
  if (err == 0) err = DAMakeAtom(document, "First", &atoms->first);
  if (err == 0) err = DAMakeAtom(document, "Next", &atoms->next);
  if (err == 0) err = DAMakeAtom(document, "Title", &atoms->title);
  if (err == 0) err = DAMakeAtom(document, "A", &atoms->a);
  if (err == 0) err = DAMakeAtom(document, "Dest", &atoms->dest);
  if (err == 0) err = DAMakeAtom(document, "S", &atoms->s);
  if (err == 0) err = DAMakeAtom(document, "GoTo", &atoms->goTo);
  if (err == 0) err = DAMakeAtom(document, "Type", &atoms->type);
  if (err == 0) err = DAMakeAtom(document, "Page", &atoms->page);
  return err;
}

struct Scan {
  DobDoc document;
  MMHeap heap;
  ScanAtoms atoms;
  std::vector<SplitByBookmarkItem>* items;
  DAVisitedRefs visited;
  int32_t entered = 0;
  bool loopMet = false;  // a chain led back to an item met before; the scan stopped that chain
};

ErrorNumber Malformed() {
  REPORT_WARNING(kErrMalformedObject);
  return kErrMalformedObject;
}

// 1 when the name value is the atom wanted.
bool IsName(const DobObject* value, SBAtom wanted, MMHeap heap, DobDoc document) {
  SBAtom atom = 0;
  return value != nullptr && DobGetType(value, heap, document) == DobName &&
         DobGetName(value, &atom, heap, document) == 0 && atom == wanted;
}

// The 0-based index of the page a destination array names, -1 when it names none of this
// document's pages: element 0 must be a reference to a page that the page tree holds at the
// index its /Parent chain gives.
ErrorNumber PageOfArray(const Scan& scan, const DobObject* array, int32_t* indexOut) {
  *indexOut = -1;
  DobObject* element = nullptr;
  if (DobArrayGet(array, 0, &element, scan.heap, scan.document) != 0 || element == nullptr ||
      DobGetRawType(element) != DobRef || !DSIsPageObject(element, scan.heap, scan.document)) {
    return 0;
  }
  int32_t index = 0;
  ErrorNumber err = DSPageIndexOf(element, scan.heap, scan.document, &index);
  if (err != 0) {
    // A dictionary without /Type whose /Parent chain leads to no tree is no page of it.
    DobObject* type = nullptr;
    const bool typed =
        DobDictGet(element, scan.atoms.type, &type, scan.heap, scan.document) == 0 &&
        IsName(type, scan.atoms.page, scan.heap, scan.document);
    return typed ? err : 0;
  }
  if (index < 0) return 0;
  // A page of another tree (or none) would also give some index: the page there must be it.
  // An index past /Count is looked up all the same: the tree may hold more pages than it
  // claims, and the lookup counts them.
  dsPage page = nullptr;
  err = DSAcquirePage(scan.document, index, &page);
  if (err != 0) {
    if (page != nullptr) DSReleasePage(page);
    // Past the end of a tree that claims more pages than it holds (reported) there is none.
    return err == kErrPageOutOfRange || DSPageTreeEndsAt(scan.document, index) ? 0 : err;
  }
  DobObject* entry = nullptr;
  err = DSGetPageDict(page, &entry);
  const bool same = err == 0 && entry != nullptr && DobGetRawType(entry) == DobRef &&
                    entry->value == element->value;
  DSReleasePage(page);
  if (err != 0) return err;
  if (same) *indexOut = index;
  return 0;
}

ErrorNumber DestPage(const Scan& scan, const DobObject* destination, int32_t* pageOut) {
  *pageOut = 0;
  const uint32_t type = DobGetType(destination, scan.heap, scan.document);
  if (type != DobDict && type != DobArray && type != DobString && type != DobName) return 0;
  if (type == DobDict) {
    // An action other than GoTo (GoToR, URI, ...) leads to no page of this document.
    DobObject* kind = nullptr;
    ErrorNumber err = DobDictGet(destination, scan.atoms.s, &kind, scan.heap, scan.document);
    if (err != 0) return err;
    if (kind != nullptr && !IsName(kind, scan.atoms.goTo, scan.heap, scan.document)) return 0;
  }
  const DobObject* resolved = destination;
  ErrorNumber err = DAResolveDestination(destination, &resolved, scan.heap, scan.document);
  if (err != 0) return err;
  if (resolved == nullptr || DobGetType(resolved, scan.heap, scan.document) != DobArray) return 0;
  int32_t index = -1;
  err = PageOfArray(scan, resolved, &index);
  if (err == 0 && index >= 0) *pageOut = index + 1;
  return err;
}

ErrorNumber AddItem(Scan& scan, const DobObject* node, int32_t level) {
  DobObject* title = nullptr;
  ErrorNumber err = DobDictGet(node, scan.atoms.title, &title, scan.heap, scan.document);
  if (err != 0) return err;
  if (title == nullptr || DobGetType(title, scan.heap, scan.document) != DobString) return 0;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  err = DobGetString(title, &bytes, &length, scan.heap, scan.document);
  if (err != 0) return err;
  DobObject* destination = nullptr;
  err = DADictLookup(node, scan.atoms.a, scan.heap, scan.document, &destination);
  if (err == 0 && destination == nullptr) {
    err = DADictLookup(node, scan.atoms.dest, scan.heap, scan.document, &destination);
  }
  int32_t page = 0;
  if (err == 0 && destination != nullptr) err = DestPage(scan, destination, &page);
  if (err != 0) return err;
  SplitByBookmarkItem item;
  item.page = page;
  item.level = level;
  const int32_t kept = std::clamp<int32_t>(length, 0, kBookmarkTitleBytes);
  item.title.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(kept));
  scan.items->push_back(std::move(item));
  return 0;
}

// The node and its /Next siblings, each followed by its descendants.
ErrorNumber Walk(Scan& scan, DobObject* node, int32_t level) {
  if (level > kDSMaxOutlineDepth) return Malformed();
  while (node != nullptr) {
    if (DobGetType(node, scan.heap, scan.document) != DobDict) return 0;
    if (level > 0) {
      if (!scan.visited.Enter(node)) {
        // The items before the loop still make fragments, as the outline copy keeps them.
        scan.loopMet = true;
        return 0;
      }
      if (++scan.entered > kDSMaxOutlineItems) return Malformed();
      ErrorNumber err = AddItem(scan, node, level);
      if (err != 0) return err;
    }
    DobObject* first = nullptr;
    ErrorNumber err = DADictLookup(node, scan.atoms.first, scan.heap, scan.document, &first);
    if (err != 0) return err;
    if (first != nullptr) {
      err = Walk(scan, first, level + 1);
      if (err != 0) return err;
    }
    // The root's siblings are no items.
    if (level == 0) return 0;
    err = DADictLookup(node, scan.atoms.next, scan.heap, scan.document, &node);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

ErrorNumber SplitByBookmarkScanOutlines(DobDoc document,
                                        std::vector<SplitByBookmarkItem>* items) {
  if (items == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  items->clear();
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  Scan scan{document, nullptr, {}, items, {}, 0};
  ErrorNumber err = DobDocGetOutlinesHeap(document, &scan.heap);
  if (err == 0) err = MakeAtoms(document, &scan.atoms);
  // A page count that cannot be read ends the scan, as any page lookup would.
  int32_t pageCount = 0;
  if (err == 0) err = DSGetPageCount(document, &pageCount);
  DobObject* catalog = nullptr;
  if (err == 0) err = DobDocGetCatalog(document, &catalog);
  DobObject* root = nullptr;
  if (err == 0) err = DADictLookup(catalog, scan.atoms.outlines, scan.heap, document, &root);
  if (err != 0 || root == nullptr) return err;
  try {
    scan.visited.Enter(root);  // an item that leads back to the root is a loop too
    err = Walk(scan, root, 0);
  } catch (const std::bad_alloc&) {
    err = kErrNoMem;
    REPORT_ERROR(kErrNoMem);
  }
  if (err != 0) {
    items->clear();
  } else if (scan.loopMet) {
    ShowWarningNoOwner(
        "The outline leads back to an item already listed; the bookmarks before the loop are "
        "used.");
  }
  return err;
}

ErrorNumber SplitByBookmarkGetDestPage(DobDoc document, const DobObject* destination,
                                       int32_t* pageOut) {
  if (pageOut == nullptr || destination == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  *pageOut = 0;
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  Scan scan{document, nullptr, {}, nullptr, {}, 0};
  ErrorNumber err = DobDocGetOutlinesHeap(document, &scan.heap);
  if (err == 0) err = MakeAtoms(document, &scan.atoms);
  int32_t pageCount = 0;
  if (err == 0) err = DSGetPageCount(document, &pageCount);
  return err != 0 ? err : DestPage(scan, destination, pageOut);
}

std::vector<int32_t> SplitByBookmarkSelect(const std::vector<SplitByBookmarkItem>& items,
                                           int32_t lowest, int32_t highest) {
  std::vector<int32_t> chosen;
  for (size_t i = 0; i < items.size(); ++i) {
    const SplitByBookmarkItem& item = items[i];
    if (item.page > 0 && item.level >= lowest && item.level <= highest) {
      chosen.push_back(static_cast<int32_t>(i));
    }
  }
  // By page; among items of one page the first in outline order stays.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [&items](int32_t a, int32_t b) { return items[a].page < items[b].page; });
  chosen.erase(std::unique(chosen.begin(), chosen.end(),
                           [&items](int32_t a, int32_t b) { return items[a].page == items[b].page; }),
               chosen.end());
  return chosen;
}
