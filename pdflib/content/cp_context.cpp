// The parse context: creation, destruction, the heap it cuts its allocations from, and the
// parse of a page.
#include "pdflib/content/cp_context.h"

#include <cstring>
#include <new>

#include "pdflib/content/page_fonts.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/trace_log.h"

namespace {

// Requests larger than one content buffer (16000 bytes) skip the chunk and get a heap block of
// their own, so one big string cannot waste most of a chunk.
constexpr int32_t kLargeAllocation = kCPContentBufferSize;
constexpr int32_t kChunkZeroAhead = 4096;

// Rounds up to a multiple of 8: 13 gives (13 + 7) & ~7 = 16, and 16 stays 16.
int32_t Aligned(int32_t size) { return (size + 7) & ~7; }

// Takes bytes from the heap for the budget; 502 once the page has used up its share.
ErrorNumber Charge(CPParseContext context, int64_t bytes) {
  // A form's context points heapBytes at its page context's counter, so page and forms share one
  // budget; a null pointer falls back to the context's own counter. The sum is checked before it
  // is added, so a refused charge leaves the count unchanged.
  int64_t* used = context->heapBytes != nullptr ? context->heapBytes : &context->heapBytesOwn;
  if (*used + bytes > kCPMaxHeapBytes) {
    return REPORT_ERROR(kErrNoMemHeap), kErrNoMemHeap;
  }
  *used += bytes;
  return 0;
}

}  // namespace

// Gives a zeroed, 8-byte aligned block: large requests come straight from the heap, and small ones
// are cut from the current chunk by moving chunkUsed forward. A size below 1 succeeds with a null
// pointer.
ErrorNumber CPAllocate(CPParseContext context, int32_t size, void** pointerOut) {
  if (pointerOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *pointerOut = nullptr;
  if (context == nullptr || context->heap == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (size < 1) return 0;
  // Keeps size + 7 in Aligned from overflowing int32_t.
  if (size > INT32_MAX - 8) return REPORT_ERROR(kErrNoMemHeap), kErrNoMemHeap;
  const int32_t need = Aligned(size);
  // A large block is charged its exact aligned size and leaves the current chunk as it was, so
  // later small requests still use the chunk's free space.
  if (need > kLargeAllocation) {
    ErrorNumber err = Charge(context, need);
    if (err != 0) return err;
    return MMAllocateBlockInHeap(context->heap, need, pointerOut);
  }
  // Example: chunkUsed 63990 of 64000 with need 16 leaves only 10 bytes, so a new chunk is taken
  // and those 10 bytes are never used.
  if (context->chunk == nullptr || context->chunkSize - context->chunkUsed < need) {
    // A fresh chunk fills one block of the heap; the rest of the old one is left unused.
    ErrorNumber err = Charge(context, kCPHeapBlockSize);
    if (err != 0) return err;
    void* chunk = nullptr;
    err = MMAllocateUnclearedInHeap(context->heap, kCPHeapBlockSize, &chunk);
    if (err != 0) return err;
    // A heap that reports success but gives no block is treated as out of memory.
    if (chunk == nullptr) return kErrNoMemHeap;
    context->chunk = static_cast<unsigned char*>(chunk);
    context->chunkSize = kCPHeapBlockSize;
    context->chunkUsed = 0;
    // The new chunk is uncleared, so nothing in it counts as zeroed yet.
    context->chunkZeroed = 0;
  }
  *pointerOut = context->chunk + context->chunkUsed;
  context->chunkUsed += need;
  // Zeroing runs from chunkZeroed to ahead, and ahead is never below chunkUsed, so the block just
  // handed out is always zero-filled. With a 64000-byte chunk and chunkUsed 100, bytes 0 to 4195
  // are cleared. With chunkUsed 61000, only 3000 bytes remain (less than 4096), so the chunk is
  // cleared to its end.
  if (context->chunkUsed > context->chunkZeroed) {
    // Cleared a little ahead, as the heap clears its blocks: a slight overread meets zeros.
    const int32_t ahead = context->chunkSize - context->chunkUsed < kChunkZeroAhead
                              ? context->chunkSize
                              : context->chunkUsed + kChunkZeroAhead;
    std::memset(context->chunk + context->chunkZeroed, 0,
                static_cast<size_t>(ahead - context->chunkZeroed));
    context->chunkZeroed = ahead;
  }
  return 0;
}

// The context starts with no heap, so CPAllocate refuses it until a heap is created, as
// CPParseSource does. It also starts with no buffers and no source.
CPParseContext CPNewParseContext() {
  void* memory = MMNewSmall(sizeof(CPParseContextRec), 1, SRC_LINE_FILE);
  if (memory == nullptr) return nullptr;
  // The record is zero-filled; the maps' constructors then make them "not loaded". It is
  // small: the maps hold pages only for the codes a font's CMap names, and the string scratch
  // is a block of its own that nobody needs zeroed.
  auto* context = new (memory) CPParseContextRec;
  context->stringScratch =
      static_cast<unsigned char*>(MMTrackedMalloc(kCPStringScratchSize, SRC_LINE_FILE));
  if (context->stringScratch == nullptr) {
    context->~CPParseContextRec();
    MMFreeSmall(memory);
    return nullptr;
  }
  // A page context points at its own nesting mark and budget counter. A form context is later
  // pointed at its page's.
  context->formNesting = &context->formNestingMark;
  context->heapBytes = &context->heapBytesOwn;
  // The reader starts in buffer A.
  context->readingA = 1;
  return context;
}

// Frees only the string scratch and the record itself. The heap, buffers, source and items are
// left to CPDestroyParseContext.
void CPFreeParseContext(CPParseContext context) {
  if (context == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return;
  }
  if (context->stringScratch != nullptr) MMTrackedFree(context->stringScratch);
  context->stringScratch = nullptr;
  context->~CPParseContextRec();
  MMFreeSmall(context);
}

// The chunk pointer is cleared with the heap because the chunk lives inside it. A borrowing form
// context clears its pointers to the page's heap and item array without freeing them. Returns 0
// for any context that is not null.
ErrorNumber CPDestroyParseContext(CPParseContext context) {
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (!context->borrowsHeapAndItems && context->heap != nullptr) MMDestroyHeap(context->heap);
  context->heap = nullptr;
  context->chunk = nullptr;
  if (context->bufferA != nullptr) MMTrackedFree(context->bufferA);
  if (context->bufferB != nullptr) MMTrackedFree(context->bufferB);
  context->bufferA = context->bufferB = nullptr;
  if (context->streamStarts != nullptr) MMTrackedFree(context->streamStarts);
  context->streamStarts = nullptr;
  if (context->source != nullptr) {
    context->source->CloseContentStream();
    CPDeleteSource(context->source);
    context->source = nullptr;
  }
  if (!context->borrowsHeapAndItems && context->markingObjects != nullptr) {
    MMFreeBlockArray(context->markingObjects);
  }
  context->markingObjects = nullptr;
  // Takes the context's address, as CPParseSource does for the font calls.
  CPResetFonts(&context);
  CPFreeParseContext(context);
  return 0;
}

// Prints the stack from its top entry down. Each value is read by its kind: a name is a C string
// pointer, a number points at a Fixed, and a string is a block read through CPStringBytes and
// CPStringLength.
void CPLogTokenStack(CPParseContext context) {
  if (context == nullptr || !LogIsOpen()) return;
  const int32_t count = context->tokenCount;
  LogPrintf("Length of token stack = %ld\r\n", static_cast<long>(count));
  // The bound on kCPTokenStackSize keeps a count above the array's size from reading past
  // tokenValues.
  for (int32_t i = count - 1; i >= 0 && i < kCPTokenStackSize; --i) {
    const uintptr_t value = context->tokenValues[i];
    switch (context->tokenKinds[i]) {
      case kCPTokenEmpty:
        LogWriteString("empty ");
        break;
      case kCPTokenName:
        LogWriteString("name = ");
        if (value != 0) LogWriteString(reinterpret_cast<const char*>(value));
        break;
      case kCPTokenNumber: {
        const Fixed fixed = value != 0 ? *reinterpret_cast<const Fixed*>(value) : 0;
        char number[kFixedTextSize];
        FormatFixed(fixed, number);
        LogWriteString("fixed = ");
        LogWriteString(number);
        break;
      }
      case kCPTokenString:
        LogWriteString("string = ");
        if (value != 0) {
          LogWrite(CPStringBytes(reinterpret_cast<const void*>(value)),
                   static_cast<int32_t>(CPStringLength(reinterpret_cast<const void*>(value))));
        }
        break;
      default:
        LogPrintf("unknown type %ld", static_cast<long>(context->tokenKinds[i]));
        break;
    }
    LogWriteString("\r\n");
  }
}

// The source is deleted on every failure. Before the context exists this is done directly.
// Afterwards the context owns the source, and CPDestroyParseContext deletes it. *contextOut is
// nulled first, so a failure never leaves an old value there.
ErrorNumber CPParseSource(CPContentSource* source, DobDoc document, dsPage page,
                          CPParseContext* contextOut) {
  if (contextOut != nullptr) *contextOut = nullptr;
  if (source == nullptr || contextOut == nullptr) {
    CPDeleteSource(source);
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  CPParseContext context = CPNewParseContext();
  if (context == nullptr) {
    CPDeleteSource(source);
    return kErrNoMemSmall;
  }
  context->document = document;
  context->page = page;
  context->source = source;

  // The heap's arena blocks are kCPHeapBlockSize, the same size CPAllocate charges for a chunk.
  ErrorNumber err = MMCreateHeap(&context->heap, kCPHeapBlockSize, SRC_LINE_FILE, 1);
  if (err == 0) {
    LogWriteString("About to FillBufferFromContentsStream\r\n");
    err = CPOpenContents(context);
  }
  if (err == 0) {
    LogWriteString("Done FillBufferFromContentsStream\r\n");
    LogWriteString("About to allocate expandable array\r\n");
    // Its failure shows when the first text item cannot be stored.
    MMCreateBlockArray(0, 500, sizeof(void*), 0, &context->markingObjects, SRC_LINE_FILE);
    LogWriteString("Done with allocate expandable array\r\n");
    int32_t rotation = 0;
    DSRect mediaBox{0, 0, 0, 0};
    source->GetPageGeometry(&rotation, &mediaBox);
    // Fonts are loaded before interpretation so that the character maps can turn codes into text
    // as items are made.
    CPLoadPageFonts(&context);
    err = CPInterpretContents(context, rotation, &mediaBox, nullptr);
    // The text items already hold mapped text.
    CPResetFonts(&context);
  }
  // The token stack is logged before the context, which holds it, is destroyed.
  if (err != 0) {
    CPLogTokenStack(context);
    CPDestroyParseContext(context);
    return err;
  }
  *contextOut = context;
  return 0;
}

// The page source is handed to CPParseSource, which owns it from then on. A failed parse therefore
// leaves nothing to free here and keeps the page's earlier parse.
ErrorNumber CPParsePage(DobDoc document, dsPage page) {
  if (document == nullptr || page == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  // Releasing the page destroys the context stored in it.
  DSSetParseContextDestroyer(&CPDestroyParseContext);
  CPContentSource* source = CPNewDocPageSource(document, page);
  if (source == nullptr) return REPORT_ERROR(kErrNoMemSmall), kErrNoMemSmall;
  CPParseContext context = nullptr;
  ErrorNumber err = CPParseSource(source, document, page, &context);
  if (err != 0) return err;
  // A page parsed again gives up its earlier text.
  CPParseContext earlier = nullptr;
  // The earlier context is destroyed only after the new parse succeeded. Comparing it with the new
  // context guards against destroying the context about to be stored.
  if (DSGetPageParse(page, &earlier) == 0 && earlier != nullptr && earlier != context) {
    CPDestroyParseContext(earlier);
  }
  return DSSetPageParse(page, context);
}
