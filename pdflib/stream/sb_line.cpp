// The line reader of the cross-reference, control-file and coordinate-file readers.
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_record.h"

namespace {

// One byte; a read that yields nothing counts as the end of the file, so that a stream that
// never reports its end (a window) cannot keep the reader going forever.
ErrorNumber NextByte(SBStream stream, unsigned char* byteOut) {
  if (!stream->isWindow) return SBGetChar(stream, byteOut);  // a file reports its end itself
  int32_t count = 1;
  ErrorNumber err = SBRead(stream, byteOut, &count);
  if (err == 0 && count != 1) return kErrEofBeforeData;
  return err;
}

// Counts the line ends among the bytes the reader consumes: CR, LF, and CR LF as one.
void CountLineEnd(SBStream stream, unsigned char byte) {
  if (byte == '\r' || (byte == '\n' && !stream->lineAfterReturn)) ++stream->lineEnds;
  stream->lineAfterReturn = byte == '\r' ? 1 : 0;
}

bool IsLineWhiteSpace(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

}  // namespace

ErrorNumber SBReadLine(SBStream stream, char* buffer, int32_t size) {
  if (stream == nullptr) return REPORT_WARNING(kErrStreamNull), kErrStreamNull;
  // Room for text besides the terminator; nothing at all is written without a buffer.
  const int32_t room = (buffer != nullptr && size > 0) ? size - 1 : -1;
  int32_t stored = 0;
  auto terminate = [&]() {
    if (room >= 0) buffer[stored] = '\0';
  };

  unsigned char byte = 0;
  for (;;) {
    ErrorNumber err = NextByte(stream, &byte);
    if (err == kErrEofBeforeData) {
      terminate();
      return kErrEndOfFile;
    }
    if (err != 0) {
      terminate();
      return err;
    }
    CountLineEnd(stream, byte);
    if (!IsLineWhiteSpace(byte)) break;
  }
  stream->lineNumber = stream->lineEnds + 1;

  // The first byte is kept even when it is '%'.
  if (stored < room) buffer[stored++] = static_cast<char>(byte);
  bool keeping = true;
  for (;;) {
    ErrorNumber err = NextByte(stream, &byte);
    if (err == kErrEofBeforeData) break;
    if (err != 0) {
      terminate();
      return err;
    }
    CountLineEnd(stream, byte);
    if (byte == '\r' || byte == '\n') break;
    if (byte == '%') keeping = false;
    if (keeping && stored < room) buffer[stored++] = static_cast<char>(byte);
  }
  terminate();
  return 0;
}

int64_t SBLineNumber(SBStream stream) { return stream != nullptr ? stream->lineNumber : 0; }
