// Destinations: resolution through /D and named destinations, kinds, page indexes.
#include "pdflib/actions/destinations.h"

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// Follows a destination one step per call: a dictionary through its /D, a name or string through
// the named destinations, and anything else is the result. depth counts both kinds of step, so a
// loop, such as a name whose entry leads back to the same name, ends with kErrMalformedObject
// after 32 steps.
ErrorNumber Resolve(const DobObject* destination, const DobObject** resolvedOut, MMHeap heap,
                    DobDoc document, int depth) {
  if (depth >= kDAMaxResolveDepth) {
    REPORT_WARNING(kErrMalformedObject);
    return kErrMalformedObject;
  }
  const uint32_t type = DobGetType(destination, heap, document);
  if (type == DobDict) {
    SBAtom d = 0;
    ErrorNumber err = DAMakeAtom(document, "D", &d);
    if (err != 0) return err;
    DobObject* inner = nullptr;
    err = DobDictGet(destination, d, &inner, heap, document);
    if (err != 0) return err;
    if (inner == nullptr) return 0;
    return Resolve(inner, resolvedOut, heap, document, depth + 1);
  }
  if (type == DobName || type == DobString) {
    const DobObject* value = nullptr;
    const ErrorNumber err = DSResolveNamedDest(destination, &value, heap, document);
    // A failed lookup hands back the name itself together with the error.
    if (err != 0) {
      *resolvedOut = destination;
      return err;
    }
    if (value == nullptr) {
      *resolvedOut = nullptr;
      return 0;
    }
    return Resolve(value, resolvedOut, heap, document, depth + 1);
  }
  *resolvedOut = destination;
  return 0;
}

}  // namespace

ErrorNumber DAResolveDestination(const DobObject* destination, const DobObject** resolvedOut,
                                 MMHeap heap, DobDoc document) {
  if (destination == nullptr || resolvedOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  return Resolve(destination, resolvedOut, heap, document, 0);
}

uint32_t DAClassifyDestination(const DobObject* destination, MMHeap heap, DobDoc document) {
  // resolved starts as destination so that a dictionary without /D is classified as itself; any
  // failure to resolve counts as DADestKindOther.
  const DobObject* resolved = destination;
  if (DAResolveDestination(destination, &resolved, heap, document) != 0) return DADestKindOther;
  if (resolved == nullptr) return DADestKindOther;
  switch (DobGetType(resolved, heap, document)) {
    case DobDict: {
      SBAtom s = 0;
      SBAtom d = 0;
      SBAtom goTo = 0;
      if (DAMakeAtom(document, "S", &s) != 0 || DAMakeAtom(document, "D", &d) != 0 ||
          DAMakeAtom(document, "GoTo", &goTo) != 0) {
        return DADestKindOther;
      }
      // A name /S decides on its own: << /S /GoTo >> is a page destination and << /S /URI >> is
      // not, whatever its /D holds. Without a name /S, a /D array makes it a page.
      DobObject* kind = nullptr;
      if (DobDictGet(resolved, s, &kind, heap, document) == 0 && kind != nullptr &&
          DobGetType(kind, heap, document) == DobName) {
        SBAtom name = 0;
        DobGetName(kind, &name, heap, document);
        return name == goTo ? DADestKindPage : DADestKindOther;
      }
      DobObject* inner = nullptr;
      if (DobDictGet(resolved, d, &inner, heap, document) == 0 && inner != nullptr &&
          DobGetType(inner, heap, document) == DobArray) {
        return DADestKindPage;
      }
      return DADestKindOther;
    }
    case DobArray:
      return DADestKindPage;
    case DobName:
    case DobString:
      return DADestKindNamed;
    default:
      return DADestKindOther;
  }
}

ErrorNumber DAGetDestinationPageIndex(const DobObject* destination, int32_t* pageIndexOut,
                                      MMHeap heap, DobDoc document) {
  if (pageIndexOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  *pageIndexOut = 0;
  const DobObject* resolved = destination;
  ErrorNumber err = DAResolveDestination(destination, &resolved, heap, document);
  if (err != 0) return err;
  // Only an array whose first element is a page object gives an index. For example, [n 0 R /Fit]
  // with n 0 R the third page gives 2, while a page given by number gives 0.
  if (resolved == nullptr || DobGetType(resolved, heap, document) != DobArray) return 0;
  DobObject* page = nullptr;
  if (DobArrayGet(resolved, 0, &page, heap, document) != 0 || page == nullptr) return 0;
  if (!DSIsPageObject(page, heap, document)) return 0;
  return DSPageIndexOf(page, heap, document, pageIndexOut);
}
