// The index of a source's named destinations: one walk of the /Names /Dests tree (or of the
// older catalog /Dests dictionary), the same checks as a copy of the tree makes.
#include "pdflib/docstruct/named_dest_index.h"

#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/document/purge.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// The values of the tree are read into a heap of their own and forgotten as soon as their
// page is known: a book's tree names tens of thousands, and the index keeps only each one's
// reference and page. A value whose reading read further objects (a stream's /Length) may have
// left them loaded there: that heap then stays with the index until the index goes.
class ValueReader {
 public:
  explicit ValueReader(DobDoc document) : document_(document) {}
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;
  ~ValueReader() { DobDocDropHeap(document_, heap_); }

  ErrorNumber Heap(MMHeap* heapOut) {
    if (heap_ == nullptr) {
      const ErrorNumber err = MMCreateHeap(&heap_, kHeapBytes, SRC_LINE_FILE, 1);
      if (err != 0) return err;
    }
    *heapOut = heap_;
    return 0;
  }
  // Notes the object a reference names, loaded (possibly) by this value's reading.
  void Touched(const DobObject* reference) {
    if (DobGetRawType(reference) != DobRef) return;
    XREntry* entry = XRPeekEntryAddress(DobDocGetXRefTable(document_),
                                        static_cast<uint32_t>(DobGetRawValue(reference)));
    if (entry != nullptr) touched_.push_back(entry);
  }
  void Met(const DobObject* resolved) {
    if (DobGetRawType(resolved) == DobStream) kept_ = true;
  }
  // The value is done with: what it loaded here is forgotten, and every so many values the
  // heap is made anew.
  void Done() {
    for (XREntry* entry : touched_) {
      if (entry->loaded != nullptr && entry->heap == heap_) entry->loaded = nullptr;
    }
    touched_.clear();
    if (++read_ % kValuesPerHeap == 0 && !kept_ && heap_ != nullptr) {
      MMDestroyHeap(heap_);
      heap_ = nullptr;
    }
  }
  // The heap, to go with the index when it may hold objects still loaded; else freed.
  MMHeap Release() {
    MMHeap kept = kept_ ? heap_ : nullptr;
    if (kept != nullptr) heap_ = nullptr;
    return kept;
  }

 private:
  static constexpr uint32_t kHeapBytes = 64 * 1024;
  static constexpr int32_t kValuesPerHeap = 2048;
  DobDoc document_;
  MMHeap heap_ = nullptr;
  std::vector<XREntry*> touched_;
  int32_t read_ = 0;
  bool kept_ = false;
};

struct IndexWalk {
  IndexWalk(DobDoc doc, DSNamedDestIndex* made) : document(doc), values(doc), index(made) {}
  DobDoc document;
  MMHeap heap = nullptr;
  SBAtom kids = 0, names = 0, d = 0, dests = 0;
  DAVisitedRefs visited;
  int32_t nodes = 0;
  int depth = 0;
  // The keys met, viewing the entries' own bytes (an entry never moves).
  std::unordered_set<std::string_view> keysSeen;
  ValueReader values;
  DSNamedDestIndex* index;
};

ErrorNumber Malformed() {
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

ErrorNumber Lookup(const IndexWalk& walk, const DobObject* dictionary, SBAtom key,
                   DobObject** valueOut) {
  return DADictLookup(dictionary, key, walk.heap, walk.document, valueOut);
}

// Object number of the page element 0 of a destination array names; 0 when it names none.
uint32_t ArrayPage(IndexWalk& walk, MMHeap heap, const DobObject* value) {
  DobObject* array = nullptr;
  walk.values.Touched(value);
  if (DobResolve(value, &array, heap, walk.document) != 0 || array == nullptr ||
      DobGetRawType(array) != DobArray) {
    if (array != nullptr) walk.values.Met(array);
    return 0;
  }
  int32_t length = 0;
  DobObject* first = nullptr;
  if (DobArrayGetLengthDirect(array, &length) != 0 || length < 1 ||
      DobArrayGetDirect(array, 0, &first) != 0 || first == nullptr ||
      DobGetRawType(first) != DobRef) {
    return 0;
  }
  return static_cast<uint32_t>(DobGetRawValue(first));
}

// The page a named value leads to: an explicit destination, or a dictionary's /D.
uint32_t ValuePage(IndexWalk& walk, const DobObject* value) {
  if (value == nullptr) return 0;
  MMHeap heap = nullptr;
  if (walk.values.Heap(&heap) != 0) return 0;
  walk.values.Touched(value);
  DobObject* resolved = nullptr;
  if (DobResolve(value, &resolved, heap, walk.document) != 0 || resolved == nullptr) return 0;
  walk.values.Met(resolved);
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobArray) return ArrayPage(walk, heap, resolved);
  if (type != DobDict) return 0;
  DobObject* target = nullptr;
  if (DADictLookup(resolved, walk.d, heap, walk.document, &target) != 0 || target == nullptr) {
    return 0;
  }
  return ArrayPage(walk, heap, target);
}

// The entry's value: a reference is kept as it is, anything else where it stands.
void AddEntry(IndexWalk& walk, DSNamedDestEntry entry, const DobObject* value) {
  DSNamedDestIndex& index = *walk.index;
  entry.value = nullptr;
  entry.reference = DobNullValue();
  if (value != nullptr && DobGetRawType(value) == DobRef) {
    entry.reference = *value;
  } else if (value != nullptr) {
    entry.value = value;
    index.pointsIntoLoaded = true;
  }
  entry.page = ValuePage(walk, entry.Value());
  walk.values.Done();
  const uint32_t page = entry.page;
  index.entries.push_back(std::move(entry));
  DSNamedDestEntry& added = index.entries.back();
  added.firstOfKey = walk.keysSeen.insert(added.bytes).second;
  if (page != 0) index.byPage[page].push_back(static_cast<int32_t>(index.entries.size() - 1));
}

// Keys and values alternate: a key string, then what it names.
ErrorNumber IndexNames(IndexWalk& walk, const DobObject* names) {
  if (!walk.visited.Enter(names)) return Malformed();
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLength(names, &length, walk.heap, walk.document);
  for (int32_t i = 0; err == 0 && i < length; i += 2) {
    DSNamedDestEntry entry{};
    DobObject* key = nullptr;
    err = DobArrayGet(names, i, &key, walk.heap, walk.document);
    if (err != 0) break;
    const unsigned char* bytes = nullptr;
    int32_t byteCount = 0;
    if (key == nullptr || DobGetType(key, walk.heap, walk.document) != DobString ||
        DobGetString(key, &bytes, &byteCount, walk.heap, walk.document) != 0) {
      return REPORT_ERROR(kErrStringExpected), kErrStringExpected;
    }
    entry.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(byteCount));
    DobObject* value = nullptr;
    if (i + 1 < length) {
      err = DobArrayGet(names, i + 1, &value, walk.heap, walk.document);
      if (err != 0) break;
    }
    AddEntry(walk, std::move(entry), value);
  }
  return err;
}

ErrorNumber IndexKids(IndexWalk& walk, const DobObject* kids);
ErrorNumber IndexKidsAndNames(IndexWalk& walk, const DobObject* node);

// One node under /Kids: its /Kids, then its /Names.
ErrorNumber IndexNode(IndexWalk& walk, const DobObject* node) {
  if (!walk.visited.Enter(node) || ++walk.nodes > kDSMaxNameTreeNodes) return Malformed();
  if (DobGetType(node, walk.heap, walk.document) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  return IndexKidsAndNames(walk, node);
}

// A node's /Kids, then its own /Names pairs.
ErrorNumber IndexKidsAndNames(IndexWalk& walk, const DobObject* node) {
  DobObject* kids = nullptr;
  ErrorNumber err = Lookup(walk, node, walk.kids, &kids);
  if (err == 0 && kids != nullptr) err = IndexKids(walk, kids);
  DobObject* names = nullptr;
  if (err == 0) err = Lookup(walk, node, walk.names, &names);
  if (err == 0 && names != nullptr) err = IndexNames(walk, names);
  return err;
}

ErrorNumber IndexKids(IndexWalk& walk, const DobObject* kids) {
  if (!walk.visited.Enter(kids) || walk.depth >= kDSMaxNameTreeDepth) return Malformed();
  ++walk.depth;
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLength(kids, &length, walk.heap, walk.document);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* kid = nullptr;
    err = DobArrayGet(kids, i, &kid, walk.heap, walk.document);
    if (err == 0) err = IndexNode(walk, kid);
  }
  --walk.depth;
  return err;
}

ErrorNumber IndexTree(IndexWalk& walk, const DobObject* catalog) {
  DobObject* names = nullptr;
  ErrorNumber err = Lookup(walk, catalog, walk.names, &names);
  if (err != 0 || names == nullptr) return err;
  walk.index->hasNames = true;
  DobObject* root = nullptr;
  err = Lookup(walk, names, walk.dests, &root);
  if (err != 0 || root == nullptr) return err;
  walk.index->hasTree = true;
  if (!walk.visited.Enter(root)) return Malformed();
  return IndexKidsAndNames(walk, root);
}

// The older catalog /Dests dictionary, used only by documents without a tree of destinations.
ErrorNumber IndexOldDests(IndexWalk& walk, const DobObject* catalog) {
  DobObject* oldDests = nullptr;
  ErrorNumber err = Lookup(walk, catalog, walk.dests, &oldDests);
  if (err != 0 || oldDests == nullptr) return err;
  err = DobResolve(oldDests, &oldDests, walk.heap, walk.document);
  if (err != 0 || oldDests == nullptr || DobGetRawType(oldDests) != DobDict) return err;
  DobObject* names = nullptr;
  err = Lookup(walk, catalog, walk.names, &names);
  if (err != 0) return err;
  if (names != nullptr && DobGetType(names, walk.heap, walk.document) == DobDict &&
      DobDictHasKey(names, walk.dests, walk.heap, walk.document) != 0) {
    return 0;  // documents with a name tree keep to it
  }
  walk.index->oldForm = true;
  int32_t count = 0;
  err = DobDictGetCountDirect(oldDests, &count);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    DSNamedDestEntry entry{};
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(oldDests, i, &entry.atom, &value);
    if (err != 0 || value == nullptr) break;
    const char* text = SBAtomText(DobDocGetStream(walk.document), entry.atom);
    if (text == nullptr) continue;
    entry.bytes = text;
    AddEntry(walk, std::move(entry), value);
  }
  return err;
}

ErrorNumber BuildIndex(DobDoc source, DSNamedDestIndex* index) {
  IndexWalk walk(source, index);
  // The tree is read once into memory a purge frees: what the index needs of it, it keeps.
  walk.heap = source->objectHeap;
  ErrorNumber err = walk.heap != nullptr ? 0 : DobDocGetOutlinesHeap(source, &walk.heap);
  if (err == 0) err = DAMakeAtom(source, "Kids", &walk.kids);
  if (err == 0) err = DAMakeAtom(source, "Names", &walk.names);
  if (err == 0) err = DAMakeAtom(source, "D", &walk.d);
  if (err == 0) err = DAMakeAtom(source, "Dests", &walk.dests);
  DobObject* catalog = nullptr;
  if (err == 0) err = DobDocGetCatalog(source, &catalog);
  if (err != 0) return err;
  err = IndexTree(walk, catalog);
  if (err == 0) err = IndexOldDests(walk, catalog);
  index->valueHeap = walk.values.Release();
  return err;
}

}  // namespace

ErrorNumber DSGetNamedDestIndex(DobDoc source, const DSNamedDestIndex** indexOut) {
  if (indexOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *indexOut = nullptr;
  if (DobDocIsInvalid(source)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (source->namedDestIndex == nullptr) {
    try {
      std::unique_ptr<DSNamedDestIndex> index(new DSNamedDestIndex);
      index->status = BuildIndex(source, index.get());
      if (index->status != 0) {
        // Nothing of a tree that cannot be walked is used: only its error, said again by the
        // walk after each purge.
        index->entries.clear();
        index->byPage.clear();
        index->pointsIntoLoaded = true;
      }
      source->namedDestIndex = index.release();
    } catch (const std::bad_alloc&) {
      return REPORT_ERROR(kErrNoMem), kErrNoMem;
    }
  }
  *indexOut = source->namedDestIndex;
  return 0;
}

void DSForgetNamedDestIndex(DobDoc document) {
  if (document == nullptr || document->namedDestIndex == nullptr) return;
  DobDocDropHeap(document, document->namedDestIndex->valueHeap);
  delete document->namedDestIndex;
  document->namedDestIndex = nullptr;
}

void DSForgetNamedDestIndexLoaded(DobDoc document) {
  if (document != nullptr && document->namedDestIndex != nullptr &&
      document->namedDestIndex->pointsIntoLoaded) {
    DSForgetNamedDestIndex(document);
  }
}
