/*
 * Fills a buffer by repeating stream reads until count bytes arrive or the file ends, so a short
 * tail yields the bytes it has instead of an error.
 */
#include "pdflib/xref/xref_read.h"

#include "core/error_numbers.h"
#include "pdflib/stream/sb.h"

ErrorNumber XRReadBytes(SBStream stream, void* buffer, int32_t count, int32_t* gotOut) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  int32_t got = 0;
  *gotOut = 0;
  while (got < count) {
    int32_t chunk = count - got;
    ErrorNumber error = SBRead(stream, bytes + got, &chunk);
    if (error == kErrEofBeforeData) break;
    if (error != 0) return error;
    if (chunk <= 0) break;
    got += chunk;
  }
  *gotOut = got;
  // Asking 20 bytes with 7 left gives 7 and 0; with none left, the end-of-file error.
  if (got == 0 && count > 0) return kErrEofBeforeData;
  return 0;
}
