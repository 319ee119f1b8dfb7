// The per-byte read and the small write, inline, for the parser and the writer: they call them
// for every byte and every token, and the call itself was a large part of parsing and writing.
// Anything but a buffered byte, a step back within the buffer or a write that fits the buffer
// goes through SBGetChar, SBStepBack and SBWrite.
#pragma once

#include <cstring>

#include "pdflib/stream/sb_record.h"

// Whether the next byte of a file stream is in its read buffer, with nothing waiting to be
// written.
inline bool SBNextByteBuffered(SBStream stream) {
  return stream != nullptr && stream->readValid && stream->readIndex < stream->readLength &&
         stream->writeFill == 0 && !stream->isWindow;
}

inline ErrorNumber SBGetCharFast(SBStream stream, unsigned char* charOut) {
  if (SBNextByteBuffered(stream) && charOut != nullptr) {
    *charOut = stream->readBuffer[stream->readIndex++];
    return 0;
  }
  return SBGetChar(stream, charOut);
}

inline ErrorNumber SBWriteFast(SBStream stream, const void* data, int32_t count) {
  if (stream != nullptr && !stream->readValid && data != nullptr && count > 0 &&
      stream->writeBuffer != nullptr && count <= stream->writeCapacity - stream->writeFill) {
    std::memcpy(stream->writeBuffer + stream->writeFill, data, static_cast<size_t>(count));
    stream->writeFill += count;
    return 0;
  }
  return SBWrite(stream, data, count);
}

// Back over the byte just read, as SBStepBack.
inline ErrorNumber SBStepBackFast(SBStream stream) {
  if (stream != nullptr && stream->readValid && stream->readIndex > 0 &&
      stream->writeFill == 0 && !stream->isWindow) {
    SBForgetWritePosition(stream);
    --stream->readIndex;
    return 0;
  }
  return SBStepBack(stream);
}
