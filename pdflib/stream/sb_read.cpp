// Buffered reading and positioning of streams.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_fast.h"

namespace {

void ForgetReadBuffer(SBStream stream) {
  stream->readValid = 0;
  stream->readLength = 0;
  stream->readIndex = 0;
}

// Reads as much of the request as the file holds, through the read buffer. The count read is
// handed back; 418 only when nothing at all could be read.
ErrorNumber ReadFileStream(SBStream stream, unsigned char* out, int32_t* countInOut) {
  const int32_t wanted = *countInOut;
  int32_t done = 0;
  ErrorNumber err = 0;
  while (done < wanted) {
    if (stream->readValid && stream->readIndex < stream->readLength) {
      int32_t n = std::min(wanted - done, stream->readLength - stream->readIndex);
      std::memcpy(out + done, stream->readBuffer + stream->readIndex, static_cast<size_t>(n));
      stream->readIndex += n;
      done += n;
      continue;
    }
    if (stream->wholeLength > 0) {
      // The whole file is in the buffer: only the place is looked for, past its end is the end.
      int64_t at = stream->readStart + stream->readIndex;
      if (!stream->readValid && (err = PFGetPos(stream->file, &at)) != 0) break;
      if (at < 0 || at >= stream->wholeLength) {
        err = kErrEofBeforeData;
        break;
      }
      stream->readStart = 0;
      stream->readLength = stream->wholeLength;
      stream->readIndex = static_cast<int32_t>(at);
      stream->readValid = 1;
      continue;
    }
    if (stream->readValid) {
      stream->readStart += stream->readLength;
      // Reading on in order: the next fill may be larger.
      if (stream->readLength > 0 && stream->readAhead > 0) {
        stream->readAhead = std::min(stream->readAhead * 2, kSBReadBufferSize);
      }
    } else {
      err = PFGetPos(stream->file, &stream->readStart);
      if (err != 0) break;
      stream->readValid = 1;
    }
    stream->readLength = 0;
    stream->readIndex = 0;
    const int32_t need = wanted - done;
    if (stream->readBuffer == nullptr && need < kSBReadBufferSize) {
      stream->readBuffer =
          static_cast<unsigned char*>(MMTrackedMalloc(kSBReadBufferSize, SRC_LINE_FILE));
    }
    if (need >= kSBReadBufferSize || stream->readBuffer == nullptr) {
      // Large blocks go straight to the caller.
      int32_t n = need;
      err = PFReadAt(stream->file, stream->readStart, &n, out + done);
      if (err != 0) break;
      n = std::clamp(n, 0, need);
      stream->readStart += n;
      done += n;
      continue;
    }
    int32_t n = stream->readAhead > 0 ? std::max(stream->readAhead, need) : kSBReadBufferSize;
    err = PFReadAt(stream->file, stream->readStart, &n, stream->readBuffer);
    if (err != 0) break;
    stream->readLength = std::clamp(n, 0, kSBReadBufferSize);
  }
  *countInOut = done;
  return done > 0 ? 0 : err;
}

}  // namespace

ErrorNumber SBReadWhole(SBStream stream, int64_t largest) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (stream->isWindow || stream->file == nullptr || stream->writeFill > 0 ||
      stream->fileSize <= 0 || stream->fileSize > std::min<int64_t>(largest, INT32_MAX)) {
    return 0;
  }
  int64_t at = 0;  // where the reader stands: the place in the buffer afterwards
  ErrorNumber err = SBGetPos(stream, &at);
  if (err != 0) return err;
  const auto length = static_cast<int32_t>(stream->fileSize);
  auto* bytes = static_cast<unsigned char*>(MMTrackedMalloc(static_cast<size_t>(length),
                                                            SRC_LINE_FILE));
  if (bytes == nullptr) return 0;  // read as any file is
  for (int32_t done = 0; done < length;) {
    int32_t n = length - done;
    if ((err = PFReadAt(stream->file, done, &n, bytes + done)) != 0) {
      MMTrackedFree(bytes);
      return err;
    }
    done += n;
  }
  MMTrackedFree(stream->readBuffer);
  stream->readBuffer = bytes;
  stream->wholeLength = length;
  stream->readStart = 0;
  stream->readLength = length;
  stream->readIndex = static_cast<int32_t>(std::clamp<int64_t>(at, 0, length));
  stream->readValid = 1;
  return 0;
}

ErrorNumber SBSyncReadPosition(SBStream stream) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (stream->readValid) SBForgetWritePosition(stream);
  if (stream->readValid) {
    // Reads never move the file (they name their offsets), so it is put there now.
    ErrorNumber err = PFSetPos(stream->file, stream->readStart + stream->readIndex, kPFFromStart);
    if (err != 0) return err;
  }
  ForgetReadBuffer(stream);
  return 0;
}

ErrorNumber SBRead(SBStream stream, void* buffer, int32_t* countInOut) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (countInOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (*countInOut < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  if (*countInOut == 0) return 0;
  if (buffer == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (stream->isWindow) return SBReadWindow(stream, buffer, countInOut);
  if (stream->writeFill > 0) {
    ErrorNumber err = SBFlushWrite(stream);
    if (err != 0) return err;
  }
  SBForgetWritePosition(stream);
  // Without a file the file layer gives its own answer.
  if (stream->file == nullptr) return PFRead(stream->file, countInOut, buffer);
  return ReadFileStream(stream, static_cast<unsigned char*>(buffer), countInOut);
}

ErrorNumber SBGetChar(SBStream stream, unsigned char* charOut) {
  if (charOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *charOut = 0;
  // The same path the parsers take inline (SBGetCharFast).
  if (SBNextByteBuffered(stream)) {
    *charOut = stream->readBuffer[stream->readIndex++];
    return 0;
  }
  unsigned char byte = 0;
  int32_t count = 1;
  ErrorNumber err = SBRead(stream, &byte, &count);
  if (err == 0 && count == 1) *charOut = byte;
  return err;
}

ErrorNumber SBMatchKeyword(SBStream stream, const char* keyword) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (keyword == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  for (const char* p = keyword; *p != '\0'; ++p) {
    unsigned char byte = 0;
    ErrorNumber err = SBGetChar(stream, &byte);
    if (err != 0) return err;
    if (byte != static_cast<unsigned char>(*p)) return kErrUnsuccessful;
  }
  return 0;
}

ErrorNumber SBSeek(SBStream stream, int64_t offset, int absolute) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (stream->writeFill > 0) {
    ErrorNumber err = SBFlushWrite(stream);
    if (err != 0) return err;
  }
  SBForgetWritePosition(stream);
  if (!stream->readValid) {
    ErrorNumber err =
        PFSetPos(stream->file, offset, absolute ? kPFFromStart : kPFFromCurrent);
    if (err == 0 && absolute) {
      // The new position is known: the next read need not ask the file for it.
      stream->readValid = 1;
      stream->readStart = offset;
      stream->readAhead = kSBReadAfterSeekSize;
    }
    return err;
  }
  int64_t target = offset;
  if (!absolute && __builtin_add_overflow(stream->readStart + stream->readIndex, offset, &target)) {
    target = offset < 0 ? INT64_MIN : INT64_MAX;
  }
  if (target >= stream->readStart && target <= stream->readStart + stream->readLength) {
    stream->readIndex = static_cast<int32_t>(target - stream->readStart);
    return 0;
  }
  // Reads name their offsets, so a move is only a new buffer start. A place before the file's
  // start fails as the file's own move would, leaving the buffer where it was.
  if (target < 0) return REPORT_ERROR(kErrIO), kErrIO;
  stream->readStart = target;
  stream->readLength = 0;
  stream->readIndex = 0;
  stream->readAhead = kSBReadAfterSeekSize;
  return 0;
}

ErrorNumber SBStepBack(SBStream stream) { return SBSeek(stream, -1, 0); }

ErrorNumber SBGetPos(SBStream stream, int64_t* positionOut) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (positionOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (stream->isWindow) {
    *positionOut = stream->windowStart + stream->windowPosition;
    return 0;
  }
  if (stream->readValid) {
    if (stream->writeFill > 0) {
      ErrorNumber err = SBFlushWrite(stream);
      if (err != 0) return err;
    }
    *positionOut = stream->readStart + stream->readIndex;
    return 0;
  }
  // A writing stream counts its position; the file is asked once, buffered bytes stay put.
  if (!stream->writeStartValid) {
    ErrorNumber err = PFGetPos(stream->file, &stream->writeStart);
    if (err != 0) return err;
    stream->writeStartValid = 1;
  }
  *positionOut = stream->writeStart + stream->writeFill;
  return 0;
}

ErrorNumber SBGetSize(SBStream stream, int64_t* sizeOut) {
  if (stream == nullptr) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (sizeOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (stream->writeFill > 0) {
    ErrorNumber err = SBFlushWrite(stream);
    if (err != 0) return err;
  }
  return PFGetSize(stream->file, sizeOut);
}

void SBNoteSearch(SBStream stream, const char* keyword, int64_t from, int64_t found) {
  if (stream == nullptr || keyword == nullptr ||
      std::strlen(keyword) >= sizeof stream->searchKeyword) {
    return;
  }
  std::strcpy(stream->searchKeyword, keyword);
  stream->searchFrom = from;
  stream->searchFound = found;
  stream->searchValid = 1;
}

bool SBRecallSearch(SBStream stream, const char* keyword, int64_t from, int64_t* foundOut) {
  if (stream == nullptr || keyword == nullptr || stream->searchValid == 0 ||
      std::strcmp(stream->searchKeyword, keyword) != 0 || from < stream->searchFrom) {
    return false;
  }
  if (stream->searchFound >= 0 && from > stream->searchFound) return false;
  *foundOut = stream->searchFound;
  return true;
}
