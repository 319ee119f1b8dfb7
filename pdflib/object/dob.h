// The object model: constructors, accessors, dictionaries, arrays, resolution of references
// and new indirect objects. Blocks live in arena heaps and die with them.
#pragma once

#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Constructors of direct values (the object is cleared to null first).
void DobSetNull(DobObject* object);
DobObject DobNullValue();
ErrorNumber DobInitInt(DobObject* object, int32_t value);
ErrorNumber DobInitFixed(DobObject* object, Fixed value);
ErrorNumber DobInitBoolean(DobObject* object, int32_t value);
ErrorNumber DobInitName(DobObject* object, SBAtom atom);
ErrorNumber DobInitRef(DobObject* object, uint32_t objectNumber);
ErrorNumber DobInitString(DobObject* object, const void* bytes, int32_t length, MMHeap heap,
                          DobDoc document, uint32_t hexFlag);
ErrorNumber DobInitDict(DobObject* object, int32_t capacity, MMHeap heap, DobDoc document);
ErrorNumber DobInitArray(DobObject* object, int32_t length, int32_t growth, MMHeap heap);
ErrorNumber DobInitStream(DobObject* object, const DobObject* dictionary, SBStream sourceStream,
                          int64_t dataOffset, MMHeap heap, DobDoc document);
ErrorNumber DobInitMemoryStream(DobObject* object, const DobObject* dictionary, const void* data,
                                int32_t length, MMHeap heap, DobDoc document);
ErrorNumber DobInitStreamWithLength(DobObject* object, const void* data, int32_t length,
                                    MMHeap heap, DobDoc document);

// Constructors that make the value indirect when indirect is set (object becomes a DobRef).
ErrorNumber DobNewInt(DobObject* object, int32_t value, int indirect, DobDoc document);
ErrorNumber DobNewFixed(DobObject* object, Fixed value, int indirect, DobDoc document);
ErrorNumber DobNewBoolean(DobObject* object, int32_t value, int indirect, DobDoc document);
ErrorNumber DobNewName(DobObject* object, SBAtom atom, int indirect, DobDoc document);
ErrorNumber DobNewString(DobObject* object, const void* bytes, int32_t length, int indirect,
                         MMHeap heap, DobDoc document);
ErrorNumber DobNewDict(DobObject* object, int32_t capacity, int indirect, MMHeap heap,
                       DobDoc document);
ErrorNumber DobNewArray(DobObject* object, int32_t length, int32_t growth, int indirect,
                        MMHeap heap, DobDoc document);
ErrorNumber DobNewStream(DobObject* object, const DobObject* dictionary, SBStream sourceStream,
                         int64_t dataOffset, int indirect, MMHeap heap, DobDoc document);
ErrorNumber DobNewStreamWithLength(DobObject* object, const void* data, int32_t length,
                                   int indirect, MMHeap heap, DobDoc document);
ErrorNumber DobNewMemoryStream(DobObject* object, const DobObject* dictionary, const void* data,
                               int32_t length, int indirect, MMHeap heap, DobDoc document);

// Accessors.
// Inline: every walk over objects asks it for each value.
inline uint32_t DobGetRawType(const DobObject* object) {
  return object == nullptr ? 0 : object->type;
}
uintptr_t DobGetRawValue(const DobObject* object);
void DobSetRawType(DobObject* object, uint32_t type);
void DobSetRawValue(DobObject* object, uintptr_t value);
uint32_t DobGetType(const DobObject* object, MMHeap heap, DobDoc document);
uint32_t DobPeekType(const DobObject* object, DobDoc document);
int DobIsRef(const DobObject* object);
int DobIsDirect(const DobObject* object);
int DobEqual(const DobObject* a, const DobObject* b);
ErrorNumber DobGetName(const DobObject* object, SBAtom* atomOut, MMHeap heap, DobDoc document);
ErrorNumber DobGetNameDirect(const DobObject* object, SBAtom* atomOut);
ErrorNumber DobGetInt(const DobObject* object, int32_t* valueOut, MMHeap heap, DobDoc document);
ErrorNumber DobGetIntDirect(const DobObject* object, int32_t* valueOut);
ErrorNumber DobPeekInt(const DobObject* object, int32_t* valueOut, DobDoc document);
ErrorNumber DobSetInt(DobObject* object, int32_t value);
ErrorNumber DobGetNumber(const DobObject* object, Fixed* valueOut, MMHeap heap, DobDoc document);
ErrorNumber DobGetNumberDirect(const DobObject* object, Fixed* valueOut);
ErrorNumber DobGetBoolean(const DobObject* object, int32_t* valueOut, MMHeap heap,
                          DobDoc document);
ErrorNumber DobGetBooleanDirect(const DobObject* object, int32_t* valueOut);
ErrorNumber DobGetString(const DobObject* object, const unsigned char** bytesOut,
                         int32_t* lengthOut, MMHeap heap, DobDoc document);
// Each out-parameter of the stream getters may be null.
ErrorNumber DobGetStream(const DobObject* object, DobObject** dictionaryOut,
                         SBStream* sourceStreamOut, int64_t* dataOffsetOut, MMHeap heap,
                         DobDoc document);
ErrorNumber DobGetStreamDirect(const DobObject* object, DobObject** dictionaryOut,
                               SBStream* sourceStreamOut, int64_t* dataOffsetOut);
ErrorNumber DobGetStreamData(const DobObject* object, const void** dataOut);
// Length of a memory stream's data (0 for a stream backed by a file).
ErrorNumber DobGetStreamMemoryLength(const DobObject* object, int32_t* lengthOut);
// The hex flag of a string (1: written in hexadecimal form).
ErrorNumber DobGetStringHexFlag(const DobObject* object, uint32_t* hexFlagOut);

// Dictionaries.
ErrorNumber DobDictPut(DobObject* dictionary, SBAtom key, uint32_t valueType, uintptr_t valueWord,
                       MMHeap heap, DobDoc document);
ErrorNumber DobDictPutDirect(DobObject* dictionary, SBAtom key, uint32_t valueType,
                             uintptr_t valueWord, MMHeap heap);
ErrorNumber DobDictGet(const DobObject* dictionary, SBAtom key, DobObject** valueOut, MMHeap heap,
                       DobDoc document);
ErrorNumber DobDictFind(const DobObject* dictionary, SBAtom key, DobObject** valueOut,
                        DobDoc document);
int DobDictHasKey(const DobObject* dictionary, SBAtom key, MMHeap heap, DobDoc document);
ErrorNumber DobDictGetCount(const DobObject* dictionary, int32_t* countOut, MMHeap heap,
                            DobDoc document);
ErrorNumber DobDictGetCountDirect(const DobObject* dictionary, int32_t* countOut);
ErrorNumber DobDictGetEntry(const DobObject* dictionary, int32_t index, SBAtom* keyOut,
                            DobObject** valueOut, MMHeap heap, DobDoc document);
ErrorNumber DobDictGetEntryDirect(const DobObject* dictionary, int32_t index, SBAtom* keyOut,
                                  DobObject** valueOut);
ErrorNumber DobDictPutNameByKeyName(const char* keyText, const char* nameText,
                                    DobObject* dictionary, int indirect, MMHeap heap,
                                    DobDoc document);
ErrorNumber DobDictPutIntByKeyName(const char* keyText, int32_t value, DobObject* dictionary,
                                   int indirect, MMHeap heap, DobDoc document);
// Takes key and its value out of the dictionary; the other entries keep their order. A key
// that is not there changes nothing.
ErrorNumber DobDictRemove(DobObject* dictionary, SBAtom key, MMHeap heap, DobDoc document);
ErrorNumber DobDictRemoveDirect(DobObject* dictionary, SBAtom key);

// Arrays. Index -2 appends.
constexpr int32_t kDobAppend = -2;
ErrorNumber DobArrayPut(DobObject* array, const DobObject* value, int32_t index, MMHeap heap,
                        DobDoc document);
ErrorNumber DobArrayPutDirect(DobObject* array, const DobObject* value, int32_t index,
                              MMHeap heap);
ErrorNumber DobArrayGet(const DobObject* array, int32_t index, DobObject** elementOut, MMHeap heap,
                        DobDoc document);
ErrorNumber DobArrayGetDirect(const DobObject* array, int32_t index, DobObject** elementOut);
// The elements from index on that lie side by side (at least one, at most to the array's end):
// walks over long arrays take them a run at a time. Errors as DobArrayGetDirect.
ErrorNumber DobArrayRunDirect(const DobObject* array, int32_t index, DobObject** elementsOut,
                              int32_t* countOut);
ErrorNumber DobArrayGetLength(const DobObject* array, int32_t* lengthOut, MMHeap heap,
                              DobDoc document);
ErrorNumber DobArrayGetLengthDirect(const DobObject* array, int32_t* lengthOut);
// Shortens the array to length elements (a length at or beyond its own changes nothing); the
// elements cut off become null, so a later put beyond the end finds nulls in between.
ErrorNumber DobArrayTruncateDirect(DobObject* array, int32_t length);

// Resolution and indirect objects. A reference resolves to the end of its chain: an object
// whose value is a reference leads on to what that names. A chain of more than
// kDobMaxReferenceChain references after the first is a loop: 702, reported.
inline constexpr int32_t kDobMaxReferenceChain = 32;
ErrorNumber DobResolve(const DobObject* object, DobObject** resolvedOut, MMHeap heap,
                       DobDoc document);
ErrorNumber DobLoadIfRef(const DobObject* object, MMHeap heap, DobDoc document);
// Reads "n g obj" at the stream position; returns the number reader's kind or an error.
uint32_t DobReadObjectHeader(SBStream stream);
ErrorNumber DobMakeIndirect(const DobObject* value, DobObject* referenceOut, DobDoc document);

// Block sizes of every allocation of these blocks.
int32_t DobStringBlockSize(int32_t length);
int32_t DobDictBlockSize(int32_t capacity);
int32_t DobArrayBlockSize(int32_t capacity);
