// Opening, attaching and closing streams, and their simple fields.
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_record.h"

namespace {

// Cross-reference offsets are 32-bit, so larger files cannot be addressed.
constexpr int64_t kSBLargestFile = INT64_C(0x7FFFFFFF);

}  // namespace

// The record comes zero-filled, so every pointer is null, every count is zero and every valid flag
// is off until a caller sets them. A null result is turned into kErrNoMemSmall by the openers
// below.
SBStream SBNewRecord() {
  return static_cast<SBStream>(MMNewSmall(sizeof(SBStreamRec), 1, SRC_LINE_FILE));
}

// A null stream is accepted and does nothing. The file is neither flushed nor closed here;
// SBCloseStream does that before it calls this.
void SBFreeRecord(SBStream stream) {
  if (stream == nullptr) return;
  MMTrackedFree(stream->writeBuffer);
  MMTrackedFree(stream->readBuffer);
  SBFreeAtoms(&stream->atoms);
  MMFreeSmall(stream);
}

// Every check runs before the record is allocated, so a bad file, a null out-parameter or an
// oversize file leaves nothing to free. The size is read once into fileSize, and the file is
// linked back to its stream with PFSetOwnerStream.
ErrorNumber SBOpenStream(PFFile file, SBStream* streamOut) {
  if (PFIsBadFile(file)) return REPORT_ERROR(kErrFileNull), kErrFileNull;
  if (streamOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  int64_t size = 0;
  ErrorNumber err = PFGetSize(file, &size);
  if (err != 0) return err;
  // A file of exactly 0x7FFFFFFF bytes is accepted; one byte more is refused with
  // kErrPlatformFile.
  if (size > kSBLargestFile) {
    ReportErrorDetailed(kErrPlatformFile, nullptr, SRC_LINE_FILE,
                        "File is too large (2 GB or more).", "", nullptr, nullptr, nullptr,
                        nullptr, 0);
    return kErrPlatformFile;
  }
  SBStream stream = SBNewRecord();
  if (stream == nullptr) return kErrNoMemSmall;
  stream->file = file;
  stream->fileSize = size;
  PFSetOwnerStream(file, stream);
  *streamOut = stream;
  return 0;
}

// The output stream starts with no file and an empty buffer of kSBWriteBufferSize bytes, so writes
// gather there until a file is set with SBSetFile.
ErrorNumber SBCreateOutputStream(SBStream* streamOut) {
  if (streamOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  SBStream stream = SBNewRecord();
  if (stream == nullptr) return kErrNoMemSmall;
  stream->writeBuffer =
      static_cast<unsigned char*>(MMTrackedMalloc(kSBWriteBufferSize, SRC_LINE_FILE));
  if (stream->writeBuffer == nullptr) {
    // At this point writeFill is 0 and file is null, so closing neither flushes nor closes a file;
    // it only frees the half-built record.
    SBCloseStream(stream);
    return REPORT_ERROR(kErrNoMemSmall), kErrNoMemSmall;
  }
  stream->writeCapacity = kSBWriteBufferSize;
  *streamOut = stream;
  return 0;
}

// The counted write position and the read buffer both describe the previous file, so both are
// dropped. Bytes still in the write buffer are kept and reach the new file on the next flush. A
// null file simply detaches.
ErrorNumber SBSetFile(SBStream stream, PFFile file) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  SBForgetWritePosition(stream);
  stream->file = file;
  // Whatever was buffered for reading belonged to the previous file.
  stream->readValid = 0;
  stream->readLength = 0;
  stream->readIndex = 0;
  if (file != nullptr) PFSetOwnerStream(file, stream);
  return 0;
}

// Same as SBSetFile, with the arguments in the other order.
ErrorNumber SBAttachFile(PFFile file, SBStream stream) { return SBSetFile(stream, file); }

// A flush error takes precedence over a close error. The file is closed and the record freed in
// every case, so the stream must not be used after this call, whatever it returns.
ErrorNumber SBCloseStream(SBStream stream) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  ErrorNumber result = 0;
  if (stream->writeFill > 0) result = SBFlushWrite(stream);
  if (stream->file != nullptr) {
    ErrorNumber closeErr = PFCloseFile(stream->file);
    if (result == 0) result = closeErr;
  }
  SBFreeRecord(stream);
  return result;
}

ErrorNumber SBGetFile(SBStream stream, PFFile* fileOut) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (fileOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // The caller may use the file directly: it must stand where the stream stands.
  ErrorNumber err = SBFlushWrite(stream);
  if (err == 0) err = SBSyncReadPosition(stream);
  SBForgetWritePosition(stream);
  *fileOut = stream->file;
  return err;
}

ErrorNumber SBSetOwnerDoc(SBStream stream, DobDoc document) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  stream->ownerDocument = document;
  return 0;
}

DobDoc SBGetOwnerDoc(SBStream stream) {
  if (stream == nullptr) {
    REPORT_WARNING(kErrStreamNull);
    return nullptr;
  }
  return stream->ownerDocument;
}

// The pointer points into the record and is valid only until the stream is closed.
ErrorNumber SBGetAtomTable(SBStream stream, SBAtomTable** tableOut) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (tableOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *tableOut = &stream->atoms;
  return 0;
}

// Only null counts as bad.
int SBIsBadStream(SBStream stream) { return stream == nullptr ? 1 : 0; }
