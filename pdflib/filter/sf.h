// Stream filters: the decoded data of a PDF stream object. A stream whose single filter is
// FlateDecode is inflated with zlib; every other stream is read as its raw bytes.
#pragma once

#include "core/types.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

struct SFStreamRec;
using SFStream = SFStreamRec*;

// Filter types.
constexpr int32_t kSFRaw = 0;
constexpr int32_t kSFFlateDecode = 3003;

// Compressed input is fed to zlib in pieces of this size.
constexpr int32_t kSFInputBufferSize = 500;

// Opens a filter on a stream object (references resolved). On failure nothing stays open.
ErrorNumber SFOpenFilter(DobDoc document, SFStream* filterOut, const DobObject* streamObject,
                         MMHeap heap);
// Makes the record for sourceStream, which the filter then owns (heap is not used).
ErrorNumber SFCreateFilter(DobDoc document, SFStream* filterOut, SBStream sourceStream,
                           MMHeap heap, int32_t type);
// Reads up to *countInOut decoded bytes; the count becomes the number delivered (0 at the end).
ErrorNumber SFReadFilter(SFStream filter, void* buffer, int32_t* countInOut);
// Ends the inflate state, closes the source window and frees the record.
ErrorNumber SFCloseFilter(SFStream filter);

// Internal steps, exposed for the tests.
ErrorNumber SFFlateInit(SFStream filter);
ErrorNumber SFFlateEnd(SFStream filter);
ErrorNumber SFInflate(SFStream filter, void* buffer, int32_t size, int32_t* countOut);
ErrorNumber SFMapZlibError(int zlibResult);
int32_t SFGetFilterType(SFStream filter);
// The name (without '/') of the single filter, other than FlateDecode, that the stream asks for
// and whose data is therefore read raw; null when there is none.
const char* SFGetUndecodedFilter(SFStream filter);
// Reports 13005 with the filter names (such as "/ASCIIHexDecode", or several for a chain) as
// its detail, and returns 13005.
ErrorNumber SFReportUnsupportedFilter(const char* names);
