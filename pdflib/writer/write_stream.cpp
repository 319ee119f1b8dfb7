// Writing a stream's data. Data read from a file moves from the source file to the output in
// chunks, at the moment the stream is written, so no page content is ever held whole.
#include <algorithm>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/writer/writer_internal.h"

namespace {

using dobwriter::kStreamChunk;

// The stream's "Length", read without loading anything more than the lookup itself loads.
ErrorNumber FindLength(const DobObject* dictionary, DobDoc document, int32_t* lengthOut) {
  SBStream atomStream = dobwriter::AtomStreamOf(document);
  SBAtom lengthAtom = 0;
  ErrorNumber err = SBAtomFromName(atomStream, &lengthAtom, "Length", SRC_LINE_FILE);
  DobObject* value = nullptr;
  if (err == 0) err = DobDictFind(dictionary, lengthAtom, &value, document);
  if (err != 0) return REPORT_ERROR(err), err;
  if (DobPeekInt(value, lengthOut, document) != 0 || *lengthOut < 0) {
    // A negative length would leave the output claiming bytes it does not hold.
    return REPORT_ERROR(kErrStreamMissingLength), kErrStreamMissingLength;
  }
  return 0;
}

ErrorNumber CopyFromSource(SBStream output, SBStream source, int64_t dataOffset, int32_t length) {
  ErrorNumber err = SBSeek(source, dataOffset, 1);
  if (err != 0) return err;
  auto* buffer =
      static_cast<unsigned char*>(MMTrackedMalloc(dobwriter::kStreamBufferSize, SRC_LINE_FILE));
  if (buffer == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  int32_t remaining = length;
  while (err == 0 && remaining > 0) {
    const int32_t wanted = std::min(kStreamChunk, remaining);
    int32_t got = wanted;
    err = SBRead(source, buffer, &got);
    if (err != 0) break;
    if (got < wanted) {
      REPORT_ERROR(kErrStreamMissingData);
      err = kErrStreamMissingData;
      break;
    }
    err = SBWrite(output, buffer, got);
    remaining -= got;
  }
  MMTrackedFree(buffer);
  return err;
}

ErrorNumber CopyFromMemory(SBStream output, const DobObject* stream, int32_t length) {
  const void* data = nullptr;
  ErrorNumber err = DobGetStreamData(stream, &data);
  if (err != 0 || data == nullptr) return err;
  int32_t available = 0;
  err = DobGetStreamMemoryLength(stream, &available);
  if (err != 0) return err;
  // Never read past the caller's buffer, whatever the dictionary claims.
  if (length > available) return REPORT_ERROR(kErrStreamMissingData), kErrStreamMissingData;
  return SBWrite(output, data, length);
}

}  // namespace

namespace dobwriter {

ErrorNumber WriteStreamData(SBStream output, const DobObject* stream, DobDoc document) {
  DobObject* dictionary = nullptr;
  SBStream source = nullptr;
  int64_t dataOffset = 0;
  ErrorNumber err = DobGetStreamDirect(stream, &dictionary, &source, &dataOffset);
  if (err != 0) return err;
  err = Put(output, "\rstream\r\n");
  if (err != 0) return err;
  int32_t length = 0;
  err = FindLength(dictionary, document, &length);
  if (err != 0) return err;
  err = source != nullptr ? CopyFromSource(output, source, dataOffset, length)
                          : CopyFromMemory(output, stream, length);
  if (err != 0) return err;
  return Put(output, "endstream");
}

}  // namespace dobwriter
