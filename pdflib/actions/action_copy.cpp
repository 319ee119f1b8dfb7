// Copying actions into a fragment: GoTo becomes GoToR with an empty file specification, /Dest
// becomes a GoToR action, anything else is copied entry by entry.
#include "pdflib/actions/action_copy.h"

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/nav_value_copy.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// Both sides of one copy: values are read and resolved with sourceHeap and source, and every new
// object is made in destinationHeap and destination.
struct Copy {
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  DobDoc source;
  DobDoc destination;
};

// Atoms of the source document's stream, against which keys and /S names read from source objects
// are compared.
struct SourceAtoms {
  SBAtom a = 0, d = 0, s = 0, goTo = 0, next = 0, dest = 0;
};

// The same kind of names as atoms of the destination document, used for every key and name written
// into the copy.
struct DestinationAtoms {
  SBAtom a = 0, d = 0, s = 0, goToR = 0, next = 0, type = 0, f = 0, filespec = 0, action = 0;
};

// Stops at the first atom that fails; the fields after it keep 0.
ErrorNumber MakeSourceAtoms(DobDoc document, SourceAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "A", &atoms->a);
  if (err == 0) err = DAMakeAtom(document, "D", &atoms->d);
  if (err == 0) err = DAMakeAtom(document, "S", &atoms->s);
  if (err == 0) err = DAMakeAtom(document, "GoTo", &atoms->goTo);
  if (err == 0) err = DAMakeAtom(document, "Next", &atoms->next);
  if (err == 0) err = DAMakeAtom(document, "Dest", &atoms->dest);
  return err;
}

ErrorNumber MakeDestinationAtoms(DobDoc document, DestinationAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "A", &atoms->a);
  if (err == 0) err = DAMakeAtom(document, "D", &atoms->d);
  if (err == 0) err = DAMakeAtom(document, "S", &atoms->s);
  if (err == 0) err = DAMakeAtom(document, "GoToR", &atoms->goToR);
  if (err == 0) err = DAMakeAtom(document, "Next", &atoms->next);
  if (err == 0) err = DAMakeAtom(document, "Type", &atoms->type);
  if (err == 0) err = DAMakeAtom(document, "F", &atoms->f);
  if (err == 0) err = DAMakeAtom(document, "Filespec", &atoms->filespec);
  if (err == 0) err = DAMakeAtom(document, "Action", &atoms->action);
  return err;
}

// Every put in this file writes into a destination object with the destination heap and document.
ErrorNumber Put(DobObject* dictionary, SBAtom key, const DobObject& value, const Copy& copy) {
  return DobDictPut(dictionary, key, value.type, value.value, copy.destinationHeap,
                    copy.destination);
}

ErrorNumber PutName(DobObject* dictionary, SBAtom key, SBAtom name, const Copy& copy) {
  DobObject value = DobNullValue();
  ErrorNumber err = DobNewName(&value, name, 0, copy.destination);
  if (err != 0) return err;
  return Put(dictionary, key, value, copy);
}

// /F << /Type /Filespec >>: a file specification without /F, still to be filled in.
ErrorNumber PutEmptyFilespec(DobObject* action, const DestinationAtoms& atoms, const Copy& copy) {
  DobObject filespec = DobNullValue();
  ErrorNumber err = DobNewDict(&filespec, 2, 1, copy.destinationHeap, copy.destination);
  if (err == 0) err = PutName(&filespec, atoms.type, atoms.filespec, copy);
  if (err == 0) err = Put(action, atoms.f, filespec, copy);
  return err;
}

// One entry value of a non-GoTo action, by its resolved kind.
ErrorNumber CopyActionValue(const DobObject* value, DobObject* out, const Copy& copy) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(value, &resolved, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  const MMHeap sh = copy.sourceHeap;
  const MMHeap dh = copy.destinationHeap;
  // The kind is taken from the resolved object, so a reference to a dictionary is copied as a
  // dictionary.
  const uint32_t type = DobGetRawType(resolved);
  switch (type) {
    // Deep, so that no reference keeps a source object number in the fragment; a page at
    // element 0 of a destination stays for the navigation update.
    case DobDict:
    case DobArray:
      return DSCopyNavValue(resolved, out, sh, dh, copy.source, copy.destination,
                            kDSNavKeepPageRefs);
    // A stream is passed on as the original value, not the resolved one.
    case DobStream:
      return DSCopyNavValue(value, out, sh, dh, copy.source, copy.destination,
                            kDSNavKeepPageRefs);
    default:
      // Names, strings, numbers and other scalars are copied by their kind.
      return DobDocCopyScalar(resolved, type, out, sh, dh, copy.source, copy.destination);
  }
}

// Copies every entry of a non-GoTo action except /Next. Each key is turned back into text through
// the source stream and made an atom of the destination; for example a source /URI key becomes the
// destination's /URI atom. The first failing entry ends the copy with its error, leaving the
// entries already put.
ErrorNumber CopyEntries(const DobObject* sourceAction, DobObject* newAction,
                        const SourceAtoms& sourceAtoms, const Copy& copy) {
  int32_t count = 0;
  ErrorNumber err = DobDictGetCount(sourceAction, &count, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  SBStream sourceStream = DobDocGetStream(copy.source);
  for (int32_t i = 0; i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntry(sourceAction, i, &key, &value, copy.sourceHeap, copy.source);
    if (err != 0) return err;
    // The chain is rebuilt by DACopyAction, which puts its own /Next on each copy.
    if (key == sourceAtoms.next) continue;
    const char* keyText = SBAtomText(sourceStream, key);
    if (keyText == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
    SBAtom destinationKey = 0;
    err = DAMakeAtom(copy.destination, keyText, &destinationKey);
    if (err != 0) return err;
    DobObject valueCopy = DobNullValue();
    err = CopyActionValue(value, &valueCopy, copy);
    if (err != 0) return err;
    err = Put(newAction, destinationKey, valueCopy, copy);
    if (err != 0) return err;
  }
  return 0;
}

// Fills the new action from one source action of the chain.
ErrorNumber CopyOneAction(const DobObject* sourceAction, DobObject* newAction,
                          const SourceAtoms& sourceAtoms, const DestinationAtoms& atoms,
                          const Copy& copy) {
  DobObject* kind = nullptr;
  ErrorNumber err = DobDictGet(sourceAction, sourceAtoms.s, &kind, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  SBAtom kindName = 0;
  err = DobGetName(kind, &kindName, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  if (kindName != sourceAtoms.goTo) return CopyEntries(sourceAction, newAction, sourceAtoms, copy);

  err = PutName(newAction, atoms.s, atoms.goToR, copy);
  if (err == 0) err = PutEmptyFilespec(newAction, atoms, copy);
  if (err != 0) return err;
  DobObject* target = nullptr;
  err = DobDictGet(sourceAction, sourceAtoms.d, &target, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  // A GoTo without /D fails here, after /S and /F are already in the new action.
  if (target == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject targetCopy = DobNullValue();
  err = DACopyDestination(target, &targetCopy, copy.sourceHeap, copy.destinationHeap,
                          copy.source, copy.destination);
  if (err != 0) return err;
  return Put(newAction, atoms.d, targetCopy, copy);
}

}  // namespace

// Named destinations (name or string) are copied as they are; an explicit destination array goes
// through DSCopyNavDestination; any other type, such as a dictionary or a number, is refused with
// kErrBadParameter.
ErrorNumber DACopyDestination(const DobObject* sourceDestination, DobObject* copyOut,
                              MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                              DobDoc destination) {
  if (sourceDestination == nullptr || copyOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  switch (DobGetType(sourceDestination, sourceHeap, source)) {
    case DobName:
      return DobDocCopyName(sourceDestination, copyOut, sourceHeap, destinationHeap, source,
                            destination);
    case DobString:
      return DobDocCopyString(sourceDestination, copyOut, sourceHeap, destinationHeap, source,
                              destination);
    case DobArray:
      return DSCopyNavDestination(sourceDestination, copyOut, sourceHeap, destinationHeap, source,
                                  destination);
    default:
      REPORT_WARNING(kErrBadParameter);
      return kErrBadParameter;
  }
}

// Builds << /Type /Action /S /GoToR /F << /Type /Filespec >> /D copy >> in the destination;
// DACopyAction uses it for an item's /Dest.
ErrorNumber DANewGoToRAction(const DobObject* sourceDestination, DobObject* actionOut,
                             MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                             DobDoc destination) {
  if (sourceDestination == nullptr || actionOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  const Copy copy{sourceHeap, destinationHeap, source, destination};
  DestinationAtoms atoms;
  ErrorNumber err = DAMakeAtomsOnce<MakeDestinationAtoms>(destination, &atoms);
  if (err == 0) err = DobNewDict(actionOut, 4, 1, destinationHeap, destination);
  if (err == 0) err = PutName(actionOut, atoms.type, atoms.action, copy);
  if (err == 0) err = PutName(actionOut, atoms.s, atoms.goToR, copy);
  if (err == 0) err = PutEmptyFilespec(actionOut, atoms, copy);
  if (err != 0) return err;
  DobObject target = DobNullValue();
  err = DACopyDestination(sourceDestination, &target, sourceHeap, destinationHeap, source,
                          destination);
  if (err != 0) return err;
  return Put(actionOut, atoms.d, target, copy);
}

// Walks the /A chain of sourceItem and makes one new action per source action: the first is put
// under the item's /A, each later one under the /Next of the one before. An item /Dest then
// becomes a GoToR action at the end of the chain. For example, /A GoTo with /Next URI, plus a
// /Dest, gives /A GoToR, /Next URI, /Next GoToR.
ErrorNumber DACopyAction(const DobObject* sourceItem, DobObject* destinationItem,
                         MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                         DobDoc destination) {
  if (sourceItem == nullptr || destinationItem == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  const Copy copy{sourceHeap, destinationHeap, source, destination};
  SourceAtoms sourceAtoms;
  DestinationAtoms atoms;
  ErrorNumber err = DAMakeAtomsOnce<MakeSourceAtoms>(source, &sourceAtoms);
  if (err == 0) err = DAMakeAtomsOnce<MakeDestinationAtoms>(destination, &atoms);
  if (err != 0) return err;

  DobObject* action = nullptr;
  err = DADictLookup(sourceItem, sourceAtoms.a, sourceHeap, source, &action);
  if (err != 0) return err;
  DobObject last = DobNullValue();  // the newest action of the copied chain
  DAVisitedRefs visited;
  // Counts the actions copied; a chain longer than kDAMaxActionChain is refused even without a
  // cycle.
  int chainLength = 0;
  while (action != nullptr) {
    // An action met again would make the copy go round for ever.
    if (!visited.Enter(action) || ++chainLength > kDAMaxActionChain) {
      return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
    }
    DobObject newAction = DobNullValue();
    err = DobNewDict(&newAction, 2, 1, destinationHeap, destination);
    if (err != 0) return err;
    // The new action is linked into place before CopyOneAction fills it, and last keeps it so the
    // next action hangs from its /Next.
    err = last.type == DobNull ? Put(destinationItem, atoms.a, newAction, copy)
                               : Put(&last, atoms.next, newAction, copy);
    if (err != 0) return err;
    last = newAction;
    err = CopyOneAction(action, &newAction, sourceAtoms, atoms, copy);
    if (err != 0) return err;

    DobObject* next = nullptr;
    err = DobDictGet(action, sourceAtoms.next, &next, sourceHeap, source);
    if (err != 0) return err;
    if (next != nullptr) {
      const uint32_t type = DobGetType(next, sourceHeap, source);
      // An explicit null /Next ends the chain as an absent one does; anything else that is not a
      // dictionary is an error.
      if (type == DobNull) break;
      if (type != DobDict) return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
    }
    action = next;
  }

  DobObject* dest = nullptr;
  err = DADictLookup(sourceItem, sourceAtoms.dest, sourceHeap, source, &dest);
  // Without /Dest this returns err, which is 0 when the lookup itself worked.
  if (err != 0 || dest == nullptr) return err;
  DobObject goToR = DobNullValue();
  err = DANewGoToRAction(dest, &goToR, sourceHeap, destinationHeap, source, destination);
  if (err != 0) return err;
  // When the item had no /A chain, the GoToR becomes its /A.
  return last.type == DobNull ? Put(destinationItem, atoms.a, goToR, copy)
                              : Put(&last, atoms.next, goToR, copy);
}

// Both documents' pages heaps serve as the heaps, so the caller needs none of its own.
ErrorNumber DACopyActionInPagesHeaps(const DobObject* sourceItem, DobObject* destinationItem,
                                     DobDoc source, DobDoc destination) {
  MMHeap sourceHeap = nullptr;
  MMHeap destinationHeap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(source, &sourceHeap);
  if (err == 0) err = DobDocGetPagesHeap(destination, &destinationHeap);
  if (err != 0) return err;
  return DACopyAction(sourceItem, destinationItem, sourceHeap, destinationHeap, source,
                      destination);
}
