// Fuzz target of the cross-reference reader and the object parser: the input is taken as a
// PDF file, its trailer chain is read and every object the table lists is resolved and dumped
// as the developer diagnostics write it; then the
// input is parsed as a sequence of objects from its first byte. Nothing may crash, hang or
// leave tracked memory behind.
#include <cstdint>
#include <string>

#include "engine/diagnostics/debug_dump.h"
#include "fuzz/fuzz_support.h"
#include "pdflib/document/doc_record.h"
#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parser.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"

namespace {

// Objects parsed one after the other from the start; enough to cover any input the fuzzer
// makes, and a bound in case a parse fails without consuming anything.
constexpr int kMaxSequentialObjects = 100000;

// The input goes to one temporary file per process, rewritten for every run.
const std::string& InputPath() {
  static const std::string path = FuzzMakeTempFile("fuzz_objects");
  return path;
}

// A buffered output stream to the null device, for the dumps; null when it cannot be had.
SBStream NullOutput() {
  PFFile file = nullptr;
  if (PFOpenFile("/dev/null", &file, kPFWrite, 0) != 0) return nullptr;
  SBStream stream = nullptr;
  if (SBCreateOutputStream(&stream) != 0) {
    PFCloseFile(file);
    return nullptr;
  }
  SBAttachFile(file, stream);
  return stream;
}

void ResolveEveryEntry(SBStream stream, XRTable table, MMHeap heap) {
  DobDoc document = DobDocAlloc();
  if (document == nullptr) return;
  document->stream = stream;
  document->xref = table;
  SBStream output = NullOutput();
  const int32_t count = XRGetCount(table);
  for (int32_t n = XRNextStoredNumber(table, 0); n < count; n = XRNextStoredNumber(table, n + 1)) {
    const XREntry* entry = XRPeekEntryAddress(table, static_cast<uint32_t>(n));
    if (entry == nullptr || entry->fileOffset <= 0) continue;
    DobObject reference = DobNullValue();
    DobInitRef(&reference, static_cast<uint32_t>(n));
    DobObject* resolved = nullptr;
    DobResolve(&reference, &resolved, heap, document);
    // The developer dump of the object, references followed, cycles and all.
    if (output != nullptr) DebugDumpObjectInHeap(&reference, document, heap, output);
  }
  if (output != nullptr) SBCloseStream(output);
  DobDocFreeHandle(document);
}

void ParseFromTheStart(SBStream stream, MMHeap heap) {
  if (SBSeek(stream, 0, 1) != 0) return;
  int64_t previous = -1;
  for (int i = 0; i < kMaxSequentialObjects; ++i) {
    DobObject value = DobNullValue();
    const ErrorNumber result = OPParseObject(stream, heap, &value, nullptr);
    int64_t position = 0;
    if (result == kErrEofBeforeData || SBGetPos(stream, &position) != 0) return;
    if (position <= previous) return;  // no progress: stop rather than loop
    previous = position;
  }
}

void RunOnce(SBStream stream) {
  MMHeap trailerHeap = nullptr;
  MMHeap objectHeap = nullptr;
  if (MMCreateHeap(&trailerHeap, 100000, __LINE__, "fuzz trailer", 0) != 0) return;
  if (MMCreateHeap(&objectHeap, 100000, __LINE__, "fuzz objects", 0) != 0) {
    MMDestroyHeap(trailerHeap);
    return;
  }
  XRTable table = nullptr;
  DobObject trailer = DobNullValue();
  if (OPReadTrailerChain(stream, trailerHeap, objectHeap, &table, &trailer, nullptr, 0,
                         nullptr) == 0) {
    ResolveEveryEntry(stream, table, objectHeap);
    XRDestroyTable(table);
  }
  ParseFromTheStart(stream, objectHeap);
  MMDestroyHeap(objectHeap);
  MMDestroyHeap(trailerHeap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  const int32_t blocksBefore = MMGetBlockCount();
  SBStream stream = FuzzStreamOfInput(InputPath(), data, size);
  if (stream == nullptr) return 0;
  RunOnce(stream);
  SBCloseStream(stream);
  FuzzAbortOnLeak(blocksBefore);
  return 0;
}
