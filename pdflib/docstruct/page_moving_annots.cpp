// Link annotations of appended pages: links are copied with their action turned into GoToR,
// every other annotation leaves an empty dictionary in its slot.
#include <cstring>

#include "pdflib/actions/action_copy.h"
#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

ErrorNumber DSCopyAnnots(dsPage sourcePage, DobObject* newPage, MMHeap sourceHeap,
                         MMHeap destinationHeap, DobDoc source, DobDoc destination) {
  // Any failure below returns before /Annots is set, so the new page then has no annotations at
  // all.
  if (newPage == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  SBAtom sourceKey = 0;
  SBAtom destinationKey = 0;
  SBAtom actionKey = 0;
  ErrorNumber err = DAMakeAtom(source, "Annots", &sourceKey);
  if (err == 0) err = DAMakeAtom(destination, "Annots", &destinationKey);
  // /A is looked for on the copies, so its atom comes from the destination's table.
  if (err == 0) err = DAMakeAtom(destination, "A", &actionKey);
  if (err != 0) return err;
  DobObject* pageEntry = nullptr;
  err = DSGetPageDict(sourcePage, &pageEntry);
  if (err != 0) return err;
  DobObject* annots = nullptr;
  err = DADictLookup(pageEntry, sourceKey, sourceHeap, source, &annots);
  // A missing object in place of the array holds no annotations.
  if (err != 0 || annots == nullptr) return err;
  int32_t length = 0;
  err = DobArrayGetLength(annots, &length, sourceHeap, source);
  if (err != 0) return err;

  DobObject copies = DobNullValue();
  err = DobNewArray(&copies, length, 4, 1, destinationHeap, destination);
  if (err != 0) return err;
  for (int32_t i = 0; i < length; ++i) {
    DobObject* annot = nullptr;
    err = DobArrayGet(annots, i, &annot, sourceHeap, source);
    if (err != 0) return err;
    // Every slot first gets an empty dictionary that is read back, so DSCopyLinkAnnot writes into
    // the array's own element; whatever it leaves there (the empty dictionary for a non-link) is
    // what the slot keeps, and slot i stays annotation i.
    DobObject empty = DobNullValue();
    err = DobNewDict(&empty, 0, 1, destinationHeap, destination);
    if (err == 0) err = DobArrayPut(&copies, &empty, i, destinationHeap, destination);
    DobObject* element = nullptr;
    if (err == 0) err = DobArrayGet(&copies, i, &element, destinationHeap, destination);
    if (err == 0) {
      err = DSCopyLinkAnnot(annot, element, sourceHeap, destinationHeap, source, destination);
    }
    if (err != 0) return err;
    // A link with an action is what the navigation update retargets.
    if (element->type == DobRef && DobDictHasKey(element, actionKey, destinationHeap,
                                                 destination) != 0) {
      DobDocNoteLinkAnnot(destination, static_cast<uint32_t>(element->value));
    }
  }
  // The array goes onto the new page only once every slot is filled.
  return DobDictPut(newPage, destinationKey, copies.type, copies.value, destinationHeap,
                    destination);
}

// The slot is replaced only for an annotation whose /Subtype is /Link; a null source, or one
// without /Subtype or of another subtype, returns without touching it.
ErrorNumber DSCopyLinkAnnot(const DobObject* sourceAnnot, DobObject* destinationElement,
                            MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                            DobDoc destination) {
  if (destinationElement == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (sourceAnnot == nullptr || DobGetType(sourceAnnot, sourceHeap, source) == DobNull) return 0;
  // Interned in the source table because they are compared with the source annotation's keys and
  // subtype.
  SBAtom subtypeKey = 0, link = 0, p = 0, a = 0, dest = 0;
  ErrorNumber err = DAMakeAtom(source, "Subtype", &subtypeKey);
  if (err == 0) err = DAMakeAtom(source, "Link", &link);
  if (err == 0) err = DAMakeAtom(source, "P", &p);
  if (err == 0) err = DAMakeAtom(source, "A", &a);
  if (err == 0) err = DAMakeAtom(source, "Dest", &dest);
  if (err != 0) return err;
  DobObject* subtype = nullptr;
  err = DobDictGet(sourceAnnot, subtypeKey, &subtype, sourceHeap, source);
  if (err != 0 || subtype == nullptr) return err;
  SBAtom subtypeName = 0;
  err = DobGetName(subtype, &subtypeName, sourceHeap, source);
  if (err != 0 || subtypeName != link) return err;

  int32_t count = 0;
  err = DobDictGetCount(sourceAnnot, &count, sourceHeap, source);
  // Sized by the source's entry count, though /P, /A and /Dest are left out.
  if (err == 0) err = DobNewDict(destinationElement, count, 1, destinationHeap, destination);
  if (err != 0) return err;
  SBStream sourceStream = DobDocGetStream(source);
  for (int32_t i = 0; i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntry(sourceAnnot, i, &key, &value, sourceHeap, source);
    if (err != 0) return err;
    // The page, and the action which is rebuilt below, are not carried over.
    if (key == p || key == a || key == dest) continue;
    // Atoms belong to one document, so each key crosses by its text: read from the source table,
    // interned again in the destination's.
    const char* keyText = SBAtomText(sourceStream, key);
    if (keyText == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
    SBAtom destinationKey = 0;
    err = DAMakeAtom(destination, keyText, &destinationKey);
    if (err != 0) return err;
    DobObject copy = DobNullValue();
    // Last argument 0, as for page contents.
    err = DobDocCopyObject(source, destination, sourceHeap, destinationHeap, value, &copy, 0);
    if (err == 0) {
      err = DobDictPut(destinationElement, destinationKey, copy.type, copy.value,
                       destinationHeap, destination);
    }
    if (err != 0) return err;
  }
  // Runs once every kept entry is in place; /A and /Dest can only come back through this call.
  return DSCopyLinkAction(sourceAnnot, destinationElement, source, destination);
}

ErrorNumber DSCopyLinkAction(const DobObject* sourceAnnot, DobObject* destinationAnnot,
                             DobDoc source, DobDoc destination) {
  // No heaps are passed on; the call gets only the two annotations and their documents.
  return DACopyActionInPagesHeaps(sourceAnnot, destinationAnnot, source, destination);
}
