// The parse context: all state of one interpretation of a page's (or a form's) contents, the
// entry that parses a page, and the character reader that feeds the interpreter through two
// content buffers.
#pragma once

#include "pdflib/content/cp_interpret.h"
#include "pdflib/content/cp_source.h"
#include "pdflib/content/cp_tokens.h"
#include "pdflib/content/page_fonts.h"
#include "pdflib/content/text_state.h"
#include "pdflib/content/unicode_map.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"

// Size of each content buffer and of the arena blocks of a context's heap.
constexpr int32_t kCPContentBufferSize = 16000;
constexpr uint32_t kCPHeapBlockSize = 64000;

struct CPParseContextRec {
  int32_t offsetBase;  // always 0; added to the reader position in error messages
  DobDoc document;
  dsPage page;      // none in a form's context
  MMHeap heap;      // every number, name, string and text item of this interpretation
  unsigned char* bufferA;
  unsigned char* bufferB;
  int32_t countA;
  int32_t countB;
  int32_t bFollowsA;  // 1 when buffer B holds the bytes after those of buffer A
  int32_t readingA;   // 1 while characters are taken from buffer A
  int32_t position;   // next character in the current buffer
  int32_t atEnd;      // contents exhausted or a refill failed

  CPContentSource* source;  // what the contents, fonts and forms are read from (owned)
  int32_t contentsOpen;     // a content stream of the source is open
  int32_t arrayLength;
  int32_t noContents;
  int32_t isArray;
  int32_t arrayIndex;
  ErrorNumber contentsFailed;  // a stream failed after part of a buffer was filled

  MMBlockArray markingObjects;  // pointers to the text items, in drawing order
  CPGraphicsState currentState;
  CPGraphicsState stateStack[kCPStateStackSize];
  int32_t stackDepth;

  int32_t tokenCount;
  int32_t tokenKinds[kCPTokenStackSize];
  uintptr_t tokenValues[kCPTokenStackSize];
  // 1 for a string entry read from a hexadecimal string: its block holds byte pairs read as
  // big-endian codes, which only a composite font's text means. Set by the hex reader.
  uint8_t tokenHex[kCPTokenStackSize];
  Fixed lastNumber;  // a number text that cannot be read takes the value read before it
  // kCPStringScratchSize bytes, not zeroed: only the bytes a string puts there are read.
  unsigned char* stringScratch;

  const DobObject* formStream;  // form contexts only
  CUnicodeMap characterMaps[kCPMaxFonts];
  char fontNames[kCPMaxFonts][kCPFontNameSize];
  // 1 for a slot whose font is composite (Type0): its codes are two bytes each.
  int32_t fontComposite[kCPMaxFonts];
  int32_t currentFont;
  int32_t savedFont[kCPStateStackSize];

  // Form XObjects are followed one level deep. The mark belongs to the page's interpretation:
  // a form's context points at its page context's mark.
  int32_t formNestingMark;
  int32_t* formNesting;
  // A form's context borrows the heap and the item array of its page's context, and counts
  // what it cuts from that heap against the page's budget: heapBytes points at the page
  // context's heapBytesOwn.
  int32_t borrowsHeapAndItems;
  int64_t heapBytesOwn;
  int64_t* heapBytes;

  // Small allocations are cut from a chunk of the heap (see CPAllocate). The chunk comes
  // uncleared and is zeroed as it is cut, up to chunkZeroed: a page that uses a little of its
  // last chunk neither clears nor touches the rest.
  unsigned char* chunk;
  int32_t chunkUsed;
  int32_t chunkSize;
  int32_t chunkZeroed;
  // A step back across the buffer boundary left the following bytes in the other buffer.
  int32_t otherHoldsNext;
  // Contents of several streams: one bit per byte of each buffer (A's kCPStreamStartsSize
  // bytes, then B's), set where a stream after the first begins, so that a comment ends with
  // its stream. Null for contents of one stream.
  unsigned char* streamStarts;
};

constexpr int32_t kCPStreamStartsSize = kCPContentBufferSize / 8;

// Most bytes one page's interpretation (its forms included) may take from its heap: a hostile
// content stream ends with 502 instead of taking all memory.
constexpr int64_t kCPMaxHeapBytes = int64_t{256} << 20;

// Every allocation of an interpretation (numbers, names, strings, text items) goes through
// here: 8-byte aligned, from the context's heap, in constant time, within kCPMaxHeapBytes.
ErrorNumber CPAllocate(CPParseContext context, int32_t size, void** pointerOut);

CPParseContext CPNewParseContext();
void CPFreeParseContext(CPParseContext context);
// Frees everything the context owns (a borrowing form context leaves heap and items alone).
ErrorNumber CPDestroyParseContext(CPParseContext context);

// Interprets a page of a document and stores the context in the page.
ErrorNumber CPParsePage(DobDoc document, dsPage page);
// The same through any source (which the context then owns, also on failure); on success the
// context is handed back instead of being stored in a page.
ErrorNumber CPParseSource(CPContentSource* source, DobDoc document, dsPage page,
                          CPParseContext* contextOut);

// Opens the source's contents into a new context's reader: the two buffers, the first stream
// and the first buffer's fill. Used for pages and forms alike.
ErrorNumber CPOpenContents(CPParseContext context);
ErrorNumber FillBufferFromContentsStream(CPParseContext context, unsigned char* buffer,
                                         int32_t* countOut);

// Character reader: 1 when a character was taken, 0 at the end (and for a null context).
// charOut may be null (the character is skipped).
// The fast path is inline: one character of the current buffer. Everything else (the end, a
// step back across buffers, a refill) is CPGetCharRefill.
int CPGetCharRefill(CPParseContext context, int* charOut);
inline int CPGetChar(CPParseContext context, int* charOut) {
  if (context != nullptr && !context->atEnd) {
    const unsigned char* buffer = context->readingA ? context->bufferA : context->bufferB;
    const int32_t count = context->readingA ? context->countA : context->countB;
    if (buffer != nullptr && context->position >= 0 && context->position < count) {
      const int ch = buffer[context->position++];
      if (charOut != nullptr) *charOut = ch;
      return 1;
    }
  }
  return CPGetCharRefill(context, charOut);
}
// The same with the line ends, blanks and tabs read as 0.
inline int CPGetCharNoEOL(CPParseContext context, int* charOut) {
  int ch = 0;
  const int taken = CPGetChar(context, &ch);
  if (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') ch = 0;
  if (charOut != nullptr) *charOut = ch;
  return taken;
}
void CPUngetChar(CPParseContext context);
// 1 when the character taken last begins a stream of a contents array other than the first.
int CPTakenBeginsStream(CPParseContext context);
// Position of the reader in its current buffer (for error messages).
int32_t CPGetReaderOffset(CPParseContext context);

// Writes the token stack to the trace log (the failure path of a parse).
void CPLogTokenStack(CPParseContext context);
