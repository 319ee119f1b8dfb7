// The catalog view copy: viewer preferences, page layout and mode, and the open action, which
// is pointed at the fragment's own first page.
#include "pdflib/docstruct/catalog_view.h"

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/nav_value_copy.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct ViewCopy {
  DobDoc source;
  DobDoc destination;
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  DobObject* sourceCatalog;
  DobObject* catalog;
};

// The source catalog's value of key, loaded and resolved; null when absent or null.
ErrorNumber SourceValue(const ViewCopy& copy, const char* key, DobObject** valueOut) {
  *valueOut = nullptr;
  SBAtom atom = 0;
  ErrorNumber err = DAMakeAtom(copy.source, key, &atom);
  DobObject* value = nullptr;
  if (err == 0) err = DobDictGet(copy.sourceCatalog, atom, &value, copy.sourceHeap, copy.source);
  if (err == 0 && value != nullptr) err = DobResolve(value, valueOut, copy.sourceHeap, copy.source);
  if (err == 0 && DobGetRawType(*valueOut) == DobNull) *valueOut = nullptr;
  return err;
}

ErrorNumber PutInCatalog(const ViewCopy& copy, const char* key, const DobObject& value) {
  SBAtom atom = 0;
  ErrorNumber err = DAMakeAtom(copy.destination, key, &atom);
  if (err != 0) return err;
  return DobDictPut(copy.catalog, atom, value.type, value.value, copy.destinationHeap,
                    copy.destination);
}

ErrorNumber CopyViewerPreferences(const ViewCopy& copy) {
  DobObject* preferences = nullptr;
  ErrorNumber err = SourceValue(copy, "ViewerPreferences", &preferences);
  if (err != 0 || preferences == nullptr) return err;
  if (DobGetRawType(preferences) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  DobObject value = DobNullValue();
  err = DSCopyNavValue(preferences, &value, copy.sourceHeap, copy.destinationHeap, copy.source,
                       copy.destination, kDSNavPageRefsToFirst);
  return err != 0 ? err : PutInCatalog(copy, "ViewerPreferences", value);
}

ErrorNumber CopyName(const ViewCopy& copy, const char* key) {
  DobObject* name = nullptr;
  ErrorNumber err = SourceValue(copy, key, &name);
  if (err != 0 || name == nullptr) return err;
  if (DobGetRawType(name) != DobName) return REPORT_ERROR(kErrNameExpected), kErrNameExpected;
  DobObject value = DobNullValue();
  err = DobDocCopyName(name, &value, copy.sourceHeap, copy.destinationHeap, copy.source,
                       copy.destination);
  return err != 0 ? err : PutInCatalog(copy, key, value);
}

// A destination array of the open action as a direct array whose page is the fragment's
// first one.
ErrorNumber CopyOpeningDestination(const ViewCopy& copy, const DobObject* array, DobObject* out) {
  ErrorNumber err = DSCopyNavDestination(array, out, copy.sourceHeap, copy.destinationHeap,
                                         copy.source, copy.destination);
  DobObject* first = nullptr;
  int32_t length = 0;
  if (err == 0) err = DobArrayGetLengthDirect(out, &length);
  if (err != 0 || length < 1) return err;
  err = DobArrayGetDirect(out, 0, &first);
  if (err == 0 && DobGetRawType(first) == DobRef) err = DobInitInt(first, 0);
  return err;
}

// /D of an open action dictionary: an array (direct or not) becomes a direct array opening at
// page 0; a name or string, which the fragment resolves in its own name tree, stays.
ErrorNumber CopyActionTarget(const ViewCopy& copy, const DobObject* target, DobObject* out) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(target, &resolved, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  switch (DobGetRawType(resolved)) {
    case DobArray:
      return CopyOpeningDestination(copy, resolved, out);
    case DobName:
    case DobString:
      return DSCopyNavValue(resolved, out, copy.sourceHeap, copy.destinationHeap, copy.source,
                            copy.destination, kDSNavPageRefsToFirst);
    default:
      return REPORT_WARNING(kErrArrayExpected), kErrArrayExpected;
  }
}

ErrorNumber CopyActionDict(const ViewCopy& copy, const DobObject* action, DobObject* out) {
  SBAtom sourceD = 0;
  ErrorNumber err = DAMakeAtom(copy.source, "D", &sourceD);
  int32_t count = 0;
  if (err == 0) err = DobDictGetCountDirect(action, &count);
  if (err == 0) err = DobInitDict(out, count, copy.destinationHeap, copy.destination);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom sourceKey = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(action, i, &sourceKey, &value);
    if (err != 0) break;
    const char* keyText = SBAtomText(DobDocGetStream(copy.source), sourceKey);
    if (keyText == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
    DobObject member = DobNullValue();
    if (sourceKey == sourceD) {
      err = CopyActionTarget(copy, value, &member);
    } else {
      err = DSCopyNavValue(value, &member, copy.sourceHeap, copy.destinationHeap, copy.source,
                           copy.destination, kDSNavPageRefsToFirst);
    }
    SBAtom key = 0;
    if (err == 0) err = DAMakeAtom(copy.destination, keyText, &key);
    if (err == 0) {
      err = DobDictPut(out, key, member.type, member.value, copy.destinationHeap,
                       copy.destination);
    }
  }
  return err;
}

// The open action only sets where a viewer opens the file: one that cannot be copied is left
// out with a warning, and the fragment goes on without it.
ErrorNumber CopyOpenAction(const ViewCopy& copy) {
  DobObject* action = nullptr;
  ErrorNumber err = SourceValue(copy, "OpenAction", &action);
  if (err == 0 && action == nullptr) return 0;
  DobObject value = DobNullValue();
  if (err == 0) {
    switch (DobGetRawType(action)) {
      case DobDict:
        err = CopyActionDict(copy, action, &value);
        break;
      case DobArray:
        err = CopyOpeningDestination(copy, action, &value);
        break;
      case DobName:
      case DobString:
        // A named destination, resolved by the viewer in the fragment's own names.
        err = DSCopyNavValue(action, &value, copy.sourceHeap, copy.destinationHeap, copy.source,
                             copy.destination, kDSNavPageRefsToFirst);
        break;
      default:
        err = kErrNotImplemented;
        break;
    }
  }
  if (err != 0) {
    LogWarning("The document's open action could not be copied; the fragment has none.");
    return 0;
  }
  return PutInCatalog(copy, "OpenAction", value);
}

}  // namespace

ErrorNumber DSCopyCatalogView(DobDoc source, DobDoc destination) {
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  ViewCopy copy{source, destination, nullptr, nullptr, nullptr, nullptr};
  ErrorNumber err = DobDocGetPagesHeap(source, &copy.sourceHeap);
  if (err == 0) err = DobDocGetPagesHeap(destination, &copy.destinationHeap);
  if (err == 0) err = DobDocGetCatalog(source, &copy.sourceCatalog);
  if (err == 0) err = DobDocGetCatalog(destination, &copy.catalog);
  if (err == 0) err = CopyViewerPreferences(copy);
  if (err == 0) err = CopyName(copy, "PageLayout");
  if (err == 0) err = CopyName(copy, "PageMode");
  if (err == 0) err = CopyOpenAction(copy);
  return err;
}
