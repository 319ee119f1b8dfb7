// Text items: made by Tj and TJ, stored in the context's heap and listed in its item array.
#include "pdflib/content/text_items.h"

#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/errors/report.h"

namespace {

// A TJ number below -300.0 (in thousandths of a text space unit) stands for a word gap.
constexpr Fixed kTJSpaceThreshold = -19660800;

// Most bytes of an item's mapped text: codes that mean several units (ligatures) lengthen it,
// to no more than a joined TJ array may hold.
constexpr uint32_t kMaxMappedBytes = static_cast<uint32_t>(kCPStringScratchSize);

void PutUnit(unsigned char* at, char16_t unit) {
  at[0] = static_cast<unsigned char>(unit & 0xFF);
  at[1] = static_cast<unsigned char>(unit >> 8);
}

uint16_t UnitAt(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Maps every whole unit of a string block through the current font. The block is the
// operator's own token, not yet part of any item, and is mapped in place while each code means
// one unit. When a code means several, the text goes into a new block from the context's heap,
// cut before the first code whose units no longer fit kMaxMappedBytes. Returns the mapped block,
// null when the new block cannot be had.
unsigned char* MapStringBlock(CPParseContext context, unsigned char* block) {
  const uint32_t length = CPStringLength(block);
  unsigned char* bytes = block + 4;
  char16_t units[kCUMaxDestinationUnits];
  uint32_t i = 0;
  for (; i + 1 < length; i += 2) {
    if (CPMapCodeUnits(context, UnitAt(bytes + i), units) != 1) break;
    PutUnit(bytes + i, units[0]);
  }
  if (i + 1 >= length) return block;

  // Codes from i on are not yet mapped; the ones before are.
  uint32_t mappedLength = i;
  for (uint32_t j = i; j + 1 < length; j += 2) {
    const uint32_t count =
        static_cast<uint32_t>(CPMapCodeUnits(context, UnitAt(bytes + j), units));
    if (mappedLength + 2 * count > kMaxMappedBytes) break;
    mappedLength += 2 * count;
  }
  void* grown = nullptr;
  if (CPAllocate(context, CPStringBlockSize(static_cast<int32_t>(mappedLength)), &grown) != 0 ||
      grown == nullptr) {
    return nullptr;
  }
  auto* out = static_cast<unsigned char*>(grown);
  std::memcpy(out, &mappedLength, sizeof mappedLength);
  std::memcpy(out + 4, bytes, i);
  uint32_t used = i;
  for (uint32_t j = i; j + 1 < length; j += 2) {
    const int32_t count = CPMapCodeUnits(context, UnitAt(bytes + j), units);
    if (used + 2 * static_cast<uint32_t>(count) > mappedLength) break;
    for (int32_t k = 0; k < count; ++k) PutUnit(out + 4 + used + 2 * k, units[k]);
    used += 2 * static_cast<uint32_t>(count);
  }
  return out;
}

// Makes one text item of an already mapped block with the current state and CTM. 1 on success.
int MakeTextItem(CPParseContext context, unsigned char* block) {
  CPMarkingObject* object = nullptr;
  if (CPNewMarkingObject(&object, CPMarkingKindText, context) != 0 || object == nullptr) return 0;
  CPSetMarkingObjectString(object, block);
  CPSetMarkingObjectState(object, &context->currentState);
  CPSetMarkingObjectCTM(object, &context->currentState.ctm);
  return CPAppendMarkingObject(object, context) == 0 ? 1 : 0;
}

// Writes the bytes of a hex string's block into out as one unit each, in the order they were
// written, for a font whose codes are single bytes. Returns the bytes written: whole units, at
// most room.
uint32_t ByteCodesOfHexString(const void* block, unsigned char* out, uint32_t room) {
  const uint32_t length = CPStringLength(block);
  const unsigned char* bytes = CPStringBytes(block);
  uint32_t used = 0;
  for (uint32_t i = 0; i < length && used + 2 <= room; ++i) {
    // The reader swapped every pair into a little-endian unit; an odd last byte stayed put.
    const uint32_t from = (length % 2 == 1 && i == length - 1) ? i : (i ^ 1u);
    out[used++] = bytes[from];
    out[used++] = 0;
  }
  return used;
}

// Maps a string token's block through the current font and makes its text item. A hex string
// shown with a simple font gets a block of its own with one unit per byte.
int ShowString(CPParseContext context, unsigned char* block, bool isHex) {
  if (isHex && CPCurrentFontHasByteCodes(context)) {
    // The readers keep strings within kCPMaxStringBytes, so twice the length fits.
    const uint32_t length = CPStringLength(block);
    void* units = nullptr;
    ErrorNumber err =
        CPAllocate(context, CPStringBlockSize(static_cast<int32_t>(2 * length)), &units);
    if (err != 0 || units == nullptr) return 0;
    auto* bytes = static_cast<unsigned char*>(units);
    const uint32_t used = ByteCodesOfHexString(block, bytes + 4, 2 * length);
    std::memcpy(bytes, &used, sizeof used);
    block = bytes;
  } else if (CPStringLength(block) % 2 != 0) {
    // An odd last byte forms no code: the item keeps whole units only, so that whoever joins
    // item texts (text in rectangles) never shifts what follows by one byte.
    const uint32_t whole = CPStringLength(block) - 1;
    std::memcpy(block, &whole, sizeof whole);
  }
  block = MapStringBlock(context, block);
  if (block == nullptr) return 0;
  return MakeTextItem(context, block);
}

void AppendToScratch(CPParseContext context, uint32_t* used, const unsigned char* bytes,
                     uint32_t count) {
  uint32_t room = static_cast<uint32_t>(kCPStringScratchSize) - *used;
  // A full scratch takes nothing more: the joined text is cut there.
  if (count > room) count = room;
  if (count == 0) return;
  std::memcpy(context->stringScratch + *used, bytes, count);
  *used += count;
}

}  // namespace

int32_t CPMarkingObjectSize(int32_t kind) {
  return kind == CPMarkingKindText ? static_cast<int32_t>(sizeof(CPMarkingObject)) : 0;
}

ErrorNumber CPNewMarkingObject(CPMarkingObject** objectOut, int32_t kind, CPParseContext context) {
  if (objectOut != nullptr) *objectOut = nullptr;
  if (context == nullptr || objectOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  int32_t size = CPMarkingObjectSize(kind);
  void* block = nullptr;
  ErrorNumber err = CPAllocate(context, size, &block);
  if (err != 0) return err;
  if (block == nullptr) return 0;
  std::memset(block, 0, static_cast<size_t>(size));
  auto* object = static_cast<CPMarkingObject*>(block);
  object->kind = kind;
  *objectOut = object;
  return 0;
}

ErrorNumber CPAppendMarkingObject(CPMarkingObject* object, CPParseContext context) {
  if (object == nullptr || context == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  void* element = nullptr;
  ErrorNumber err = MMBlockArrayAppend(context->markingObjects, &element);
  if (err != 0) return err;
  if (element == nullptr) return kErrNoMemArray;
  *static_cast<CPMarkingObject**>(element) = object;
  return 0;
}

ErrorNumber CPSetMarkingObjectString(CPMarkingObject* object, unsigned char* stringBlock) {
  if (object != nullptr) object->text = stringBlock;
  return 0;
}

ErrorNumber CPSetMarkingObjectState(CPMarkingObject* object, const CPGraphicsState* state) {
  if (object == nullptr || state == nullptr) return 0;
  CPMarkingState& copy = object->state;
  std::memcpy(copy.reserved1, state->reserved1, sizeof copy.reserved1);
  copy.leading = state->leading;
  copy.reserved2 = state->reserved2;
  copy.textMatrix = state->textMatrix;
  std::memcpy(copy.reserved3, state->reserved3, sizeof copy.reserved3);
  copy.textLineMatrix = state->textLineMatrix;
  copy.reservedMatrix = state->reservedMatrix;
  copy.clearedWords[0] = state->clearedWords[0];
  copy.clearedWords[1] = state->clearedWords[1];
  return 0;
}

ErrorNumber CPSetMarkingObjectCTM(CPMarkingObject* object, const FixedMatrix* matrix) {
  if (object != nullptr && matrix != nullptr) object->ctm = *matrix;
  return 0;
}

ErrorNumber CPSetMarkingObjectTextMatrix(CPMarkingObject* object, const FixedMatrix* matrix) {
  if (object != nullptr && matrix != nullptr) object->state.textLineMatrix = *matrix;
  return 0;
}

ErrorNumber CPGetMarkingObjectTextMatrix(const CPMarkingObject* object, FixedMatrix* matrixOut) {
  if (object != nullptr && matrixOut != nullptr) *matrixOut = object->state.textLineMatrix;
  return 0;
}

ErrorNumber CPGetMarkingObjectCTM(const CPMarkingObject* object, FixedMatrix* matrixOut) {
  if (object != nullptr && matrixOut != nullptr) *matrixOut = object->ctm;
  return 0;
}

int CPShowText(CPParseContext context) {
  if (context == nullptr) return 0;
  const int isHex = CPTokenIsHexString(CPGetTokenCount(context) - 1, context);
  void* block = nullptr;
  if (CPPopString(&block, context) != 0 || block == nullptr) return 0;
  return ShowString(context, static_cast<unsigned char*>(block), isHex != 0);
}

int CPShowTextArray(CPParseContext context) {
  if (context == nullptr) return 0;
  uintptr_t value = 0;
  int32_t kind = kCPTokenEmpty;
  const int topIsHex = CPTokenIsHexString(CPGetTokenCount(context) - 1, context);
  if (!CPPopToken(&value, &kind, context)) return 0;
  if (kind == kCPTokenString) {
    // A lone string followed by TJ is shown as by Tj.
    if (value == 0) return 0;
    return ShowString(context, reinterpret_cast<unsigned char*>(value), topIsHex != 0);
  }

  int32_t count = CPGetTokenCount(context);
  int32_t start = -1;
  for (int32_t i = count - 1; i >= 0; --i) {
    int32_t entryKind = kCPTokenEmpty;
    CPGetTokenKind(i, &entryKind, context);
    if (entryKind == kCPTokenArrayStart) {
      start = i;
      break;
    }
  }
  if (start < 0) return 0;

  const bool byteCodes = CPCurrentFontHasByteCodes(context) != 0;
  uint32_t used = 0;
  for (int32_t i = start + 1; i < count; ++i) {
    int32_t entryKind = kCPTokenEmpty;
    uintptr_t entryValue = 0;
    CPGetTokenKind(i, &entryKind, context);
    CPGetTokenValue(i, &entryValue, context);
    if (entryValue == 0) continue;
    if (entryKind == kCPTokenString) {
      const void* string = reinterpret_cast<const void*>(entryValue);
      if (byteCodes && CPTokenIsHexString(i, context)) {
        used += ByteCodesOfHexString(string, context->stringScratch + used,
                                     static_cast<uint32_t>(kCPStringScratchSize) - used);
      } else {
        // Whole units only: an odd last byte forms no code and must not shift the strings
        // after it by one byte.
        AppendToScratch(context, &used, CPStringBytes(string), CPStringLength(string) & ~1u);
      }
    } else if (entryKind == kCPTokenNumber) {
      Fixed number = *reinterpret_cast<const Fixed*>(entryValue);
      if (number < kTJSpaceThreshold) {
        static const unsigned char kSpace[2] = {0x20, 0x00};
        AppendToScratch(context, &used, kSpace, 2);
      }
    }
  }
  CPSetTokenCount(context, start);

  void* joined = nullptr;
  ErrorNumber err = CPAllocate(context, CPStringBlockSize(static_cast<int32_t>(used)), &joined);
  if (err != 0 || joined == nullptr) return 0;
  auto* bytes = static_cast<unsigned char*>(joined);
  std::memcpy(bytes, &used, sizeof used);
  if (used > 0) std::memcpy(bytes + 4, context->stringScratch, used);
  bytes = MapStringBlock(context, bytes);
  if (bytes == nullptr) return 0;
  return MakeTextItem(context, bytes);
}

ErrorNumber CPGetMarkingObjectCount(CPParseContext context, int32_t* countOut) {
  if (countOut != nullptr) *countOut = 0;
  if (context == nullptr || countOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  if (context->markingObjects == nullptr) return 0;
  return MMBlockArrayCount(context->markingObjects, countOut);
}

ErrorNumber CPGetMarkingObject(CPParseContext context, int32_t index, CPMarkingObject** objectOut) {
  if (objectOut != nullptr) *objectOut = nullptr;
  if (context == nullptr || objectOut == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  int32_t count = 0;
  ErrorNumber err = CPGetMarkingObjectCount(context, &count);
  if (err != 0) return err;
  // Reading never grows the array.
  if (index < 0 || index >= count) {
    REPORT_WARNING(kErrBadParameter);
    return kErrBadParameter;
  }
  void* element = nullptr;
  err = MMBlockArrayElement(context->markingObjects, index, &element, SRC_LINE_FILE);
  if (err != 0) return err;
  if (element != nullptr) *objectOut = *static_cast<CPMarkingObject**>(element);
  return 0;
}

ErrorNumber CPGetMarkingObjectAt(CPParseContext context, int32_t index,
                                 CPMarkingObject** objectOut) {
  return CPGetMarkingObject(context, index, objectOut);
}

ErrorNumber CPGetPageMarkingObjectCount(dsPage page, int32_t* countOut) {
  if (countOut != nullptr) *countOut = 0;
  CPParseContext context = nullptr;
  ErrorNumber err = DSGetPageParse(page, &context);
  if (err != 0) return err;
  if (context == nullptr) return kErrParseContents;
  return CPGetMarkingObjectCount(context, countOut);
}

ErrorNumber CPGetPageMarkingObject(dsPage page, int32_t index, CPMarkingObject** objectOut) {
  if (objectOut != nullptr) *objectOut = nullptr;
  CPParseContext context = nullptr;
  ErrorNumber err = DSGetPageParse(page, &context);
  if (err != 0) return err;
  if (context == nullptr) return kErrParseContents;
  return CPGetMarkingObject(context, index, objectOut);
}

uint32_t CPMarkingObjectTextBytes(const CPMarkingObject* object) {
  if (object == nullptr || object->text == nullptr) return 0;
  return CPStringLength(object->text);
}

uint32_t CPMarkingObjectTextUnits(const CPMarkingObject* object) {
  return CPMarkingObjectTextBytes(object) / 2;
}

char16_t CPMarkingObjectTextUnit(const CPMarkingObject* object, uint32_t index) {
  if (index >= CPMarkingObjectTextUnits(object)) return 0;
  const unsigned char* bytes = CPStringBytes(object->text);
  return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

uint32_t CPCopyMarkingObjectText(const CPMarkingObject* object, char16_t* unitsOut,
                                 uint32_t capacity) {
  if (unitsOut == nullptr) return 0;
  uint32_t units = CPMarkingObjectTextUnits(object);
  if (units > capacity) units = capacity;
  for (uint32_t i = 0; i < units; ++i) unitsOut[i] = CPMarkingObjectTextUnit(object, i);
  return units;
}

void CPGetMarkingObjectPosition(const CPMarkingObject* object, Fixed* xOut, Fixed* yOut) {
  Fixed x = 0;
  Fixed y = 0;
  if (object != nullptr) {
    FixedMatrix position;
    ConcatFixedMatrix(&object->state.textLineMatrix, &object->ctm, &position);
    x = position.e;
    y = position.f;
  }
  if (xOut != nullptr) *xOut = x;
  if (yOut != nullptr) *yOut = y;
}
