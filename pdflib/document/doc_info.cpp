// The trailer's document information dictionary.
#include "pdflib/document/doc_save.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

// The Info atom is made before any check, so a failing atom lookup returns its own error first.
// The object must be an indirect dictionary, and its type and value go under /Info in the trailer
// using the info heap. Any failure of the put is reported as kErrDictExpected rather than its own
// code.
ErrorNumber DobDocSetInfo(DobDoc document, const DobObject* info) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  SBAtom infoAtom = 0;
  ErrorNumber err = SBAtomFromName(document->stream, &infoAtom, "Info", SRC_LINE_FILE);
  if (err != 0) return err;
  if (DobPeekType(info, document) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  if (!DobIsRef(info)) return REPORT_ERROR(kErrInfoNotIndirect), kErrInfoNotIndirect;
  err = DobDictPut(&document->trailer, infoAtom, info->type, info->value, document->infoHeap,
                   document);
  if (err != 0) return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  return 0;
}

// *infoOut stays null on every failure. An atom or lookup error, a missing key, or a value that is
// not a dictionary all give kErrDictExpected.
ErrorNumber DobDocGetInfo(DobDoc document, DobObject** infoOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (infoOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *infoOut = nullptr;
  SBAtom infoAtom = 0;
  DobObject* value = nullptr;
  ErrorNumber err = SBAtomFromName(document->stream, &infoAtom, "Info", SRC_LINE_FILE);
  if (err == 0) {
    err = DobDictGet(&document->trailer, infoAtom, &value, document->infoHeap, document);
  }
  if (err != 0 || value == nullptr || DobPeekType(value, document) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  *infoOut = value;
  return 0;
}
