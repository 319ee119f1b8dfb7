// The older rectangle-text collector: append, replace and compare rectangles over narrow byte
// buffers. Every write stays inside the buffer it is given.
#include <cstring>

#include "pdflib/content/cp_tokens.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text.h"
#include "pdflib/coord/rect_text_internal.h"
#include "pdflib/util/trace_log.h"
#include "pdflib/util/util.h"

namespace {

// A null buffer, or one without a positive size, is skipped by every write.
struct Buffer {
  char* bytes;
  int32_t size;
  bool usable() const { return bytes != nullptr && size > 0; }
};

// Writes the item's bytes at offset, cut to size - 1, with a zero after them; returns the number
// of bytes written.
int32_t WriteAt(Buffer buffer, int32_t offset, const CPMarkingObject* item) {
  // At offset size - 1 only the zero is written. For example, with size 10, offset 4 and an 8-byte
  // item, room is 5: bytes 4 to 8 are filled, byte 9 is zero, and 5 is returned.
  if (!buffer.usable() || offset > buffer.size - 1) return 0;
  const uint32_t length = CPMarkingObjectTextBytes(item);
  const uint32_t room = static_cast<uint32_t>(buffer.size - 1 - offset);
  const uint32_t take = length < room ? length : room;
  if (take > 0) std::memcpy(buffer.bytes + offset, CPStringBytes(item->text), take);
  buffer.bytes[offset + static_cast<int32_t>(take)] = '\0';
  return static_cast<int32_t>(take);
}

// Byte comparison up to the first zero byte of either text.
bool EqualsExpected(const CPMarkingObject* item, const char* expected) {
  if (expected == nullptr) return false;
  const uint32_t length = CPMarkingObjectTextBytes(item);
  const unsigned char* text = length > 0 ? CPStringBytes(item->text) : nullptr;
  // Past the item's length or the slot's kCPExpectedTextSlot bytes, each side reads as zero. So
  // item "abc" equals a slot holding "abc" then a zero, and an empty item equals a slot that
  // starts with a zero.
  for (uint32_t k = 0;; ++k) {
    const unsigned char a = k < length ? text[k] : 0;
    const unsigned char b = k < static_cast<uint32_t>(kCPExpectedTextSlot)
                                ? static_cast<unsigned char>(expected[k])
                                : 0;
    if (a != b) return false;
    if (a == 0) return true;
  }
}

// Edges count as inside. rect holds left, top, right, bottom.
bool InRect(const Fixed* rect, const CPRectItem& entry) {
  return rect[0] <= entry.x && entry.x <= rect[2] && rect[3] <= entry.y && entry.y <= rect[1];
}

}  // namespace

ErrorNumber CPGetTextInRects(CPParseContext context, int32_t itemCount, char* appendBuffer,
                             int32_t appendSize, char* compareBuffer, int32_t compareSize,
                             char* replaceBuffer, int32_t replaceSize, const Fixed* rects,
                             const int32_t* kinds, const char* expectedTexts, int32_t rectCount,
                             int32_t* matchOut) {
  const Buffer append{appendBuffer, appendSize};
  const Buffer compare{compareBuffer, compareSize};
  const Buffer replace{replaceBuffer, replaceSize};
  // The buffers are emptied first, so a page with nothing in a rectangle leaves an empty string.
  for (const Buffer& buffer : {append, compare, replace}) {
    if (buffer.usable()) buffer.bytes[0] = '\0';
  }
  LogPrintf("%ld tokens:\r\n", static_cast<long>(itemCount));
  ErrorNumber result = 0;
  int32_t length = 0;  // common to the append and the compare buffer
  bool compareSawText = false;
  bool matched = false;
  for (int32_t i = 0; i < itemCount; ++i) {
    CPMarkingObject* item = nullptr;
    result = CPGetMarkingObject(context, i, &item);
    // A failed fetch ends the loop. The buffers keep what was written, and the error is returned.
    if (result != 0) break;
    if (item == nullptr || item->kind != CPMarkingKindText) {
      LogWriteString("unknown marking object type\r\n");
      continue;
    }
    CPRectItem entry{item, 0, 0};
    CPGetMarkingObjectPosition(item, &entry.x, &entry.y);
    // An item inside several rectangles is handled once for each of them.
    for (int32_t r = 0; rects != nullptr && kinds != nullptr && r < rectCount; ++r) {
      if (!InRect(rects + 4 * r, entry)) continue;
      switch (kinds[r]) {
        case kCPRectAppend:
          // Append and compare writes advance the same offset. After 5 appended bytes, the next
          // compare item starts at byte 5 of the compare buffer.
          length += WriteAt(append, length, item);
          break;
        case kCPRectReplace:
          // Each replace item writes at offset 0, so the last one drawn in a replace rectangle is
          // what remains.
          WriteAt(replace, 0, item);
          break;
        case kCPRectCompare:
          compareSawText = true;
          length += WriteAt(compare, length, item);
          if (expectedTexts != nullptr &&
              EqualsExpected(item, expectedTexts + static_cast<size_t>(r) * kCPExpectedTextSlot)) {
            matched = true;
          }
          break;
        default:
          break;
      }
    }
  }
  // When no replace item was found, the replace buffer takes the append text, limited to
  // replace.size - 1 bytes.
  if (replace.usable() && replace.bytes[0] == '\0') {
    if (append.usable()) CopyStringN(replace.bytes, append.bytes, replace.size - 1);
  }
  // The result is 0 only when some compare rectangle held text and no item equaled its expected
  // slot. With no compare text at all, it is 1.
  if (matchOut != nullptr) *matchOut = compareSawText && !matched ? 0 : 1;
  return result;
}
