// The stream record and its atom table. Internal to the stream module.
#pragma once

#include "pdflib/stream/sb.h"

// Names of the atoms; made with the stream's first atom, freed with the stream.
struct SBAtomStorage;

struct SBAtomTable {
  uint32_t count;
  uint32_t capacity;
  SBAtomStorage* storage;
};

// Size of the read buffer of a file stream: the parser reads byte by byte.
constexpr int32_t kSBReadBufferSize = 64 * 1024;
// The first fill after a jump: most objects are far smaller than the buffer, and filling it
// whole after every jump made a split read its source a hundred times over. Fills double from
// here while reading goes on in order.
constexpr int32_t kSBReadAfterSeekSize = 2 * 1024;
// Size of the write buffer of an output stream: a typical fragment leaves in one or two writes.
constexpr int32_t kSBWriteBufferSize = 64 * 1024;

struct SBStreamRec {
  PFFile file;
  DobDoc ownerDocument;
  int64_t fileSize;
  SBAtomTable atoms;

  // Window streams.
  SBStream parent;
  int32_t isWindow;
  DobObject streamObject;
  int64_t windowStart;
  int64_t windowPosition;
  int64_t windowLength;
  const unsigned char* windowMemory;  // data of a memory stream, else null

  // Output buffering. While writeStartValid is set, writeStart is the file offset the buffer's
  // first byte goes to: the position is counted as bytes are written, never asked of the file.
  unsigned char* writeBuffer;
  int32_t writeCapacity;
  int32_t writeFill;
  int64_t writeStart;
  int32_t writeStartValid;
  // Whole records (SBEndRecord): the bytes the stream took so far, where the last record marked
  // ends, and where the last record known to be in the file ends.
  int64_t bytesTaken;
  int64_t recordEndMarked;
  int64_t recordEndWritten;

  // Read buffering. While readValid is set, the caller's position is readStart + readIndex;
  // reads go to their offsets without moving the file, whose own position is then unknown.
  unsigned char* readBuffer;
  int64_t readStart;
  int32_t readLength;
  int32_t readIndex;
  int32_t readValid;
  int32_t readAhead;  // bytes of the next fill; 0: the whole buffer
  int32_t wholeLength;  // >0: the buffer holds the whole file, this long (SBReadWhole)

  // The last forward search for a keyword that reached an answer (SBNoteSearch).
  int32_t searchValid;
  char searchKeyword[16];
  int64_t searchFrom;
  int64_t searchFound;  // -1: none up to the end of the file

  // Lines read by SBReadLine: the line ends it consumed (CR LF counts once), whether the last
  // byte it consumed was a CR, and the number of the line it returned last.
  int64_t lineEnds;
  int32_t lineAfterReturn;
  int64_t lineNumber;
};

// A zero-filled record, or null (500 already reported).
SBStream SBNewRecord();
// Frees the buffers, the atoms and the record; the file is left alone.
void SBFreeRecord(SBStream stream);
// Gives up the read buffer and puts the file where the caller's position is, so that the
// file can be written or used directly.
ErrorNumber SBSyncReadPosition(SBStream stream);
// Forgets the counted write position: the file may be moved by reads, seeks or its user.
inline void SBForgetWritePosition(SBStream stream) { stream->writeStartValid = 0; }
// Reads of a window stream.
ErrorNumber SBReadWindow(SBStream stream, void* buffer, int32_t* countInOut);
