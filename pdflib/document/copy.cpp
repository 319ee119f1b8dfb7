// The deep copy between documents. A copy keeps a map of the indirect objects it is copying at
// the moment, so a reference back to one of them (a form XObject whose resources list the form
// itself, a /Parent link) becomes a reference to its copy instead of a copy without end.
#include "pdflib/document/copy.h"

#include <new>
#include <unordered_map>
#include <vector>

#include "pdflib/document/copy_internal.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/xref.h"

namespace {

struct CopyContext {
  DobDoc source;
  DobDoc destination;
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  // Source object number -> number of its copy, for the objects being copied right now. A
  // stream gets its number only after its dictionary; until then its entry is 0, and a reference
  // back to it reserves the number.
  std::unordered_map<uint32_t, uint32_t> active;
  DobCopyCounts counts;
  // 1 when the source's funnel is connected to the destination: what a stream's dictionary
  // references goes through it (else each stream would copy it anew, and forms that list one
  // another would be copied a number of times that grows with every level).
  int funnelBelowStreams;
  // Source atom -> destination atom, for the names met so far (0: not yet). A page's objects
  // repeat a few dozen names many times; looking each up by its text again was a large part
  // of copying.
  std::vector<SBAtom> atoms;
};

// Names beyond this atom are looked up each time rather than widening the table.
constexpr SBAtom kMaxCachedAtom = 1u << 16;

ErrorNumber CopyAtom(CopyContext* context, SBAtom sourceAtom, SBAtom* atomOut) {
  if (sourceAtom >= kMaxCachedAtom) {
    return DobCopyAtom(context->source, context->destination, sourceAtom, atomOut);
  }
  if (sourceAtom < context->atoms.size() && context->atoms[sourceAtom] != 0) {
    *atomOut = context->atoms[sourceAtom];
    return 0;
  }
  const ErrorNumber err = DobCopyAtom(context->source, context->destination, sourceAtom, atomOut);
  if (err != 0) return err;
  if (sourceAtom >= context->atoms.size()) context->atoms.resize(sourceAtom + 1u, 0);
  context->atoms[sourceAtom] = *atomOut;
  return 0;
}

// Removes a source object from the active map when its copy ends, on every path.
class ActiveEntry {
 public:
  ActiveEntry(CopyContext* context, uint32_t number) : context_(context), number_(number) {}
  ~ActiveEntry() {
    if (number_ != 0) context_->active.erase(number_);
  }
  ActiveEntry(const ActiveEntry&) = delete;
  ActiveEntry& operator=(const ActiveEntry&) = delete;
  ErrorNumber Set(uint32_t destinationNumber) {
    if (number_ == 0) return 0;
    try {
      context_->active[number_] = destinationNumber;
    } catch (const std::bad_alloc&) {
      return REPORT_ERROR(kErrNoMem), kErrNoMem;
    }
    return 0;
  }
  uint32_t Reserved() const {
    auto found = context_->active.find(number_);
    return found == context_->active.end() ? 0 : found->second;
  }

 private:
  CopyContext* context_;
  uint32_t number_;
};

ErrorNumber CopyDeep(CopyContext* context, const DobObject* sourceObject, DobObject* out,
                     int useFunnel);

// A direct number, boolean or null is its own copy. Arrays of widths and coordinates are
// mostly these; the step is still counted as the full copy counts it.
ErrorNumber CopyMember(CopyContext* context, const DobObject* value, DobObject* out,
                       int useFunnel) {
  const uint32_t type = DobGetRawType(value);
  if (type != DobInt && type != DobFixed && type != DobBoolean && type != DobNull) {
    return CopyDeep(context, value, out, useFunnel);
  }
  const DobCopyStep step(&context->counts);
  if (!step.WithinLimits()) return DobCopyLimitPassed();
  *out = *value;
  return 0;
}

// The copy's own dictionary or array: a reference is looked up once, not for every member
// (objects of the destination never move once made).
ErrorNumber CopyTarget(CopyContext* context, DobObject* out, DobObject** targetOut) {
  return DobResolve(out, targetOut, context->destinationHeap, context->destination);
}

ErrorNumber CopyDictMembers(CopyContext* context, const DobObject* resolved, DobObject* out,
                            int useFunnel) {
  int32_t count = 0;
  ErrorNumber err = DobDictGetCountDirect(resolved, &count);
  if (err != 0) return err;
  DobObject* target = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    SBAtom sourceKey = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(resolved, i, &sourceKey, &value);
    if (err != 0) return err;
    SBAtom key = 0;
    err = CopyAtom(context, sourceKey, &key);
    if (err != 0) return err;
    DobObject copy = DobNullValue();
    err = CopyMember(context, value, &copy, useFunnel);
    if (err != 0) return err;
    if (target == nullptr) {
      err = CopyTarget(context, out, &target);
      if (err != 0) return err;
    }
    err = DobDictPutDirect(target, key, copy.type, copy.value, context->destinationHeap);
    if (err != 0) return err;
  }
  return 0;
}

ErrorNumber CopyArrayMembers(CopyContext* context, const DobObject* resolved, DobObject* out,
                             int useFunnel) {
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLengthDirect(resolved, &length);
  if (err != 0) return err;
  DobObject* target = nullptr;
  // Elements are taken and put a run at a time; the copy was made as long as the source.
  DobObject* from = nullptr;
  int32_t fromLeft = 0;
  DobObject* to = nullptr;
  int32_t toLeft = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (fromLeft == 0) {
      err = DobArrayRunDirect(resolved, i, &from, &fromLeft);
      if (err != 0) return err;
    }
    DobObject copy = DobNullValue();
    err = CopyMember(context, from, &copy, useFunnel);
    if (err != 0) return err;
    ++from;
    --fromLeft;
    if (target == nullptr) {
      err = CopyTarget(context, out, &target);
      if (err != 0) return err;
    }
    if (toLeft == 0) {
      err = DobArrayRunDirect(target, i, &to, &toLeft);
      if (err != 0) return err;
    }
    *to++ = copy;
    --toLeft;
  }
  return 0;
}

// A stream keeps its data where it is: in the source file (read at save time) or in memory.
ErrorNumber CopyStream(CopyContext* context, const DobObject* resolved, uint32_t sourceNumber,
                       DobObject* out) {
  DobObject* dictionary = nullptr;
  SBStream sourceStream = nullptr;
  int64_t dataOffset = 0;
  ErrorNumber err = DobGetStreamDirect(resolved, &dictionary, &sourceStream, &dataOffset);
  if (err != 0) return err;
  const void* memoryData = nullptr;
  err = DobGetStreamData(resolved, &memoryData);
  if (err != 0) return err;
  int32_t memoryLength = 0;
  if (memoryData != nullptr) {
    err = DobGetStreamMemoryLength(resolved, &memoryLength);
    if (err != 0) return err;
  }

  ActiveEntry active(context, sourceNumber);
  err = active.Set(0);
  if (err != 0) return err;
  DobObject dictionaryCopy = DobNullValue();
  err = CopyDeep(context, dictionary, &dictionaryCopy, context->funnelBelowStreams);
  if (err != 0) return err;

  const uint32_t reserved = active.Reserved();
  const int indirect = reserved == 0 ? 1 : 0;
  MMHeap heap = context->destinationHeap;
  DobDoc destination = context->destination;
  DobObject stream = DobNullValue();
  err = memoryData != nullptr
            ? DobNewMemoryStream(&stream, &dictionaryCopy, memoryData, memoryLength, indirect,
                                 heap, destination)
            : DobNewStream(&stream, &dictionaryCopy, sourceStream, dataOffset, indirect, heap,
                           destination);
  if (err != 0) return err;
  if (reserved != 0) {
    // A reference inside the dictionary led back here: the copy takes the number reserved then.
    XREntry* entry = XRGetEntryAddress(DobDocGetXRefTable(destination), reserved);
    if (entry == nullptr) return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
    entry->value = stream;
    entry->loaded = &entry->value;
    return DobInitRef(out, reserved);
  }
  *out = stream;
  return 0;
}

ErrorNumber CopyByType(CopyContext* context, const DobObject* resolved, uint32_t type,
                       uint32_t sourceNumber, DobObject* out, int useFunnel) {
  const int indirect = sourceNumber != 0 ? 1 : 0;
  DobDoc destination = context->destination;
  MMHeap heap = context->destinationHeap;
  ErrorNumber err = 0;
  switch (type) {
    case DobNull:
      return 0;
    case DobInt: {
      int32_t value = 0;
      err = DobGetIntDirect(resolved, &value);
      return err != 0 ? err : DobNewInt(out, value, indirect, destination);
    }
    case DobFixed: {
      Fixed value = 0;
      err = DobGetNumberDirect(resolved, &value);
      return err != 0 ? err : DobNewFixed(out, value, indirect, destination);
    }
    case DobBoolean: {
      int32_t value = 0;
      err = DobGetBooleanDirect(resolved, &value);
      return err != 0 ? err : DobNewBoolean(out, value, indirect, destination);
    }
    case DobName: {
      SBAtom atom = 0;
      err = DobGetNameDirect(resolved, &atom);
      if (err == 0) err = CopyAtom(context, atom, &atom);
      return err != 0 ? err : DobNewName(out, atom, indirect, destination);
    }
    case DobString: {
      const unsigned char* bytes = nullptr;
      int32_t length = 0;
      err = DobGetString(resolved, &bytes, &length, context->sourceHeap, context->source);
      return err != 0 ? err : DobNewString(out, bytes, length, indirect, heap, destination);
    }
    case DobDict: {
      int32_t count = 0;
      err = DobDictGetCountDirect(resolved, &count);
      if (err == 0) err = DobNewDict(out, count, indirect, heap, destination);
      if (err != 0) return err;
      ActiveEntry active(context, sourceNumber);
      err = active.Set(static_cast<uint32_t>(DobGetRawValue(out)));
      return err != 0 ? err : CopyDictMembers(context, resolved, out, useFunnel);
    }
    case DobArray: {
      int32_t length = 0;
      err = DobArrayGetLengthDirect(resolved, &length);
      if (err == 0) err = DobNewArray(out, length, 10, indirect, heap, destination);
      if (err != 0) return err;
      ActiveEntry active(context, sourceNumber);
      err = active.Set(static_cast<uint32_t>(DobGetRawValue(out)));
      return err != 0 ? err : CopyArrayMembers(context, resolved, out, useFunnel);
    }
    case DobStream:
      return CopyStream(context, resolved, sourceNumber, out);
    default:
      return REPORT_ERROR(kErrNotImplemented), kErrNotImplemented;
  }
}

ErrorNumber CopyDeep(CopyContext* context, const DobObject* sourceObject, DobObject* out,
                     int useFunnel) {
  DobSetNull(out);
  const DobCopyStep step(&context->counts);
  if (!step.WithinLimits()) return DobCopyLimitPassed();
  const bool isRef = DobGetRawType(sourceObject) == DobRef;
  const uint32_t sourceNumber = isRef ? static_cast<uint32_t>(sourceObject->value) : 0;
  DobObject* resolved = nullptr;
  if (DobResolve(sourceObject, &resolved, context->sourceHeap, context->source) != 0) {
    resolved = nullptr;
  }
  const uint32_t type = DobGetRawType(resolved);

  if (isRef && useFunnel) {
    uint32_t copied = 0;
    ErrorNumber err = DobDocFindInFunnel(context->source, context->destination, sourceNumber,
                                         &copied);
    if (err != 0) return err;
    if (copied != 0) return DobInitRef(out, copied);
  }
  if (isRef) {
    auto found = context->active.find(sourceNumber);
    if (found != context->active.end()) {
      if (found->second == 0) {
        DobObject placeholder = DobNullValue();
        DobObject reference = DobNullValue();
        ErrorNumber err = DobMakeIndirect(&placeholder, &reference, context->destination);
        if (err != 0) return err;
        found->second = static_cast<uint32_t>(reference.value);
      }
      return DobInitRef(out, found->second);
    }
  }

  ErrorNumber err = CopyByType(context, resolved, type, sourceNumber, out, useFunnel);
  if (err != 0) return err;
  if (isRef && useFunnel && DobGetRawType(out) == DobRef) {
    // A pair that cannot be recorded only costs a second copy later.
    (void)DobDocAddToFunnel(context->source, context->destination, sourceNumber,
                            static_cast<uint32_t>(out->value));
  }
  return 0;
}

}  // namespace

ErrorNumber DobCopyLimitPassed() { return REPORT_ERROR(kErrCopyLimit), kErrCopyLimit; }

ErrorNumber DobCopyAtom(DobDoc source, DobDoc destination, SBAtom sourceAtom, SBAtom* atomOut) {
  *atomOut = 0;
  // The atoms last copied between the same two tables on this thread: the outline and the
  // destinations copied into every fragment ask the same few names again and again.
  struct Recent {
    uint64_t from = 0;
    uint64_t to = 0;
    SBAtom sourceAtoms[64] = {};
    SBAtom atoms[64] = {};
  };
  thread_local Recent recent;
  SBStream sourceStream = DobDocGetStream(source);
  SBStream destinationStream = DobDocGetStream(destination);
  const uint64_t from = SBAtomTableId(sourceStream);
  const uint64_t to = SBAtomTableId(destinationStream);
  const size_t slot = sourceAtom % 64;
  if (from != recent.from || to != recent.to) {
    recent = Recent{};
    recent.from = from;
    recent.to = to;
  } else if (to != 0 && sourceAtom != 0 && recent.sourceAtoms[slot] == sourceAtom) {
    *atomOut = recent.atoms[slot];
    return 0;
  }
  // The whole name: a shortened key would no longer match the content that uses it.
  const char* text = SBAtomText(sourceStream, sourceAtom);
  if (text == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
  const ErrorNumber err = SBAtomFromName(destinationStream, atomOut, text, SRC_LINE_FILE);
  if (err == 0 && SBAtomTableId(destinationStream) == to && to != 0) {
    recent.sourceAtoms[slot] = sourceAtom;
    recent.atoms[slot] = *atomOut;
  }
  return err;
}

ErrorNumber DobDocCopyObject(DobDoc source, DobDoc destination, MMHeap sourceHeap,
                             MMHeap destinationHeap, const DobObject* sourceObject,
                             DobObject* destinationOut, int useFunnel) {
  if (destinationOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobSetNull(destinationOut);
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  try {
    const int funnelBelowStreams =
        source->funnel != nullptr && source->funnelTarget == destination ? 1 : 0;
    CopyContext context{source, destination, sourceHeap, destinationHeap, {}, {},
                        funnelBelowStreams, {}};
    return CopyDeep(&context, sourceObject, destinationOut, useFunnel);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}
