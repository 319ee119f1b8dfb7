// FlateDecode: zlib inflate over the filter's window, fed in small pieces of input.
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/filter/sf_internal.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/trace_log.h"

ErrorNumber SFMapZlibError(int zlibResult) {
  if (zlibResult == Z_OK) return 0;
  if (zlibResult == Z_VERSION_ERROR) return kErrZlibVersion;
  if (zlibResult == Z_MEM_ERROR) return kErrZlibMemory;
  return kErrZlib;
}

ErrorNumber SFFlateInit(SFStream filter) {
  if (filter == nullptr) return REPORT_ERROR(kErrFilterNull), kErrFilterNull;
  std::memset(&filter->zlib, 0, sizeof(filter->zlib));
  const int result = inflateInit(&filter->zlib);
  if (result != Z_OK) return SFMapZlibError(result);
  filter->zlibReady = 1;
  filter->input = static_cast<unsigned char*>(MMTrackedMalloc(kSFInputBufferSize, SRC_LINE_FILE));
  if (filter->input == nullptr) return kErrNoMem;
  return 0;
}

ErrorNumber SFFlateEnd(SFStream filter) {
  if (filter == nullptr) return REPORT_ERROR(kErrFilterNull), kErrFilterNull;
  ErrorNumber result = 0;
  if (filter->zlibReady) {
    result = SFMapZlibError(inflateEnd(&filter->zlib));
    filter->zlibReady = 0;
  }
  if (filter->input != nullptr) {
    MMTrackedFree(filter->input);
    filter->input = nullptr;
  }
  return result;
}

namespace {

// Refills the input buffer from the window once it is empty; a short or failed read ends the
// input.
void RefillInput(SFStream filter) {
  if (filter->zlib.avail_in != 0 || filter->endOfInput) return;
  int32_t count = kSFInputBufferSize;
  if (SBRead(filter->source, filter->input, &count) != 0 || count <= 0) {
    filter->endOfInput = 1;
    return;
  }
  filter->zlib.next_in = filter->input;
  filter->zlib.avail_in = static_cast<uInt>(count);
}

}  // namespace

ErrorNumber SFInflate(SFStream filter, void* buffer, int32_t size, int32_t* countOut) {
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *countOut = 0;
  if (filter == nullptr || !filter->zlibReady || filter->input == nullptr) {
    return REPORT_ERROR(kErrFilterNull), kErrFilterNull;
  }
  if (filter->endOfStream || size <= 0) return 0;
  z_stream& z = filter->zlib;
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  int last = Z_OK;
  for (;;) {
    RefillInput(filter);
    if (z.avail_out == 0) break;
    // When the input has run out zlib is still asked once more: it may hold output that did
    // not fit into the caller's buffer last time. Without any, it answers Z_BUF_ERROR.
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      filter->endOfStream = 1;
      last = Z_OK;
      break;
    }
    if (result == Z_BUF_ERROR && z.avail_in == 0 && filter->endOfInput) {
      break;  // everything there is was delivered (a cut stream ends here)
    }
    if (result != Z_OK) {
      LogWriteString("\r\nError in flate coding.\r\n");
      LogPrintf("\r\n\r\nerror number  %d\r\n", result);
      last = result;
      break;
    }
    if (z.avail_in == inBefore && z.avail_out == outBefore && filter->endOfInput) break;
  }
  if (last < 0) {
    *countOut = 0;
    return kErrZlib;
  }
  *countOut = size - static_cast<int32_t>(z.avail_out);
  return 0;
}
