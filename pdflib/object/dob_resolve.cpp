// Indirect objects: loading on first resolution, cached in the cross-reference entry, and the
// making of new ones.
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob_blocks.h"
#include "pdflib/parser/parser.h"
#include "pdflib/stream/sb.h"

namespace {

// Loads nest only when a stream's /Length names another object; a deep chain of them comes
// from a hostile file and would otherwise exhaust the stack.
constexpr int kMaxNestedLoads = 64;
thread_local int gNestedLoads = 0;

class NestedLoad {
 public:
  NestedLoad() { ++gNestedLoads; }
  ~NestedLoad() { --gNestedLoads; }
  NestedLoad(const NestedLoad&) = delete;
  NestedLoad& operator=(const NestedLoad&) = delete;
};

// Parses the object at the entry's offset into heap; the entry is marked while it loads so
// that a reference back to it fails instead of recursing.
ErrorNumber LoadEntry(XREntry* entry, MMHeap heap, DobDoc document) {
  if (entry->loading != 0 || gNestedLoads >= kMaxNestedLoads) {
    return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
  }
  SBStream stream = DobDocGetStream(document);
  ErrorNumber err = SBSeek(stream, entry->fileOffset, 1);
  if (err != 0) return err;
  const uint32_t kind = DobReadObjectHeader(stream);
  // The number reader's kinds (an integer, a reference...) are no error numbers: an offset
  // that does not lead to "n g obj" names a malformed object.
  if (kind != kOPObjectHeader) return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;

  NestedLoad nested;
  entry->loading = 1;
  DobObject value = DobNullValue();
  err = OPParseTopObject(stream, heap, &value, document);
  entry->loading = 0;
  if (err != 0) return err;
  entry->value = value;
  entry->heap = heap;
  entry->loaded = &entry->value;
  return 0;
}

// One step: the object a reference names, loaded when needed (which may be a reference again).
ErrorNumber ResolveStep(const DobObject* object, DobObject** resolvedOut, MMHeap heap,
                        DobDoc document) {
  *resolvedOut = const_cast<DobObject*>(object);
  if (document == nullptr) {
    return REPORT_ERROR(kErrNoHeapForIndirect), kErrNoHeapForIndirect;
  }
  XRTable table = DobDocGetXRefTable(document);
  if (table == nullptr) {
    *resolvedOut = nullptr;
    return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
  }
  XREntry* entry = XRPeekEntryAddress(table, static_cast<uint32_t>(object->value));
  if (entry == nullptr) {
    // Beyond the table, or an entry never written (no section listed it): nothing to load.
    *resolvedOut = nullptr;
    return 0;
  }
  if (entry->loaded != nullptr) {
    *resolvedOut = entry->loaded;
    return 0;
  }
  // A free object, and one that no section listed (-1), resolve to nothing, as in PDF, also
  // when only loaded objects are looked at.
  if (entry->fileOffset <= 0) {
    *resolvedOut = nullptr;
    return 0;
  }
  if (heap == nullptr) {
    return REPORT_ERROR(kErrNoHeapForIndirect), kErrNoHeapForIndirect;
  }
  *resolvedOut = nullptr;
  ErrorNumber err = LoadEntry(entry, heap, document);
  if (err != 0) return err;
  *resolvedOut = entry->loaded;
  return 0;
}

}  // namespace

ErrorNumber DobResolve(const DobObject* object, DobObject** resolvedOut, MMHeap heap,
                       DobDoc document) {
  if (resolvedOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *resolvedOut = const_cast<DobObject*>(object);
  // An object whose value is a reference leads on to what that names: every value taken
  // through here is the end of the chain. A chain longer than any file needs is a loop, or
  // hostile.
  for (int32_t step = 0; DobGetRawType(*resolvedOut) == DobRef; ++step) {
    if (step > kDobMaxReferenceChain) {
      *resolvedOut = nullptr;
      return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
    }
    const ErrorNumber err = ResolveStep(*resolvedOut, resolvedOut, heap, document);
    if (err != 0) return err;
  }
  return 0;
}

ErrorNumber DobLoadIfRef(const DobObject* object, MMHeap heap, DobDoc document) {
  if (DobGetRawType(object) != DobRef) return 0;
  DobObject* resolved = nullptr;
  return DobResolve(object, &resolved, heap, document);
}

uint32_t DobReadObjectHeader(SBStream stream) {
  int32_t number = 0;
  int32_t generation = 0;
  return OPParseNumber(stream, ' ', &number, &generation);
}

ErrorNumber DobMakeIndirect(const DobObject* value, DobObject* referenceOut, DobDoc document) {
  if (referenceOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  XRTable table = DobDocGetXRefTable(document);
  if (table == nullptr) return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
  const int32_t count = XRGetCount(table);
  if (count < 0) return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
  const uint32_t number = static_cast<uint32_t>(count);
  XREntry entry{};
  entry.fileOffset = 0;
  entry.value = value == nullptr ? DobNullValue() : *value;
  ErrorNumber err = XRSetEntry(table, number, &entry);
  if (err != 0) return err;
  XREntry* stored = XRGetEntryAddress(table, number);
  if (stored == nullptr) return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
  // A new object is loaded from birth: its value lives in the table.
  stored->loaded = &stored->value;
  return DobInitRef(referenceOut, number);
}
