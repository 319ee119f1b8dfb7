// Page append: one new page dictionary per source page, at the end of a flat page tree.
#include "pdflib/docstruct/page_moving.h"

#include <cstdio>

#include "pdflib/actions/da_support.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "platform/ui/ui.h"

namespace {

// The destination names the append reads or writes, interned once by MakeAtoms before any page is
// copied; each is used only on destination objects (the root, /Kids, the new page), never on
// source ones.
struct AppendAtoms {
  SBAtom kids = 0, count = 0, contents = 0, resources = 0;
};

// Everything one page copy needs besides the page itself.
struct Append {
  DobDoc destination;
  DobDoc source;
  // Both Pages heaps are fetched first; every Dob call passes the heap and document that its
  // object belongs to.
  MMHeap destinationHeap;
  MMHeap sourceHeap;
  UIWindow dialog;
  int32_t statusItem;
  // Any value other than kDSLinksNone makes CopyPage copy annotations; only kDSLinksAndMap also
  // fills map, which DSAppendPages has already checked is non-null in that mode.
  uint32_t linkMode;
  DAPageLinkMap* map;
  AppendAtoms atoms;
  DobObject* kids;       // the destination root's /Kids
  // Starts as the destination root's /Count and grows by one after each insertion; a count of 3
  // with two copied pages puts them at /Kids positions 3 and 4 and leaves 5 to write back.
  int32_t insertIndex;   // where the next page goes, and the running page count
};

void Status(const Append& append, const char* text) {
  // The result is not looked at, so progress text never stops a copy.
  UISetItemText(append.dialog, append.statusItem, text);
}

ErrorNumber PutValue(DobObject* dictionary, SBAtom key, const DobObject& value,
                     const Append& append) {
  // Only the type and payload are stored, so value must already be a destination object (a copy,
  // never a source object).
  return DobDictPut(dictionary, key, value.type, value.value, append.destinationHeap,
                    append.destination);
}

uint32_t ReferenceNumber(const DobObject* object) {
  // A direct object gives 0, so the page link map then records 0 for that side.
  return DobGetRawType(object) == DobRef ? static_cast<uint32_t>(object->value) : 0;
}

// Stops at the first failure, leaving later atoms unset; the caller returns on any error before a
// page is touched.
ErrorNumber MakeAtoms(DobDoc source, DobDoc destination, AppendAtoms* atoms) {
  SBAtom sourceKids = 0;
  ErrorNumber err = DAMakeAtom(source, "Kids", &sourceKids);
  if (err == 0) err = DAMakeAtom(destination, "Kids", &atoms->kids);
  if (err == 0) err = DAMakeAtom(destination, "Count", &atoms->count);
  if (err == 0) err = DAMakeAtom(destination, "Contents", &atoms->contents);
  if (err == 0) err = DAMakeAtom(destination, "Resources", &atoms->resources);
  return err;
}

// The new page dictionary with its boxes and rotation.
ErrorNumber NewPageFor(dsPage page, DobObject* newPage, const Append& append) {
  // The page record holds the rotation and boxes collected down the tree (the deepest node wins),
  // so the new page carries them itself and needs nothing from a destination parent.
  int32_t rotation = 0;
  ErrorNumber err = DSGetPageRotation(page, &rotation);
  if (err != 0) return err;
  DSRect media{};
  DSRect crop{};
  err = DSGetMediaBox(page, &media);
  if (err == 0) err = DSGetCropBox(page, &crop);
  if (err != 0) return err;
  // Passed in DSNewPageDict's left, top, right, bottom order; it writes them as [left bottom right
  // top].
  return DSNewPageDict(newPage, append.destination, rotation, media.left, media.top, media.right,
                       media.bottom, crop.left, crop.top, crop.right, crop.bottom);
}

ErrorNumber CopyContents(dsPage page, DobObject* newPage, const Append& append) {
  Status(append, "copying contents stream");
  DobObject* contents = nullptr;
  ErrorNumber err = DSGetPageContents(page, &contents);
  if (err != 0) return err;
  // Stays null for a page without contents, so the new page then gets /Contents null rather than
  // no entry.
  DobObject copy = DobNullValue();
  if (contents != nullptr) {
    // Contents never go through the funnel: each page gets its own copy.
    err = DobDocCopyObject(append.source, append.destination, append.sourceHeap,
                           append.destinationHeap, contents, &copy, 0);
    if (err != 0) return err;
  }
  Status(append, "adding contents to page");
  return PutValue(newPage, append.atoms.contents, copy, append);
}

ErrorNumber CopyResources(dsPage page, DobObject* newPage, const Append& append) {
  DobObject* resources = nullptr;
  ErrorNumber err = DSGetPageResources(page, &resources);
  // A page may have no resources (nothing on it needs any): its copy has none either.
  if (err == kErrBadResources && resources == nullptr) return 0;
  if (err != 0) return err;
  DobObject copy = DobNullValue();
  err = DSCopyPageResources(resources, &copy, append.sourceHeap, append.destinationHeap,
                            append.source, append.destination);
  // A failure here comes after /Contents was set, on a page that is then never inserted.
  if (err != 0) return err;
  return PutValue(newPage, append.atoms.resources, copy, append);
}

// The page is put into /Kids only when the dictionary, /Contents, /Resources and (in link mode)
// /Annots all succeed, so a failure leaves /Kids and insertIndex as they were.
ErrorNumber CopyPage(dsPage page, Append& append) {
  Status(append, "creating dest page");
  DobObject newPage = DobNullValue();
  ErrorNumber err = NewPageFor(page, &newPage, append);
  if (err == 0) err = CopyContents(page, &newPage, append);
  if (err == 0) err = CopyResources(page, &newPage, append);
  if (err == 0 && append.linkMode != kDSLinksNone) {
    err = DSCopyAnnots(page, &newPage, append.sourceHeap, append.destinationHeap, append.source,
                       append.destination);
  }
  if (err != 0) return err;

  Status(append, "inserting page into array");
  // The index comes from /Count, which in the flat tree of a destination made by DobDocNew is the
  // end of /Kids.
  err = DobArrayPut(append.kids, &newPage, append.insertIndex, append.destinationHeap,
                    append.destination);
  if (err != 0) return err;
  ++append.insertIndex;
  // Maps the source page's object number to the new page's, in the order the pages are appended.
  if (append.linkMode == kDSLinksAndMap) {
    DobObject* entry = nullptr;
    DSGetPageDict(page, &entry);
    // A full map has reported itself; the page is simply not recorded.
    DAPageLinkMapAdd(append.map, ReferenceNumber(entry), ReferenceNumber(&newPage));
  }
  return 0;
}

// The destination root's /Kids and /Count; the count is where pages go.
ErrorNumber FindRoots(Append& append, DobObject** countOut) {
  Status(append, "getting the pages root");
  DobObject* sourceRoot = nullptr;
  DobObject* destinationRoot = nullptr;
  ErrorNumber err = DSGetPagesRoot(append.source, &sourceRoot);
  if (err == 0) err = DSGetPagesRoot(append.destination, &destinationRoot);
  if (err != 0) return err;
  // The source root is only checked for being a dictionary; only the destination's /Kids and
  // /Count are used.
  if (DobPeekType(sourceRoot, append.source) != DobDict ||
      DobPeekType(destinationRoot, append.destination) != DobDict) {
    return REPORT_ERROR(kErrPagesRoot), kErrPagesRoot;
  }

  Status(append, "getting the dest kids array");
  err = DobDictGet(destinationRoot, append.atoms.kids, &append.kids, append.destinationHeap,
                   append.destination);
  if (err != 0) return err;
  if (DobGetType(append.kids, append.destinationHeap, append.destination) != DobArray) {
    return REPORT_ERROR(kErrPagesRoot), kErrPagesRoot;
  }

  Status(append, "getting the dest count");
  DobObject* countEntry = nullptr;
  err = DobDictGet(destinationRoot, append.atoms.count, &countEntry, append.destinationHeap,
                   append.destination);
  if (err != 0) return err;
  DobObject* count = nullptr;
  // /Count may be a reference; the resolved object is handed back and later overwritten, so the
  // new count lands in that object.
  err = DobResolve(countEntry, &count, append.destinationHeap, append.destination);
  if (err != 0) return err;
  if (DobGetRawType(count) != DobInt) return REPORT_ERROR(kErrPagesTree), kErrPagesTree;
  err = DobGetIntDirect(count, &append.insertIndex);
  if (err != 0) return err;
  Status(append, "calculating insert position");
  *countOut = count;
  return 0;
}

}  // namespace

// Arguments are checked before either document is touched; then the heaps, atoms and destination
// root are found and each page in the run is copied in turn, with /Count written once at the end,
// or early when the source tree runs out.
ErrorNumber DSAppendPages(DobDoc destination, int32_t position, DobDoc source, int32_t firstPage,
                          int32_t pageCount, UIWindow dialog, int32_t pageItem,
                          int32_t statusItem, uint32_t /*reserved*/, uint32_t linkMode,
                          DAPageLinkMap* map) {
  if (position != kDSAppendAtEnd) {
    REPORT_WARNING(kErrNotImplemented);
    return kErrNotImplemented;
  }
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  // kDSLinksAndMap needs a map to record into; other modes never touch map.
  if (linkMode == kDSLinksAndMap && map == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  Append append{};
  append.destination = destination;
  append.source = source;
  append.dialog = dialog;
  append.statusItem = statusItem;
  append.linkMode = linkMode;
  append.map = map;

  Status(append, "getting pages heaps");
  ErrorNumber err = DobDocGetPagesHeap(source, &append.sourceHeap);
  if (err == 0) err = DobDocGetPagesHeap(destination, &append.destinationHeap);
  if (err != 0) return err;
  Status(append, "getting the streams");
  Status(append, "defining the atoms");
  err = MakeAtoms(source, destination, &append.atoms);
  if (err != 0) return err;
  DobObject* count = nullptr;
  err = FindRoots(append, &count);
  if (err != 0) return err;

  // The end is computed in 64 bits, so firstPage + pageCount cannot overflow: firstPage 2147483646
  // with pageCount 3 gives 2147483649, and the index past INT32_MAX counts as out of range below.
  // A pageCount of 0 or less copies nothing and rewrites /Count unchanged.
  const int64_t end = static_cast<int64_t>(firstPage) + pageCount;
  for (int64_t i = firstPage; i < end; ++i) {
    char progress[64];
    // Counts from 1 within the run: source page 12 of a run from 10 with pageCount 5 shows "page 3
    // of 5".
    std::snprintf(progress, sizeof progress, "page %ld of %ld",
                  static_cast<long>(i - firstPage + 1), static_cast<long>(pageCount));
    UISetItemText(dialog, pageItem, progress);
    Status(append, "acquiring source page");
    dsPage page = nullptr;
    err = i > INT32_MAX ? kErrPageOutOfRange
                        : DSAcquirePage(source, static_cast<int32_t>(i), &page);
    if (err == kErrPageOutOfRange) {
      // A run that reaches past the last page keeps the pages that exist.
      REPORT_ERROR(kErrPageOutOfRange);
      continue;
    }
    if (err == 0) err = CopyPage(page, append);
    if (err == 0) Status(append, "releasing page");
    // DSAcquirePage can fail after handing out a page record, so the release depends on page, not
    // on err.
    if (page != nullptr) DSReleasePage(page);
    if (err != 0 && DSPageTreeEndsAt(source, static_cast<int32_t>(i))) {
      // The source's tree holds no page i, nor any after it (reported): the pages appended are
      // counted, so that a caller may keep them, and the failure goes up.
      DobSetInt(count, append.insertIndex);
      return err;
    }
    // Any other failure returns without writing /Count.
    if (err != 0) return err;
  }

  Status(append, "updating page count");
  // The original count plus the pages inserted; skipped out-of-range pages add nothing.
  err = DobSetInt(count, append.insertIndex);
  if (err != 0) return err;
  Status(append, "");
  return 0;
}

ErrorNumber DSNewPageDict(DobObject* pageOut, DobDoc destination, int32_t rotation,
                          Fixed mediaLeft, Fixed mediaTop, Fixed mediaRight, Fixed mediaBottom,
                          Fixed cropLeft, Fixed cropTop, Fixed cropRight, Fixed cropBottom) {
  if (pageOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // The document's own pagesHeap is checked and used directly here, not fetched through
  // DobDocGetPagesHeap.
  if (DobDocIsInvalid(destination) || destination->pagesHeap == nullptr) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  const MMHeap heap = destination->pagesHeap;
  SBAtom type = 0, page = 0, parent = 0, pages = 0, rotate = 0, mediaBox = 0, cropBox = 0;
  ErrorNumber err = DAMakeAtom(destination, "Type", &type);
  if (err == 0) err = DAMakeAtom(destination, "Page", &page);
  if (err == 0) err = DAMakeAtom(destination, "Parent", &parent);
  if (err == 0) err = DAMakeAtom(destination, "Pages", &pages);
  if (err == 0) err = DAMakeAtom(destination, "Rotate", &rotate);
  if (err == 0) err = DAMakeAtom(destination, "MediaBox", &mediaBox);
  if (err == 0) err = DAMakeAtom(destination, "CropBox", &cropBox);
  if (err != 0) return err;

  DobObject* root = nullptr;
  err = DobDictGet(destination->catalog, pages, &root, heap, destination);
  if (err != 0) return err;
  err = DobNewDict(pageOut, 12, 1, heap, destination);
  if (err == 0) err = DobDictPut(pageOut, type, DobName, page, heap, destination);
  if (err == 0) {
    // /Parent takes the catalog's /Pages value as stored, so a reference there points the page at
    // that same root; with no /Pages it becomes null.
    const DobObject parentValue = root == nullptr ? DobNullValue() : *root;
    err = DobDictPut(pageOut, parent, parentValue.type, parentValue.value, heap, destination);
  }
  DobObject rotationValue = DobNullValue();
  if (err == 0) err = DobInitInt(&rotationValue, rotation);
  if (err == 0) {
    err = DobDictPut(pageOut, rotate, rotationValue.type, rotationValue.value, heap, destination);
  }
  // Each row is written [left bottom right top]: a media box given as left 0, top 792, right 612,
  // bottom 0 (points) becomes [0 0 612 792].
  const Fixed boxes[2][4] = {{mediaLeft, mediaBottom, mediaRight, mediaTop},
                             {cropLeft, cropBottom, cropRight, cropTop}};
  const SBAtom boxKeys[2] = {mediaBox, cropBox};
  // Each box is a direct four-element array of Fixed numbers; the loop stops at the first failure
  // and returns it.
  for (int b = 0; b < 2 && err == 0; ++b) {
    DobObject box = DobNullValue();
    err = DobInitArray(&box, 4, 0, heap);
    for (int32_t i = 0; i < 4 && err == 0; ++i) {
      DobObject corner = DobNullValue();
      err = DobInitFixed(&corner, boxes[b][i]);
      if (err == 0) err = DobArrayPutDirect(&box, &corner, i, heap);
    }
    if (err == 0) err = DobDictPut(pageOut, boxKeys[b], box.type, box.value, heap, destination);
  }
  return err;
}

ErrorNumber DSCopyPageResources(const DobObject* resources, DobObject* copyOut,
                                MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                DobDoc destination) {
  // The last argument is 1 here, where page contents and link entries pass 0.
  return DobDocCopyObject(source, destination, sourceHeap, destinationHeap, resources, copyOut,
                          1);
}
