// Buffered byte streams (file, output and window streams), line reading and name atoms.
#pragma once

#include <cstddef>
#include <string>

#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

struct SBAtomTable;

// Streams.
ErrorNumber SBOpenStream(PFFile file, SBStream* streamOut);
ErrorNumber SBCreateOutputStream(SBStream* streamOut);
// An output stream that keeps what is written to it in memory, as much as its buffer holds
// (64 KB; a write beyond it fails): for bytes made once and written many times.
ErrorNumber SBCreateCaptureStream(SBStream* streamOut);
// Appends to *out what was written to the capture stream since the last call, and forgets it.
void SBTakeCaptured(SBStream stream, std::string* out);
// For a small file read all over (a fragment reopened to be updated): when the file holds at
// most largest bytes, it is read into memory now and every later read is served from there.
// 0 also when it is larger (nothing changes); an error when it cannot be read.
ErrorNumber SBReadWhole(SBStream stream, int64_t largest);
ErrorNumber SBAttachFile(PFFile file, SBStream stream);
ErrorNumber SBSetFile(SBStream stream, PFFile file);
ErrorNumber SBOpenStreamObject(DobDoc document, SBStream* streamOut, const DobObject* streamObject,
                               MMHeap heap);
ErrorNumber SBCloseStream(SBStream stream);
ErrorNumber SBRead(SBStream stream, void* buffer, int32_t* countInOut);
ErrorNumber SBGetChar(SBStream stream, unsigned char* charOut);
ErrorNumber SBReadLine(SBStream stream, char* buffer, int32_t size);
// The 1-based number of the line SBReadLine returned last, counted from the stream's start
// (blank lines included) while the stream is read by SBReadLine alone; 0 before any line.
int64_t SBLineNumber(SBStream stream);
ErrorNumber SBMatchKeyword(SBStream stream, const char* keyword);
ErrorNumber SBSeek(SBStream stream, int64_t offset, int absolute);
ErrorNumber SBStepBack(SBStream stream);
ErrorNumber SBGetPos(SBStream stream, int64_t* positionOut);
ErrorNumber SBGetSize(SBStream stream, int64_t* sizeOut);
// A memo of the last forward search for a keyword (up to 15 characters) in a stream that is
// read, never written: from `from`, the keyword's first occurrence starts at `found`, or -1 when
// there is none up to the end. SBRecallSearch answers a search from a later position inside
// that span without reading (true), so that many searches over one stretch stay linear.
void SBNoteSearch(SBStream stream, const char* keyword, int64_t from, int64_t found);
bool SBRecallSearch(SBStream stream, const char* keyword, int64_t from, int64_t* foundOut);
ErrorNumber SBWrite(SBStream stream, const void* data, int32_t count);
// Marks that a record of a text (a page, a line) ends with what was written so far, and writes
// what is buffered, so that a text cut by a failure can keep its whole records. Returns the
// write's result.
ErrorNumber SBEndRecord(SBStream stream);
// The bytes, from the stream's start, of the records marked that are in the file: all marked
// ones once every write and flush since their mark worked.
int64_t SBWholeRecordBytes(SBStream stream);
ErrorNumber SBWriteString(SBStream stream, const char* text);
// Writes length bytes of narrow (ASCII) text as UTF-16LE units, each byte widened with a zero.
ErrorNumber SBWriteWidened(SBStream stream, const char* text, size_t length);
ErrorNumber SBFlushWrite(SBStream stream);
ErrorNumber SBGetFile(SBStream stream, PFFile* fileOut);
ErrorNumber SBSetOwnerDoc(SBStream stream, DobDoc document);
DobDoc SBGetOwnerDoc(SBStream stream);
ErrorNumber SBGetAtomTable(SBStream stream, SBAtomTable** tableOut);
int SBIsBadStream(SBStream stream);

// Atoms: 1-based numbers of names, per stream, in order of first use.
constexpr uint32_t kSBMaxAtoms = 256000;
ErrorNumber SBAtomFromName(SBStream stream, SBAtom* atomOut, const char* name, int32_t line,
                           const char* sourcePath);
ErrorNumber SBNameFromAtom(SBStream stream, SBAtom atom, char* buffer, int32_t size);
// Tells one atom table from every other the process has had, so that atoms looked up once can be
// kept for it: 0 while the stream has no atom yet. A table keeps its atoms while its stream lives.
uint64_t SBAtomTableId(SBStream stream);
// The whole name of an atom (valid while the stream lives), or null for a bad atom.
const char* SBAtomText(SBStream stream, SBAtom atom);
void SBFreeAtoms(SBAtomTable* table);
