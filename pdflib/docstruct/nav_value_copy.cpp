// The navigation value copy: a deep copy that stops at pages and copies every other indirect
// object once, so that actions, destinations and viewer settings copied into a fragment name
// only objects of the fragment.
#include "pdflib/docstruct/nav_value_copy.h"

#include <new>
#include <unordered_map>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/copy.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

// The state of one copy, shared by every recursive step: the two documents and heaps, the
// page-reference mode, the source's atoms for /Type, /Page and /Pages (filled by Prepare before
// any value is copied), the record of indirect objects already copied, and the step counts.
struct NavCopy {
  NavCopy(DobDoc from, DobDoc to, MMHeap fromHeap, MMHeap toHeap, uint32_t pageRefMode)
      : source(from), destination(to), sourceHeap(fromHeap), destinationHeap(toHeap),
        pageRefs(pageRefMode) {}
  DobDoc source;
  DobDoc destination;
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  // kDSNavKeepPageRefs keeps a page at the head of an array as the source's reference; any other
  // mode turns it into the integer 0.
  uint32_t pageRefs;
  SBAtom type = 0;
  SBAtom page = 0;
  SBAtom pages = 0;
  // Source object number -> number of its copy. A stream is entered with 0 while its dictionary
  // is copied; a reference back to it from there becomes null.
  std::unordered_map<uint32_t, uint32_t> copied;
  // Every CopyValue call is one step; once DobCopyStep finds the limits passed, the copy ends with
  // DobCopyLimitPassed's error.
  DobCopyCounts counts;
};

// Where a value stands: element 0 of an array (a page there stays, or becomes page 0), and of
// those, the page of what looks like a destination (its element 1 a name).
enum class Place { kOther, kFirstElement, kDestinationPage };

// Declared ahead because the member, array and stream copies recurse back into it.
ErrorNumber CopyValue(NavCopy& copy, const DobObject* value, DobObject* out, Place place);

// A page or an intermediate node of the page tree, told by its /Type; where a destination names
// its page, also a page by the rule the tree takes its kids by (one without /Type counts there).
bool IsPageNode(NavCopy& copy, const DobObject* dictionary, Place place) {
  // DSIsPageObject is asked only in a destination's page slot; anywhere else only an explicit
  // /Type of /Page or /Pages makes a page node, and a /Type that cannot be read counts as none.
  if (place == Place::kDestinationPage &&
      DSIsPageObject(dictionary, copy.sourceHeap, copy.source)) {
    return true;
  }
  DobObject* type = nullptr;
  if (DobDictGet(dictionary, copy.type, &type, copy.sourceHeap, copy.source) != 0) return false;
  if (type == nullptr || DobGetType(type, copy.sourceHeap, copy.source) != DobName) return false;
  SBAtom name = 0;
  if (DobGetName(type, &name, copy.sourceHeap, copy.source) != 0) return false;
  return name == copy.page || name == copy.pages;
}

// Atoms belong to one document: the key is carried over by its text, read from the source's table
// and made in the destination's.
ErrorNumber CopyKey(const NavCopy& copy, SBAtom sourceKey, SBAtom* keyOut) {
  const char* text = SBAtomText(DobDocGetStream(copy.source), sourceKey);
  if (text == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
  return DAMakeAtom(copy.destination, text, keyOut);
}

// Every entry is copied with Place::kOther, so a page reached through a dictionary entry is left
// null there. The loop stops at the first error, and entries put before it stay in out.
ErrorNumber CopyDictMembers(NavCopy& copy, const DobObject* dictionary, DobObject* out) {
  int32_t count = 0;
  ErrorNumber err = DobDictGetCountDirect(dictionary, &count);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom sourceKey = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(dictionary, i, &sourceKey, &value);
    SBAtom key = 0;
    if (err == 0) err = CopyKey(copy, sourceKey, &key);
    DobObject member = DobNullValue();
    if (err == 0) err = CopyValue(copy, value, &member, Place::kOther);
    if (err == 0) {
      err = DobDictPut(out, key, member.type, member.value, copy.destinationHeap,
                       copy.destination);
    }
  }
  return err;
}

// An array whose element 1 is a name: a destination, [page /Fit ...] and the like.
bool LooksLikeDestination(const DobObject* array, int32_t length) {
  // The raw type is checked, so a name reached through a reference does not make a destination.
  DobObject* second = nullptr;
  return length >= 2 && DobArrayGetDirect(array, 1, &second) == 0 &&
         DobGetRawType(second) == DobName;
}

ErrorNumber CopyArrayMembers(NavCopy& copy, const DobObject* array, DobObject* out) {
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLengthDirect(array, &length);
  // Only element 0 is placed as a page slot. For example, [10 0 R /XYZ 0 792 0] gives
  // kDestinationPage and [10 0 R 5] gives kFirstElement; a page anywhere after element 0 is left
  // null.
  const Place first =
      LooksLikeDestination(array, length) ? Place::kDestinationPage : Place::kFirstElement;
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGetDirect(array, i, &element);
    DobObject member = DobNullValue();
    if (err == 0) err = CopyValue(copy, element, &member, i == 0 ? first : Place::kOther);
    if (err == 0) err = DobArrayPut(out, &member, i, copy.destinationHeap, copy.destination);
  }
  return err;
}

// Anything but an integer, real, boolean, name or string (null, a missing object) is null.
ErrorNumber CopyScalar(const NavCopy& copy, const DobObject* value, uint32_t type,
                       DobObject* out) {
  // Only these five kinds are carried over by DobDocCopyScalar; every other type ends as null.
  switch (type) {
    case DobInt:
    case DobFixed:
    case DobBoolean:
    case DobName:
    case DobString:
      return DobDocCopyScalar(value, type, out, copy.sourceHeap, copy.destinationHeap,
                              copy.source, copy.destination);
    default:
      DobSetNull(out);
      return 0;
  }
}

// A stream keeps its data where it is (the source file, read at save time, or memory).
ErrorNumber CopyStream(NavCopy& copy, const DobObject* stream, int indirect, DobObject* out) {
  DobObject* dictionary = nullptr;
  SBStream sourceStream = nullptr;
  int64_t dataOffset = 0;
  const void* memoryData = nullptr;
  int32_t memoryLength = 0;
  // A memory stream hands over its data pointer and length; any other stream hands over its source
  // stream and data offset, which the new stream keeps.
  ErrorNumber err = DobGetStreamDirect(stream, &dictionary, &sourceStream, &dataOffset);
  if (err == 0) err = DobGetStreamData(stream, &memoryData);
  if (err == 0 && memoryData != nullptr) err = DobGetStreamMemoryLength(stream, &memoryLength);
  DobObject dictionaryCopy = DobNullValue();
  // The dictionary is copied before the new stream exists, so a reference back to an indirect
  // stream from its own dictionary finds the 0 entry and is left null.
  if (err == 0) err = CopyValue(copy, dictionary, &dictionaryCopy, Place::kOther);
  if (err != 0) return err;
  return memoryData != nullptr
             ? DobNewMemoryStream(out, &dictionaryCopy, memoryData, memoryLength, indirect,
                                  copy.destinationHeap, copy.destination)
             : DobNewStream(out, &dictionaryCopy, sourceStream, dataOffset, indirect,
                            copy.destinationHeap, copy.destination);
}

ErrorNumber CopyDirect(NavCopy& copy, const DobObject* value, DobObject* out) {
  // Only direct values come here (CopyValue sends references to CopyReferenced), so a stream met
  // here is copied as direct (indirect 0).
  const uint32_t type = DobGetRawType(value);
  ErrorNumber err = 0;
  switch (type) {
    case DobDict: {
      int32_t count = 0;
      err = DobDictGetCountDirect(value, &count);
      if (err == 0) err = DobInitDict(out, count, copy.destinationHeap, copy.destination);
      return err != 0 ? err : CopyDictMembers(copy, value, out);
    }
    case DobArray: {
      int32_t length = 0;
      err = DobArrayGetLengthDirect(value, &length);
      // The array is made with its length first and then filled by index in CopyArrayMembers.
      if (err == 0) err = DobInitArray(out, length, 0, copy.destinationHeap);
      return err != 0 ? err : CopyArrayMembers(copy, value, out);
    }
    case DobStream:
      return CopyStream(copy, value, 0, out);
    default:
      return CopyScalar(copy, value, type, out);
  }
}

// operator[] can allocate, hence the bad_alloc catch. Passed a null value, this records the
// in-progress 0 the field describes.
ErrorNumber Remember(NavCopy& copy, uint32_t sourceNumber, const DobObject& reference) {
  try {
    copy.copied[sourceNumber] = static_cast<uint32_t>(DobGetRawValue(&reference));
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  return 0;
}

ErrorNumber CopyReferenced(NavCopy& copy, const DobObject* reference, DobObject* out,
                           Place place) {
  // An object already copied is not copied again: its copy's reference is returned, or, for a
  // stream still in progress (entry 0), out stays the null CopyValue set.
  const auto sourceNumber = static_cast<uint32_t>(DobGetRawValue(reference));
  auto found = copy.copied.find(sourceNumber);
  if (found != copy.copied.end()) {
    return found->second == 0 ? 0 : DobInitRef(out, found->second);
  }
  DobObject* resolved = nullptr;
  // An object that cannot be resolved is treated as missing, and CopyScalar turns it into null.
  if (DobResolve(reference, &resolved, copy.sourceHeap, copy.source) != 0) resolved = nullptr;
  const uint32_t type = DobGetRawType(resolved);
  ErrorNumber err = 0;
  switch (type) {
    case DobDict: {
      // Page nodes are never copied or remembered. Outside element 0 of an array (kOther) the
      // value stays null; at element 0 it is the source's own reference or 0, by the
      // page-reference mode.
      if (IsPageNode(copy, resolved, place)) {
        if (place == Place::kOther) return 0;
        return copy.pageRefs == kDSNavKeepPageRefs ? DobInitRef(out, sourceNumber)
                                                   : DobInitInt(out, 0);
      }
      int32_t count = 0;
      err = DobDictGetCountDirect(resolved, &count);
      if (err == 0) err = DobNewDict(out, count, 1, copy.destinationHeap, copy.destination);
      // The copy is recorded before its members are copied, so a cycle back to this dictionary
      // reuses the new reference instead of recursing without end.
      if (err == 0) err = Remember(copy, sourceNumber, *out);
      return err != 0 ? err : CopyDictMembers(copy, resolved, out);
    }
    case DobArray: {
      int32_t length = 0;
      err = DobArrayGetLengthDirect(resolved, &length);
      if (err == 0) err = DobNewArray(out, length, 0, 1, copy.destinationHeap, copy.destination);
      if (err == 0) err = Remember(copy, sourceNumber, *out);
      return err != 0 ? err : CopyArrayMembers(copy, resolved, out);
    }
    case DobStream: {
      // The stream is entered as 0 while its dictionary is copied, then the entry is replaced with
      // the new stream's number.
      const DobObject inProgress = DobNullValue();
      err = Remember(copy, sourceNumber, inProgress);
      if (err == 0) err = CopyStream(copy, resolved, 1, out);
      return err != 0 ? err : Remember(copy, sourceNumber, *out);
    }
    // An indirect scalar becomes a direct value and is not recorded, so each reference to it
    // copies it again.
    default:
      // Null, a missing object, or a scalar: a direct value.
      return CopyScalar(copy, resolved, type, out);
  }
}

ErrorNumber CopyValue(NavCopy& copy, const DobObject* value, DobObject* out, Place place) {
  // out is null before anything else, so every early return (limit passed, null value) leaves it
  // null.
  DobSetNull(out);
  const DobCopyStep step(&copy.counts);
  if (!step.WithinLimits()) return DobCopyLimitPassed();
  if (value == nullptr) return 0;
  if (DobGetRawType(value) == DobRef) return CopyReferenced(copy, value, out, place);
  return CopyDirect(copy, value, out);
}

// Atoms in the source document, which IsPageNode compares /Type names against.
struct PageAtoms {
  SBAtom type = 0, page = 0, pages = 0;
};

ErrorNumber MakePageAtoms(DobDoc document, PageAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "Type", &atoms->type);
  if (err == 0) err = DAMakeAtom(document, "Page", &atoms->page);
  if (err == 0) err = DAMakeAtom(document, "Pages", &atoms->pages);
  return err;
}

// Both documents are checked first; the atoms are made in the source, since only source
// dictionaries are asked for their /Type.
ErrorNumber Prepare(NavCopy& copy) {
  if (DobDocIsInvalid(copy.source) || DobDocIsInvalid(copy.destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  PageAtoms atoms;
  const ErrorNumber err = DAMakeAtomsOnce<MakePageAtoms>(copy.source, &atoms);
  copy.type = atoms.type;
  copy.page = atoms.page;
  copy.pages = atoms.pages;
  return err;
}

}  // namespace

// Each call makes its own NavCopy, so objects shared between two calls' values are copied once per
// call. A null argument returns kErrNullParameter without a report.
ErrorNumber DSCopyNavValue(const DobObject* sourceValue, DobObject* copyOut, MMHeap sourceHeap,
                           MMHeap destinationHeap, DobDoc source, DobDoc destination,
                           uint32_t pageRefs) {
  if (sourceValue == nullptr || copyOut == nullptr) return kErrNullParameter;
  DobSetNull(copyOut);
  try {
    NavCopy copy(source, destination, sourceHeap, destinationHeap, pageRefs);
    ErrorNumber err = Prepare(copy);
    return err != 0 ? err : CopyValue(copy, sourceValue, copyOut, Place::kOther);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

// Copies a destination array element by element with the page references kept. A reference at
// element 0 is kept as it stands, without being resolved, whatever it names; a direct element 0
// goes through CopyValue as kFirstElement, and the other elements as kOther.
ErrorNumber DSCopyNavDestination(const DobObject* sourceArray, DobObject* copyOut,
                                 MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                 DobDoc destination) {
  if (sourceArray == nullptr || copyOut == nullptr) return kErrNullParameter;
  DobSetNull(copyOut);
  try {
    NavCopy copy(source, destination, sourceHeap, destinationHeap, kDSNavKeepPageRefs);
    ErrorNumber err = Prepare(copy);
    if (err != 0) return err;
    DobObject* array = nullptr;
    err = DobResolve(sourceArray, &array, sourceHeap, source);
    if (err != 0) return err;
    // The value may be given as a reference, so the resolved object is what must be an array.
    if (DobGetRawType(array) != DobArray) {
      return REPORT_ERROR(kErrArrayExpected), kErrArrayExpected;
    }
    int32_t length = 0;
    err = DobArrayGetLengthDirect(array, &length);
    if (err == 0) err = DobInitArray(copyOut, length, 0, destinationHeap);
    for (int32_t i = 0; err == 0 && i < length; ++i) {
      DobObject* element = nullptr;
      err = DobArrayGetDirect(array, i, &element);
      if (err != 0) break;
      DobObject member = DobNullValue();
      // The page stays the source's reference: the page link map is keyed by its number.
      if (i == 0 && DobGetRawType(element) == DobRef) {
        err = DobInitRef(&member, static_cast<uint32_t>(DobGetRawValue(element)));
      } else {
        err = CopyValue(copy, element, &member, i == 0 ? Place::kFirstElement : Place::kOther);
      }
      if (err == 0) err = DobArrayPut(copyOut, &member, i, destinationHeap, destination);
    }
    return err;
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}
