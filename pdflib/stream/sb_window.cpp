// Window streams: a read-only view of the data of one stream object.
#include <algorithm>
#include <cstring>

#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb_record.h"

namespace {

// The stream's /Length with references resolved; anything but an integer, or a negative one,
// makes an empty window.
int64_t WindowLength(DobDoc document, SBStream source, DobObject* dictionary, MMHeap heap) {
  // Every failure path gives 0, an empty window. The Length atom comes from the document's stream
  // when there is a document, else from the source stream.
  if (dictionary == nullptr || DobGetRawType(dictionary) != DobDict) return 0;
  SBStream atomStream = (document != nullptr) ? DobDocGetStream(document) : source;
  SBAtom lengthAtom = 0;
  if (atomStream == nullptr ||
      SBAtomFromName(atomStream, &lengthAtom, "Length", SRC_LINE_FILE) != 0) {
    return 0;
  }
  DobObject* entry = nullptr;
  // For example, /Length 5 0 R pointing at 1200 gives 1200, /Length -3 gives 0, and a non-integer
  // /Length gives 0.
  if (DobDictGet(dictionary, lengthAtom, &entry, heap, document) != 0 || entry == nullptr) {
    return 0;
  }
  DobObject* value = nullptr;
  if (DobResolve(entry, &value, heap, document) != 0 || value == nullptr) return 0;
  int32_t length = 0;
  if (DobGetRawType(value) != DobInt || DobGetIntDirect(value, &length) != 0) return 0;
  return std::max<int64_t>(length, 0);
}

}  // namespace

// The window keeps a copy of the resolved stream object and starts at position 0. It reads either
// from the object's data in memory or from the source stream at dataOffset. The length is worked
// out before the record is allocated, so a failed allocation leaves nothing else behind.
ErrorNumber SBOpenStreamObject(DobDoc document, SBStream* streamOut, const DobObject* streamObject,
                               MMHeap heap) {
  if (streamOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobObject* resolved = nullptr;
  if (DobResolve(streamObject, &resolved, heap, document) != 0 || resolved == nullptr ||
      DobGetRawType(resolved) != DobStream) {
    return REPORT_WARNING(kErrStreamExpected), kErrStreamExpected;
  }
  DobObject* dictionary = nullptr;
  SBStream source = nullptr;
  int64_t dataOffset = 0;
  ErrorNumber err = DobGetStreamDirect(resolved, &dictionary, &source, &dataOffset);
  if (err != 0) return err;
  const void* memory = nullptr;
  int32_t memoryLength = 0;
  // memory stays null and memoryLength 0 unless these calls set them. With no memory data, the
  // window reads the source stream.
  DobGetStreamData(resolved, &memory);
  DobGetStreamMemoryLength(resolved, &memoryLength);

  int64_t length = WindowLength(document, source, dictionary, heap);
  SBStream stream = SBNewRecord();
  if (stream == nullptr) return kErrNoMemSmall;
  stream->ownerDocument = document;
  stream->streamObject = *resolved;
  stream->parent = source;
  stream->windowStart = dataOffset;
  stream->windowPosition = 0;
  stream->isWindow = 1;
  if (memory != nullptr) {
    // Data in memory: never read past what the caller's buffer holds.
    stream->windowMemory = static_cast<const unsigned char*>(memory);
    stream->windowStart = 0;
    // For example, /Length 1000 with 600 bytes in memory gives a 600-byte window. A negative
    // memoryLength counts as 0.
    length = std::min<int64_t>(length, std::max(memoryLength, 0));
  } else if (source == nullptr) {
    length = 0;  // a stream without data
  }
  stream->windowLength = length;
  *streamOut = stream;
  return 0;
}

// countInOut carries the wanted count in and the count read out. At or past the end it returns 0
// with a count of 0, not an error. For example, with windowLength 100 and position 90, asking for
// 64 gives 10 bytes and position 100.
ErrorNumber SBReadWindow(SBStream stream, void* buffer, int32_t* countInOut) {
  const int64_t left = stream->windowLength - stream->windowPosition;
  if (left <= 0) {
    *countInOut = 0;
    return 0;
  }
  int32_t count = static_cast<int32_t>(std::min<int64_t>(*countInOut, left));
  if (stream->windowMemory != nullptr) {
    std::memcpy(buffer, stream->windowMemory + stream->windowPosition, static_cast<size_t>(count));
  } else {
    // The parent is seeked on every call, so its position before the call does not matter.
    ErrorNumber err = SBSeek(stream->parent, stream->windowStart + stream->windowPosition, 1);
    if (err != 0) return err;
    err = SBRead(stream->parent, buffer, &count);
    if (err != 0) return err;
  }
  // The position advances by the count the parent actually delivered, which may be less than
  // asked.
  stream->windowPosition += count;
  *countInOut = count;
  return 0;
}
