// Measuring a full save: the same bytes, written to a file that only counts them.
#include "pdflib/document/doc_save.h"

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"

ErrorNumber DobDocMeasureSave(DobDoc document, int64_t* bytesOut) {
  if (bytesOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *bytesOut = 0;
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  SBStream stream = DobDocGetStream(document);
  PFFile attached = nullptr;
  ErrorNumber err = SBGetFile(stream, &attached);
  if (err != 0) return err;
  if (attached != nullptr) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  PFFile counter = nullptr;
  err = PFOpenCountingFile(&counter);
  if (err != 0) return err;
  err = DobDocSetOutputFile(counter, document);
  if (err == 0) err = DobDocSave(document);
  // What is still buffered counts too; nothing of this save may reach a later one.
  const ErrorNumber flushErr = SBFlushWrite(stream);
  if (err == 0) err = flushErr;
  int64_t bytes = 0;
  if (err == 0) err = PFGetSize(counter, &bytes);
  SBSetFile(stream, nullptr);
  PFCloseFile(counter);
  if (err == 0) *bytesOut = bytes;
  return err;
}
