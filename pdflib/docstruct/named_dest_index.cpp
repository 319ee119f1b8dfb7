// The index of a source's named destinations: one walk of the /Names /Dests tree (or of the
// older catalog /Dests dictionary), the same checks as a copy of the tree makes.
#include "pdflib/docstruct/named_dest_index.h"

#include <memory>
#include <new>
#include <unordered_set>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct IndexWalk {
  DobDoc document;
  MMHeap heap;
  SBAtom kids = 0, names = 0, d = 0, dests = 0;
  DAVisitedRefs visited;
  int32_t nodes = 0;
  int depth = 0;
  std::unordered_set<std::string> keysSeen;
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
uint32_t ArrayPage(const IndexWalk& walk, const DobObject* value) {
  DobObject* array = nullptr;
  if (DobResolve(value, &array, walk.heap, walk.document) != 0 || array == nullptr ||
      DobGetRawType(array) != DobArray) {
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
uint32_t ValuePage(const IndexWalk& walk, const DobObject* value) {
  if (value == nullptr) return 0;
  DobObject* resolved = nullptr;
  if (DobResolve(value, &resolved, walk.heap, walk.document) != 0 || resolved == nullptr) return 0;
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobArray) return ArrayPage(walk, resolved);
  if (type != DobDict) return 0;
  DobObject* target = nullptr;
  if (Lookup(walk, resolved, walk.d, &target) != 0 || target == nullptr) return 0;
  return ArrayPage(walk, target);
}

void AddEntry(IndexWalk& walk, DSNamedDestEntry entry) {
  DSNamedDestIndex& index = *walk.index;
  entry.page = ValuePage(walk, entry.value);
  entry.firstOfKey = walk.keysSeen.insert(entry.bytes).second;
  const uint32_t page = entry.page;
  index.entries.push_back(std::move(entry));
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
    entry.key = key;
    entry.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(byteCount));
    if (i + 1 < length) {
      DobObject* value = nullptr;
      err = DobArrayGet(names, i + 1, &value, walk.heap, walk.document);
      if (err != 0) break;
      entry.value = value;
    }
    AddEntry(walk, std::move(entry));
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
    entry.value = value;
    entry.bytes = text;
    AddEntry(walk, std::move(entry));
  }
  return err;
}

ErrorNumber BuildIndex(DobDoc source, DSNamedDestIndex* index) {
  IndexWalk walk{source, nullptr, 0, 0, 0, 0, {}, 0, 0, {}, index};
  ErrorNumber err = DobDocGetOutlinesHeap(source, &walk.heap);
  if (err == 0) err = DAMakeAtom(source, "Kids", &walk.kids);
  if (err == 0) err = DAMakeAtom(source, "Names", &walk.names);
  if (err == 0) err = DAMakeAtom(source, "D", &walk.d);
  if (err == 0) err = DAMakeAtom(source, "Dests", &walk.dests);
  DobObject* catalog = nullptr;
  if (err == 0) err = DobDocGetCatalog(source, &catalog);
  if (err != 0) return err;
  err = IndexTree(walk, catalog);
  if (err == 0) err = IndexOldDests(walk, catalog);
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
        // Nothing of a tree that cannot be walked is used: only its error.
        index->entries.clear();
        index->byPage.clear();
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
  if (document == nullptr) return;
  delete document->namedDestIndex;
  document->namedDestIndex = nullptr;
}
