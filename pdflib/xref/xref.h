// The cross-reference table and the reading of classic cross-reference sections.
#pragma once

#include <atomic>

#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Largest object number accepted from a file (the format's own limit), and so the largest
// count of a table (/Size): numbers 0 to kXRMaxObjectNumber.
constexpr int32_t kXRMaxObjectNumber = 8388607;
constexpr int32_t kXRMaxObjects = kXRMaxObjectNumber + 1;

struct XREntry {
  // -1: no section named the object; 0: free (or beyond the table); else the header's offset.
  int32_t fileOffset;
  uint32_t loading;   // 1 while the object is being parsed: a reference back to it is an error
  DobObject* loaded;  // null until loaded; then points at this entry's own value
  MMHeap heap;        // heap of the loaded value
  DobObject value;
};

// One entry per object number, each made only where it is written or its address is taken:
// memory and time follow the entries a file lists (about 50 bytes each), not its largest
// number, nor how widely its listed numbers are spread.
struct XRTableRecord;
using XRTable = XRTableRecord*;

ErrorNumber XRCreateTable(XRTable* tableOut, int32_t count);
void XRDestroyTable(XRTable table);
// Reading never grows the table: a number at or beyond the count reads as a free entry.
ErrorNumber XRGetEntry(XRTable table, uint32_t number, XREntry* entryOut);
// Writing at or beyond the count grows the table (new entries are free: offset 0).
ErrorNumber XRSetEntry(XRTable table, uint32_t number, const XREntry* entry);
// Grows the table to count entries (nothing when it holds as many already); the new entries are
// named by no section yet (offset -1), as those of a new table are.
ErrorNumber XRGrowTable(XRTable table, int32_t count);
// Address of entry number inside the table (stable; its block is made when needed), or null
// when beyond the count or out of memory.
XREntry* XRGetEntryAddress(XRTable table, uint32_t number);
// The same without making anything: null also where the entry is not stored. An entry that is
// not stored was never written: it holds no object and the offset it was created with (-1 or
// 0), so it names nothing to load.
XREntry* XRPeekEntryAddress(XRTable table, uint32_t number);
// The first number at or after number whose entry is stored, or the count when none is: loops
// that look for loaded objects or file offsets visit stored entries only.
int32_t XRNextStoredNumber(XRTable table, int32_t number);
int32_t XRGetCount(XRTable table);
// The bytes the table holds from the heap (its record, directory, default runs and every chunk
// its entries are cut from): what a file's table costs, for the checks that keep it small.
size_t XRGetTableBytes(XRTable table);
void XRDumpTable(XRTable table);

ErrorNumber OPFindStartXRef(SBStream stream, int64_t* offsetOut);
ErrorNumber OPFindKeywordBackward(SBStream stream, const char* keyword);
ErrorNumber OPSkipXRefSection(SBStream stream);
ErrorNumber OPReadXRefSection(XRTable table, SBStream stream, UIWindow progressWindow,
                              int32_t progressItem, const std::atomic<int32_t>* cancelFlag);
