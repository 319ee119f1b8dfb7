// Constructors that can make their value an indirect object of the document.
#include "pdflib/object/dob.h"

namespace {

// Hands the built value out, or makes it indirect and hands out the reference.
ErrorNumber Finish(ErrorNumber built, const DobObject& value, DobObject* object, int indirect,
                   DobDoc document) {
  // An initializer's error is returned before *object is touched, so a failed construction leaves
  // the caller's object as it was.
  if (built != 0) return built;
  // The value goes into a new cross-reference entry numbered by the table's current count, and
  // *object receives a DobRef to that number. For a dictionary or an array, the table entry holds
  // the same block pointer.
  if (indirect) return DobMakeIndirect(&value, object, document);
  *object = value;
  return 0;
}

}  // namespace

// The value is built in a local first. A null object goes to the initializer as null, so the
// initializer's null-parameter check reports it and Finish never writes through it.
ErrorNumber DobNewInt(DobObject* object, int32_t value, int indirect, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitInt(object != nullptr ? &built : nullptr, value);
  return Finish(err, built, object, indirect, document);
}

// The Fixed value keeps its 32-bit pattern in the value word.
ErrorNumber DobNewFixed(DobObject* object, Fixed value, int indirect, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitFixed(object != nullptr ? &built : nullptr, value);
  return Finish(err, built, object, indirect, document);
}

// The boolean is stored as given; DobGetBooleanDirect hands the same word back.
ErrorNumber DobNewBoolean(DobObject* object, int32_t value, int indirect, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitBoolean(object != nullptr ? &built : nullptr, value);
  return Finish(err, built, object, indirect, document);
}

ErrorNumber DobNewName(DobObject* object, SBAtom atom, int indirect, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitName(object != nullptr ? &built : nullptr, atom);
  return Finish(err, built, object, indirect, document);
}

ErrorNumber DobNewString(DobObject* object, const void* bytes, int32_t length, int indirect,
                         MMHeap heap, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err =
      DobInitString(object != nullptr ? &built : nullptr, bytes, length, heap, document, 0);
  return Finish(err, built, object, indirect, document);
}

// The capacity also becomes the size of chained blocks; a negative one gives kErrBadParameter and
// nothing is written.
ErrorNumber DobNewDict(DobObject* object, int32_t capacity, int indirect, MMHeap heap,
                       DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitDict(object != nullptr ? &built : nullptr, capacity, heap, document);
  return Finish(err, built, object, indirect, document);
}

// length and growth act as in DobInitArray, where a negative one is refused.
ErrorNumber DobNewArray(DobObject* object, int32_t length, int32_t growth, int indirect,
                        MMHeap heap, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitArray(object != nullptr ? &built : nullptr, length, growth, heap);
  return Finish(err, built, object, indirect, document);
}

ErrorNumber DobNewStream(DobObject* object, const DobObject* dictionary, SBStream sourceStream,
                         int64_t dataOffset, int indirect, MMHeap heap, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitStream(object != nullptr ? &built : nullptr, dictionary, sourceStream,
                                  dataOffset, heap, document);
  return Finish(err, built, object, indirect, document);
}

ErrorNumber DobNewStreamWithLength(DobObject* object, const void* data, int32_t length,
                                   int indirect, MMHeap heap, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err =
      DobInitStreamWithLength(object != nullptr ? &built : nullptr, data, length, heap, document);
  return Finish(err, built, object, indirect, document);
}

ErrorNumber DobNewMemoryStream(DobObject* object, const DobObject* dictionary, const void* data,
                               int32_t length, int indirect, MMHeap heap, DobDoc document) {
  DobObject built = DobNullValue();
  ErrorNumber err = DobInitMemoryStream(object != nullptr ? &built : nullptr, dictionary, data,
                                        length, heap, document);
  return Finish(err, built, object, indirect, document);
}
