// Buffered writing: the writer's many small pieces of syntax are gathered before they reach
// the file; blocks as large as the buffer go straight through.
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_record.h"

namespace {

// Writes bytes at the file's position and counts them into the write position.
ErrorNumber WriteThrough(SBStream stream, int32_t count, const void* data) {
  const ErrorNumber err = PFWrite(stream->file, count, data);
  if (err != 0) {
    SBForgetWritePosition(stream);  // a partial write leaves the file position unknown
  } else {
    stream->writeStart += count;
    // Nothing is left in the buffer: every record marked is in the file.
    if (stream->writeFill == 0) stream->recordEndWritten = stream->recordEndMarked;
  }
  return err;
}

}  // namespace

ErrorNumber SBFlushWrite(SBStream stream) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (stream->writeFill <= 0) return 0;
  const int32_t fill = stream->writeFill;
  stream->writeFill = 0;
  return WriteThrough(stream, fill, stream->writeBuffer);
}

ErrorNumber SBWrite(SBStream stream, const void* data, int32_t count) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (count < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  if (count == 0) return 0;
  if (data == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (stream->readValid) {
    // Writing starts where the reader stands, not where the read-ahead left the file.
    ErrorNumber err = SBSyncReadPosition(stream);
    if (err != 0) return err;
  }
  while (static_cast<int64_t>(stream->writeFill) + count > stream->writeCapacity) {
    if (stream->writeFill > 0) {
      ErrorNumber err = SBFlushWrite(stream);
      if (err != 0) return err;
    }
    if (count >= stream->writeCapacity) {
      const ErrorNumber err = WriteThrough(stream, count, data);
      if (err == 0) stream->bytesTaken += count;
      return err;
    }
  }
  std::memcpy(stream->writeBuffer + stream->writeFill, data, static_cast<size_t>(count));
  stream->writeFill += count;
  stream->bytesTaken += count;
  return 0;
}

ErrorNumber SBEndRecord(SBStream stream) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  stream->recordEndMarked = stream->bytesTaken;
  // Written at once, so that a failure later cuts only the record it meets.
  const ErrorNumber err = SBFlushWrite(stream);
  if (err == 0 && stream->writeFill == 0) stream->recordEndWritten = stream->recordEndMarked;
  return err;
}

int64_t SBWholeRecordBytes(SBStream stream) {
  return stream != nullptr ? stream->recordEndWritten : 0;
}

ErrorNumber SBWriteString(SBStream stream, const char* text) {
  if (text == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT32_MAX)) {
    return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  }
  return SBWrite(stream, text, static_cast<int32_t>(length));
}

ErrorNumber SBWriteWidened(SBStream stream, const char* text, size_t length) {
  unsigned char wide[512];
  while (length > 0) {
    const size_t part = length < sizeof wide / 2 ? length : sizeof wide / 2;
    for (size_t i = 0; i < part; ++i) {
      wide[2 * i] = static_cast<unsigned char>(text[i]);
      wide[2 * i + 1] = 0;
    }
    ErrorNumber err = SBWrite(stream, wide, static_cast<int32_t>(2 * part));
    if (err != 0) return err;
    text += part;
    length -= part;
  }
  return 0;
}

ErrorNumber SBCreateCaptureStream(SBStream* streamOut) {
  // An output stream with no file: what does not fit its buffer has nowhere to go.
  return SBCreateOutputStream(streamOut);
}

void SBTakeCaptured(SBStream stream, std::string* out) {
  if (stream == nullptr || out == nullptr || stream->file != nullptr) return;
  out->append(reinterpret_cast<const char*>(stream->writeBuffer),
              static_cast<size_t>(stream->writeFill));
  stream->writeFill = 0;
}
