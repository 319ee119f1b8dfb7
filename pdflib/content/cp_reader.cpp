// The character reader of the content interpreter: the contents (one stream, or the streams of
// an array joined without separator) come through two buffers, so that the reader can always
// step back by one character, also across a refill.
#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/trace_log.h"

ErrorNumber CPOpenContents(CPParseContext context) {
  if (context == nullptr || context->source == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (context->bufferA == nullptr) {
    context->bufferA =
        static_cast<unsigned char*>(MMTrackedMalloc(kCPContentBufferSize, SRC_LINE_FILE));
  }
  if (context->bufferB == nullptr) {
    context->bufferB =
        static_cast<unsigned char*>(MMTrackedMalloc(kCPContentBufferSize, SRC_LINE_FILE));
  }
  if (context->bufferA == nullptr || context->bufferB == nullptr) return kErrNoMem;

  CPContentsShape shape = kCPContentsNone;
  int32_t length = 0;
  ErrorNumber err = context->source->GetContentsShape(&shape, &length);
  if (err != 0) return err;
  context->isArray = 0;
  context->noContents = 0;
  context->arrayIndex = 0;
  context->arrayLength = 0;
  if (shape == kCPContentsArray) {
    if (length < 1) return REPORT_ERROR(kErrContentsEmpty), kErrContentsEmpty;
    context->isArray = 1;
    context->arrayLength = length;
    if (length > 1 && context->streamStarts == nullptr) {
      context->streamStarts = static_cast<unsigned char*>(
          MMTrackedMalloc(2 * kCPStreamStartsSize, SRC_LINE_FILE));
      if (context->streamStarts == nullptr) return kErrNoMem;
    }
  } else if (shape != kCPContentsStream) {
    context->noContents = 1;  // such contents draw no text
  }
  if (!context->noContents) {
    err = context->source->OpenContentStream(0);
    if (err != 0) return err;
    context->contentsOpen = 1;
  }

  context->bFollowsA = 1;
  context->countA = context->countB = 0;
  context->position = 0;
  context->atEnd = 0;
  context->otherHoldsNext = 0;
  err = FillBufferFromContentsStream(context, context->bufferA, &context->countA);
  if (err != 0) return err;
  context->readingA = 1;
  return 0;
}

namespace {

// The stream-start bits of buffer (A or B); null when the contents are one stream.
unsigned char* StreamStartsOf(CPParseContext context, const unsigned char* buffer) {
  if (context->streamStarts == nullptr) return nullptr;
  return context->streamStarts + (buffer == context->bufferB ? kCPStreamStartsSize : 0);
}

// A stream of an array that fails after earlier streams filled part of the buffer: those bytes
// are handed out, and the failure ends the contents at the next fill.
ErrorNumber KeepWhatWasRead(CPParseContext context, ErrorNumber err, int32_t total,
                            int32_t* countOut) {
  if (total <= 0) return err;
  context->contentsFailed = err;
  *countOut = total;
  return 0;
}

}  // namespace

ErrorNumber FillBufferFromContentsStream(CPParseContext context, unsigned char* buffer,
                                         int32_t* countOut) {
  LogWriteString("just entered FillBufferFromContentsStream\r\n");
  if (countOut != nullptr) *countOut = 0;
  if (context == nullptr || buffer == nullptr || countOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (context->contentsFailed != 0) return context->contentsFailed;
  if (!context->contentsOpen || context->source == nullptr) return 0;
  CPContentSource* source = context->source;
  unsigned char* starts = StreamStartsOf(context, buffer);
  if (starts != nullptr) std::memset(starts, 0, kCPStreamStartsSize);
  int32_t total = 0;
  int32_t request = kCPContentBufferSize;
  for (;;) {
    int32_t count = request;
    ErrorNumber err = source->ReadContentStream(buffer + total, &count);
    if (err != 0) return KeepWhatWasRead(context, err, total, countOut);
    if (count < 0 || count > request) count = 0;  // a source never hands out more than asked
    total += count;
    if (!context->isArray) {
      *countOut = total;
      return 0;
    }
    if (total >= kCPContentBufferSize) {
      *countOut = total;
      return 0;
    }
    if (count > 0) {
      // A short read need not be the stream's end: only a read of nothing is.
      request = kCPContentBufferSize - total;
      continue;
    }
    if (context->arrayIndex >= context->arrayLength - 1) {
      *countOut = total;
      return 0;
    }
    // The stream ended inside the buffer: the next stream of the array follows directly.
    ++context->arrayIndex;
    context->contentsOpen = 0;
    source->CloseContentStream();
    err = source->OpenContentStream(context->arrayIndex);
    if (err != 0) return KeepWhatWasRead(context, err, total, countOut);
    context->contentsOpen = 1;
    if (starts != nullptr) starts[total / 8] |= static_cast<unsigned char>(1u << (total % 8));
    request = kCPContentBufferSize - total;
  }
}

int CPGetCharRefill(CPParseContext context, int* charOut) {
  if (charOut != nullptr) *charOut = 0;
  if (context == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return 0;
  }
  for (;;) {
    if (context->atEnd) return 0;
    const unsigned char* buffer = context->readingA ? context->bufferA : context->bufferB;
    const int32_t count = context->readingA ? context->countA : context->countB;
    if (buffer != nullptr && context->position >= 0 && context->position < count) {
      const int ch = buffer[context->position++];
      if (charOut != nullptr) *charOut = ch;
      return 1;
    }
    if (context->otherHoldsNext) {
      // Stepped back across the boundary before: the other buffer still holds what follows.
      context->otherHoldsNext = 0;
      context->readingA = context->readingA ? 0 : 1;
      context->position = 0;
      continue;
    }
    const bool fillB = context->readingA != 0;
    unsigned char* other = fillB ? context->bufferB : context->bufferA;
    int32_t* otherCount = fillB ? &context->countB : &context->countA;
    if (other == nullptr ||
        FillBufferFromContentsStream(context, other, otherCount) != 0 || *otherCount <= 0) {
      // A failed refill ends the contents here; the filter has reported its own error.
      *otherCount = 0;
      context->atEnd = 1;
      return 0;
    }
    context->bFollowsA = fillB ? 1 : 0;
    context->readingA = fillB ? 0 : 1;
    context->position = 0;
  }
}


void CPUngetChar(CPParseContext context) {
  if (context == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return;
  }
  if (context->position > 0) {
    --context->position;
    return;
  }
  // At the start of a buffer: step into the other one only when it holds the bytes just
  // before, and never into an empty one.
  const bool otherPrecedes = context->readingA ? context->bFollowsA == 0 : context->bFollowsA == 1;
  const int32_t otherCount = context->readingA ? context->countB : context->countA;
  if (!otherPrecedes || otherCount <= 0 || context->otherHoldsNext) {
    REPORT_ERROR(kErrCPBuffering);
    return;
  }
  context->readingA = context->readingA ? 0 : 1;
  context->position = otherCount - 1;
  context->otherHoldsNext = 1;
}

int CPTakenBeginsStream(CPParseContext context) {
  if (context == nullptr || context->streamStarts == nullptr) return 0;
  const unsigned char* buffer = context->readingA ? context->bufferA : context->bufferB;
  const int32_t at = context->position - 1;
  if (at < 0 || at >= kCPContentBufferSize) return 0;
  const unsigned char* starts = StreamStartsOf(context, buffer);
  return (starts[at / 8] >> (at % 8)) & 1;
}

int32_t CPGetReaderOffset(CPParseContext context) {
  return context == nullptr ? 0 : context->offsetBase + context->position;
}
