// The filter record, shared by the filter's own source files.
#pragma once

#include <zlib.h>

#include "pdflib/filter/sf.h"

struct SFStreamRec {
  SBStream source;  // window on the object's data, owned by the filter
  DobDoc document;
  int32_t type;     // kSFRaw or kSFFlateDecode
  z_stream zlib;
  int32_t zlibReady;       // inflateInit_ succeeded and inflateEnd is still due
  unsigned char* input;    // kSFInputBufferSize bytes (FlateDecode only)
  int32_t endOfInput;      // the source has no more data
  int32_t endOfStream;     // zlib reported the end of the compressed data
  const char* undecodedFilter;  // a single filter other than FlateDecode (atom text), or null
};
