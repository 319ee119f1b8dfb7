// Copies by value: direct values are copied, references to dictionaries, arrays and streams
// keep their object numbers (the navigation code rewrites them or copies none).
#include "pdflib/document/copy.h"
#include "pdflib/document/copy_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// State of one copy by value: the two heaps and documents, and how many dictionary or array levels
// are open at the moment.
struct ValueCopy {
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  DobDoc source;
  DobDoc destination;
  // Raised by EnterLevel and lowered when CopyDict or CopyArray returns; each public entry starts
  // it at 0.
  int depth;
};

// Declared ahead because CopyMember and CopyDirectStream call them and they call CopyMember back
// for nested values.
ErrorNumber CopyDict(ValueCopy* copy, const DobObject* sourceObject, DobObject* out);
ErrorNumber CopyArray(ValueCopy* copy, const DobObject* sourceObject, DobObject* out);

// A direct stream (only ever built in memory) is copied as a direct stream with its data left
// where it is, so no direct value turns into a reference.
ErrorNumber CopyDirectStream(ValueCopy* copy, const DobObject* stream, DobObject* out) {
  DobObject* dictionary = nullptr;
  SBStream sourceStream = nullptr;
  int64_t dataOffset = 0;
  ErrorNumber err = DobGetStreamDirect(stream, &dictionary, &sourceStream, &dataOffset);
  if (err != 0) return err;
  const void* memoryData = nullptr;
  err = DobGetStreamData(stream, &memoryData);
  if (err != 0) return err;
  DobObject dictionaryCopy = DobNullValue();
  // The stream's dictionary goes through the by-value copy, so references inside it keep their
  // source object numbers.
  err = CopyDict(copy, dictionary, &dictionaryCopy);
  if (err != 0) return err;
  // Without memory data the copy points at the same source stream and data offset.
  if (memoryData == nullptr) {
    return DobInitStream(out, &dictionaryCopy, sourceStream, dataOffset, copy->destinationHeap,
                         copy->destination);
  }
  int32_t memoryLength = 0;
  err = DobGetStreamMemoryLength(stream, &memoryLength);
  if (err != 0) return err;
  return DobInitMemoryStream(out, &dictionaryCopy, memoryData, memoryLength,
                             copy->destinationHeap, copy->destination);
}

// One dictionary entry or array element, by the type it resolves to.
ErrorNumber CopyMember(ValueCopy* copy, const DobObject* value, DobObject* out) {
  DobSetNull(out);
  // DobGetType resolves references, so the switch sees what value points to, while isRef records
  // whether it was reached through a reference.
  const uint32_t type = DobGetType(value, copy->sourceHeap, copy->source);
  const bool isRef = DobIsRef(value) != 0;
  switch (type) {
    case DobNull:
    case DobInt:
    case DobFixed:
    case DobBoolean:
    case DobName:
    case DobString:
      // Scalars are copied by value even through a reference: a reference to an integer 7 becomes
      // a direct 7 in the destination.
      return DobDocCopyScalar(value, type, out, copy->sourceHeap, copy->destinationHeap,
                              copy->source, copy->destination);
    case DobDict:
      // A referenced dictionary stays a reference with its source object number; only a direct one
      // is copied entry by entry.
      return isRef ? DobInitRef(out, static_cast<uint32_t>(value->value))
                   : CopyDict(copy, value, out);
    case DobArray:
      return isRef ? DobInitRef(out, static_cast<uint32_t>(value->value))
                   : CopyArray(copy, value, out);
    default:
      // Streams land here: a reference to one, or to any other type, keeps its number; a direct
      // stream goes to CopyDirectStream and any other direct type is refused.
      if (isRef) return DobInitRef(out, static_cast<uint32_t>(value->value));
      if (type == DobStream) return CopyDirectStream(copy, value, out);
      return REPORT_ERROR(kErrNotImplemented), kErrNotImplemented;
  }
}

ErrorNumber EnterLevel(ValueCopy* copy) {
  // At most kDobCopyMaxDepth (512) open levels, so the 513th nested dictionary or array fails with
  // kErrMalformedObject; the increment is undone because callers decrement only after a successful
  // entry.
  if (++copy->depth > kDobCopyMaxDepth) {
    --copy->depth;
    return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
  }
  return 0;
}

ErrorNumber CopyDict(ValueCopy* copy, const DobObject* sourceObject, DobObject* out) {
  ErrorNumber err = EnterLevel(copy);
  if (err != 0) return err;
  int32_t count = 0;
  err = DobDictGetCount(sourceObject, &count, copy->sourceHeap, copy->source);
  // The destination dictionary starts empty and grows with each put; every key goes through
  // DobCopyAtom, with no per-copy atom table.
  if (err == 0) err = DobInitDict(out, 0, copy->destinationHeap, copy->destination);
  // The loop stops at the first error, leaving the partly filled dictionary in out.
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom sourceKey = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntry(sourceObject, i, &sourceKey, &value, copy->sourceHeap, copy->source);
    SBAtom key = 0;
    if (err == 0) err = DobCopyAtom(copy->source, copy->destination, sourceKey, &key);
    DobObject member = DobNullValue();
    if (err == 0) err = CopyMember(copy, value, &member);
    if (err == 0) {
      err = DobDictPut(out, key, member.type, member.value, copy->destinationHeap,
                       copy->destination);
    }
  }
  // Reached on every path after EnterLevel succeeded, which keeps depth balanced.
  --copy->depth;
  return err;
}

ErrorNumber CopyArray(ValueCopy* copy, const DobObject* sourceObject, DobObject* out) {
  ErrorNumber err = EnterLevel(copy);
  if (err != 0) return err;
  int32_t length = 0;
  err = DobArrayGetLength(sourceObject, &length, copy->sourceHeap, copy->source);
  // The array is made at the source length and then filled by index.
  if (err == 0) err = DobInitArray(out, length, 0, copy->destinationHeap);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGet(sourceObject, i, &element, copy->sourceHeap, copy->source);
    DobObject member = DobNullValue();
    if (err == 0) err = CopyMember(copy, element, &member);
    if (err == 0) err = DobArrayPut(out, &member, i, copy->destinationHeap, copy->destination);
  }
  --copy->depth;
  return err;
}

bool MissingArgument(const DobObject* sourceObject, const DobObject* out) {
  // Every public copy here checks this first and returns kErrNullParameter without reporting a
  // warning.
  return sourceObject == nullptr || out == nullptr;
}

}  // namespace

ErrorNumber DobDocCopyInt(const DobObject* sourceObject, DobObject* destinationOut,
                          MMHeap sourceHeap, MMHeap /*destinationHeap*/, DobDoc source,
                          DobDoc /*destination*/) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  int32_t value = 0;
  // DobGetInt resolves, so a reference to an integer copies the integer itself.
  ErrorNumber err = DobGetInt(sourceObject, &value, sourceHeap, source);
  return err != 0 ? err : DobInitInt(destinationOut, value);
}

ErrorNumber DobDocCopyFixed(const DobObject* sourceObject, DobObject* destinationOut,
                            MMHeap sourceHeap, MMHeap /*destinationHeap*/, DobDoc source,
                            DobDoc /*destination*/) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  Fixed value = 0;
  ErrorNumber err = DobGetNumber(sourceObject, &value, sourceHeap, source);
  return err != 0 ? err : DobInitFixed(destinationOut, value);
}

ErrorNumber DobDocCopyBoolean(const DobObject* sourceObject, DobObject* destinationOut,
                              MMHeap sourceHeap, MMHeap /*destinationHeap*/, DobDoc source,
                              DobDoc /*destination*/) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  int32_t value = 0;
  ErrorNumber err = DobGetBoolean(sourceObject, &value, sourceHeap, source);
  return err != 0 ? err : DobInitBoolean(destinationOut, value);
}

ErrorNumber DobDocCopyName(const DobObject* sourceObject, DobObject* destinationOut,
                           MMHeap sourceHeap, MMHeap /*destinationHeap*/, DobDoc source,
                           DobDoc destination) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  SBAtom atom = 0;
  ErrorNumber err = DobGetName(sourceObject, &atom, sourceHeap, source);
  // The same variable carries the source atom in and the destination table's atom out.
  if (err == 0) err = DobCopyAtom(source, destination, atom, &atom);
  return err != 0 ? err : DobInitName(destinationOut, atom);
}

ErrorNumber DobDocCopyString(const DobObject* sourceObject, DobObject* destinationOut,
                             MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                             DobDoc destination) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  ErrorNumber err = DobGetString(sourceObject, &bytes, &length, sourceHeap, source);
  if (err != 0) return err;
  return DobInitString(destinationOut, bytes, length, destinationHeap, destination, 0);
}

ErrorNumber DobDocCopyDict(const DobObject* sourceObject, DobObject* destinationOut,
                           MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                           DobDoc destination) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  // Each call starts its own depth count at 0.
  ValueCopy copy{sourceHeap, destinationHeap, source, destination, 0};
  return CopyDict(&copy, sourceObject, destinationOut);
}

ErrorNumber DobDocCopyArray(const DobObject* sourceObject, DobObject* destinationOut,
                            MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                            DobDoc destination) {
  if (MissingArgument(sourceObject, destinationOut)) return kErrNullParameter;
  ValueCopy copy{sourceHeap, destinationHeap, source, destination, 0};
  return CopyArray(&copy, sourceObject, destinationOut);
}

ErrorNumber DobDocCopyScalar(const DobObject* sourceObject, uint32_t type,
                             DobObject* destinationOut, MMHeap sourceHeap,
                             MMHeap destinationHeap, DobDoc source, DobDoc destination) {
  switch (type) {
    case DobNull:
      // Null needs only the out object; sourceObject is not read.
      if (destinationOut == nullptr) return kErrNullParameter;
      DobSetNull(destinationOut);
      return 0;
    case DobInt:
      return DobDocCopyInt(sourceObject, destinationOut, sourceHeap, destinationHeap, source,
                           destination);
    case DobFixed:
      return DobDocCopyFixed(sourceObject, destinationOut, sourceHeap, destinationHeap, source,
                             destination);
    case DobBoolean:
      return DobDocCopyBoolean(sourceObject, destinationOut, sourceHeap, destinationHeap, source,
                               destination);
    case DobName:
      return DobDocCopyName(sourceObject, destinationOut, sourceHeap, destinationHeap, source,
                            destination);
    case DobString:
      return DobDocCopyString(sourceObject, destinationOut, sourceHeap, destinationHeap, source,
                              destination);
    default:
      // Dictionaries, arrays, streams and every other type are refused here; CopyMember handles
      // those before it would call this.
      return REPORT_ERROR(kErrNotImplemented), kErrNotImplemented;
  }
}
