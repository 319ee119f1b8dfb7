// Strings and streams: blocks in a heap behind the object.
#include <cstring>

#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob_blocks.h"
#include "pdflib/stream/sb.h"

// Copies length bytes into a block from heap and writes a zero byte just after them, at index
// length, so the block holds length + 1 bytes. The document argument is not used.
ErrorNumber DobInitString(DobObject* object, const void* bytes, int32_t length, MMHeap heap,
                          DobDoc /*document*/, uint32_t hexFlag) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // Nulled before the remaining checks, so every later failure leaves the object null rather than
  // half built.
  DobSetNull(object);
  if (length < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  // Null bytes are accepted only with length 0, which gives an empty string holding just the
  // terminator.
  if (bytes == nullptr && length > 0) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  void* memory = nullptr;
  ErrorNumber err = DobAllocate(heap, DobStringBlockSize(length), &memory);
  if (err != 0) return err;
  auto* block = static_cast<DobStringBlock*>(memory);
  block->heap = heap;
  block->length = length;
  block->hexFlag = hexFlag;
  if (length > 0) std::memcpy(DobStringBytes(block), bytes, static_cast<size_t>(length));
  // Written even for an empty string, so the bytes can always be read as zero-terminated text.
  DobStringBytes(block)[length] = 0;
  object->type = DobString;
  // The object carries the block's address as its value, and the type and value are set together.
  object->value = reinterpret_cast<uintptr_t>(block);
  return 0;
}

namespace {

// Checks the raw type without resolving references, so a reference is refused here. DobGetString
// resolves before calling this; DobGetStringHexFlag does not.
ErrorNumber StringBlock(const DobObject* object, DobStringBlock** blockOut) {
  if (DobGetRawType(object) != DobString) {
    return REPORT_WARNING(kErrStringExpected), kErrStringExpected;
  }
  *blockOut = DobBlockOf<DobStringBlock>(object);
  // A string-typed object whose block address is null is reported as corrupt.
  if (*blockOut == nullptr) return REPORT_WARNING(kErrStringCorrupt), kErrStringCorrupt;
  return 0;
}

// Like StringBlock, but for streams; a null record gives the second stream error number.
ErrorNumber StreamRecord(const DobObject* object, DobStreamRecord** recordOut) {
  if (DobGetRawType(object) != DobStream) {
    return REPORT_WARNING(kErrStreamExpected), kErrStreamExpected;
  }
  *recordOut = DobBlockOf<DobStreamRecord>(object);
  if (*recordOut == nullptr) return REPORT_WARNING(kErrStreamExpected2), kErrStreamExpected2;
  return 0;
}

// Shared by both kinds of stream. A file-backed one has a source and offset with null data and
// length 0; a memory one has a null source and offset 0.
ErrorNumber InitStreamRecord(DobObject* object, const DobObject* dictionary, SBStream source,
                             int64_t dataOffset, const void* data, int32_t length, MMHeap heap,
                             DobDoc document) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobSetNull(object);
  // Only the length is checked; data may be null with any non-negative length.
  if (length < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  void* memory = nullptr;
  ErrorNumber err = DobAllocate(heap, static_cast<int32_t>(sizeof(DobStreamRecord)), &memory);
  if (err != 0) return err;
  auto* record = static_cast<DobStreamRecord*>(memory);
  record->sourceStream = source;
  record->dataOffset = dataOffset;
  // The dictionary object itself is copied into the record, and a missing one becomes null.
  record->dictionary = dictionary == nullptr ? DobNullValue() : *dictionary;
  record->heap = heap;
  record->document = document;
  // Kept by address, not copied, so the caller's data must stay alive as long as the stream
  // object.
  record->memoryData = data;
  record->memoryLength = length;
  object->type = DobStream;
  object->value = reinterpret_cast<uintptr_t>(record);
  return 0;
}

}  // namespace

// Follows references through the document first. The bytes returned point into the string's block
// without a copy, and either output may be null.
ErrorNumber DobGetString(const DobObject* object, const unsigned char** bytesOut,
                         int32_t* lengthOut, MMHeap heap, DobDoc document) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  if (err != 0) return err;
  DobStringBlock* block = nullptr;
  err = StringBlock(resolved, &block);
  if (err != 0) return err;
  if (bytesOut != nullptr) *bytesOut = DobStringBytes(block);
  if (lengthOut != nullptr) *lengthOut = block->length;
  return 0;
}

// A reference is not resolved and gets kErrStringExpected.
ErrorNumber DobGetStringHexFlag(const DobObject* object, uint32_t* hexFlagOut) {
  if (hexFlagOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobStringBlock* block = nullptr;
  ErrorNumber err = StringBlock(object, &block);
  if (err != 0) return err;
  *hexFlagOut = block->hexFlag;
  return 0;
}

ErrorNumber DobInitStream(DobObject* object, const DobObject* dictionary, SBStream sourceStream,
                          int64_t dataOffset, MMHeap heap, DobDoc document) {
  return InitStreamRecord(object, dictionary, sourceStream, dataOffset, nullptr, 0, heap,
                          document);
}

ErrorNumber DobInitMemoryStream(DobObject* object, const DobObject* dictionary, const void* data,
                                int32_t length, MMHeap heap, DobDoc document) {
  return InitStreamRecord(object, dictionary, nullptr, 0, data, length, heap, document);
}

// Builds a two-slot dictionary holding /Length equal to length, then makes a memory stream from
// it. Any failure before the last step leaves the object null.
ErrorNumber DobInitStreamWithLength(DobObject* object, const void* data, int32_t length,
                                    MMHeap heap, DobDoc document) {
  if (object == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobSetNull(object);
  SBAtom lengthAtom = 0;
  ErrorNumber err = SBAtomFromName(DobDocGetStream(document), &lengthAtom, "Length", SRC_LINE_FILE);
  if (err != 0) return err;
  DobObject dictionary = DobNullValue();
  err = DobInitDict(&dictionary, 2, heap, document);
  if (err != 0) return err;
  err = DobDictPutDirect(&dictionary, lengthAtom, DobInt, static_cast<uint32_t>(length), heap);
  if (err != 0) return err;
  // The local dictionary object is copied into the stream record.
  return DobInitMemoryStream(object, &dictionary, data, length, heap, document);
}

// No resolution is done. dictionaryOut points into the record, so edits made through it change the
// stream's own dictionary.
ErrorNumber DobGetStreamDirect(const DobObject* object, DobObject** dictionaryOut,
                               SBStream* sourceStreamOut, int64_t* dataOffsetOut) {
  DobStreamRecord* record = nullptr;
  ErrorNumber err = StreamRecord(object, &record);
  if (err != 0) return err;
  if (dictionaryOut != nullptr) *dictionaryOut = &record->dictionary;
  if (sourceStreamOut != nullptr) *sourceStreamOut = record->sourceStream;
  if (dataOffsetOut != nullptr) *dataOffsetOut = record->dataOffset;
  return 0;
}

// Resolves references, then reads the stream's fields as DobGetStreamDirect does.
ErrorNumber DobGetStream(const DobObject* object, DobObject** dictionaryOut,
                         SBStream* sourceStreamOut, int64_t* dataOffsetOut, MMHeap heap,
                         DobDoc document) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, heap, document);
  if (err != 0) return err;
  return DobGetStreamDirect(resolved, dictionaryOut, sourceStreamOut, dataOffsetOut);
}

// For streams made by DobInitStream this gives null.
ErrorNumber DobGetStreamData(const DobObject* object, const void** dataOut) {
  if (dataOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobStreamRecord* record = nullptr;
  ErrorNumber err = StreamRecord(object, &record);
  if (err != 0) return err;
  *dataOut = record->memoryData;
  return 0;
}

// For streams made by DobInitStream this gives 0.
ErrorNumber DobGetStreamMemoryLength(const DobObject* object, int32_t* lengthOut) {
  if (lengthOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobStreamRecord* record = nullptr;
  ErrorNumber err = StreamRecord(object, &record);
  if (err != 0) return err;
  *lengthOut = record->memoryLength;
  return 0;
}
