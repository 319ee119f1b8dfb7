// The named-destination copy: the /Names /Dests tree node by node, each destination keeping the
// source page it points at for the navigation update.
#include "pdflib/docstruct/named_dest_copy.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/named_dest_index.h"
#include "pdflib/docstruct/nav_value_copy.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct TreeAtoms {
  SBAtom kids = 0, names = 0, limits = 0, d = 0;
};

// One tree copy. Nodes and arrays entered are remembered, so a /Kids array that leads back to a
// node met before ends the copy instead of making it recurse for ever.
struct TreeCopy {
  DobDoc source;
  DobDoc destination;
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  TreeAtoms from;
  TreeAtoms to;
  DAVisitedRefs visited;
  int32_t nodes = 0;
  int depth = 0;
};

ErrorNumber Malformed() {
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

ErrorNumber MakeAtoms(DobDoc document, TreeAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "Kids", &atoms->kids);
  if (err == 0) err = DAMakeAtom(document, "Names", &atoms->names);
  if (err == 0) err = DAMakeAtom(document, "Limits", &atoms->limits);
  if (err == 0) err = DAMakeAtom(document, "D", &atoms->d);
  return err;
}

ErrorNumber Put(const TreeCopy& copy, DobObject* dictionary, SBAtom key, const DobObject& value) {
  return DobDictPut(dictionary, key, value.type, value.value, copy.destinationHeap,
                    copy.destination);
}

// The value of key in a source dictionary, loaded; null when absent or naming no object.
ErrorNumber Lookup(const TreeCopy& copy, const DobObject* dictionary, SBAtom key,
                   DobObject** valueOut) {
  return DADictLookup(dictionary, key, copy.sourceHeap, copy.source, valueOut);
}

// How one element of a /Kids or /Names array is copied; index is its place in the array.
using ElementCopy = ErrorNumber (*)(TreeCopy& copy, int32_t index, const DobObject* element,
                                    DobObject* elementOut);

// A new indirect array as long as the source array, each element copied by copyElement.
ErrorNumber CopyElements(TreeCopy& copy, const DobObject* sourceArray, ElementCopy copyElement,
                         DobObject* arrayOut) {
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLength(sourceArray, &length, copy.sourceHeap, copy.source);
  if (err == 0) err = DobNewArray(arrayOut, length, 0, 1, copy.destinationHeap, copy.destination);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGet(sourceArray, i, &element, copy.sourceHeap, copy.source);
    if (err != 0) break;
    DobObject member = DobNullValue();
    err = copyElement(copy, i, element, &member);
    if (err == 0) err = DobArrayPut(arrayOut, &member, i, copy.destinationHeap, copy.destination);
  }
  return err;
}

// The value of a name: an explicit destination, or a dictionary reduced to its /D.
ErrorNumber CopyNamedValue(const TreeCopy& copy, const DobObject* value, DobObject* out) {
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(value, &resolved, copy.sourceHeap, copy.source);
  if (err != 0) return err;
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobArray) {
    return DSCopyNavDestination(resolved, out, copy.sourceHeap, copy.destinationHeap,
                                copy.source, copy.destination);
  }
  // Anything else names no destination; an empty slot keeps the pairs in step.
  if (type != DobDict) return 0;
  err = DobNewDict(out, 1, 1, copy.destinationHeap, copy.destination);
  DobObject* target = nullptr;
  if (err == 0) err = Lookup(copy, resolved, copy.from.d, &target);
  if (err != 0 || target == nullptr) return err;
  DobObject targetCopy = DobNullValue();
  err = DSCopyNavDestination(target, &targetCopy, copy.sourceHeap, copy.destinationHeap,
                             copy.source, copy.destination);
  return err != 0 ? err : Put(copy, out, copy.to.d, targetCopy);
}

// Keys and values alternate: a key string, then what it names.
ErrorNumber CopyNamesElement(TreeCopy& copy, int32_t index, const DobObject* element,
                             DobObject* elementOut) {
  if (index % 2 == 0) {
    const ErrorNumber err = DobDocCopyString(element, elementOut, copy.sourceHeap,
                                             copy.destinationHeap, copy.source, copy.destination);
    // A key that is no string: the object layer only warns, so it is reported here.
    if (err == kErrNullParameter || err == kErrStringExpected)
      return REPORT_ERROR(kErrStringExpected), kErrStringExpected;
    return err;
  }
  return element != nullptr ? CopyNamedValue(copy, element, elementOut) : 0;
}

ErrorNumber CopyNames(TreeCopy& copy, const DobObject* sourceArray, DobObject* arrayOut) {
  if (!copy.visited.Enter(sourceArray)) return Malformed();
  return CopyElements(copy, sourceArray, CopyNamesElement, arrayOut);
}

ErrorNumber CopyKids(TreeCopy& copy, const DobObject* sourceArray, DobObject* arrayOut);

ErrorNumber CopyLimits(TreeCopy& copy, const DobObject* limits, DobObject* limitsOut) {
  return DSCopyNavValue(limits, limitsOut, copy.sourceHeap, copy.destinationHeap, copy.source,
                        copy.destination, kDSNavKeepPageRefs);
}

// How one entry of a node (/Kids, /Names or /Limits) is copied.
using EntryCopy = ErrorNumber (*)(TreeCopy& copy, const DobObject* value, DobObject* valueOut);

// The value under fromKey in node, copied by copyValue into nodeOut under toKey; nothing
// happens when node has no such value.
ErrorNumber CopyEntry(TreeCopy& copy, const DobObject* node, SBAtom fromKey, SBAtom toKey,
                      EntryCopy copyValue, DobObject* nodeOut) {
  DobObject* value = nullptr;
  ErrorNumber err = Lookup(copy, node, fromKey, &value);
  if (err != 0 || value == nullptr) return err;
  DobObject valueCopy = DobNullValue();
  err = copyValue(copy, value, &valueCopy);
  return err != 0 ? err : Put(copy, nodeOut, toKey, valueCopy);
}

// One node under /Kids: its /Kids, /Names and /Limits, in that order.
ErrorNumber CopyNode(TreeCopy& copy, const DobObject* node, DobObject* nodeOut) {
  if (!copy.visited.Enter(node) || ++copy.nodes > kDSMaxNameTreeNodes) return Malformed();
  if (DobGetType(node, copy.sourceHeap, copy.source) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  ErrorNumber err = DobNewDict(nodeOut, 3, 1, copy.destinationHeap, copy.destination);
  if (err == 0) err = CopyEntry(copy, node, copy.from.kids, copy.to.kids, CopyKids, nodeOut);
  if (err == 0) err = CopyEntry(copy, node, copy.from.names, copy.to.names, CopyNames, nodeOut);
  if (err == 0) {
    err = CopyEntry(copy, node, copy.from.limits, copy.to.limits, CopyLimits, nodeOut);
  }
  return err;
}

ErrorNumber CopyKid(TreeCopy& copy, int32_t /*index*/, const DobObject* element,
                    DobObject* elementOut) {
  return CopyNode(copy, element, elementOut);
}

ErrorNumber CopyKids(TreeCopy& copy, const DobObject* sourceArray, DobObject* arrayOut) {
  if (!copy.visited.Enter(sourceArray) || copy.depth >= kDSMaxNameTreeDepth) return Malformed();
  ++copy.depth;
  const ErrorNumber err = CopyElements(copy, sourceArray, CopyKid, arrayOut);
  --copy.depth;
  return err;
}

ErrorNumber PrepareCopy(DobDoc source, DobDoc destination, MMHeap sourceHeap,
                        MMHeap destinationHeap, TreeCopy& copy) {
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  copy.source = source;
  copy.destination = destination;
  copy.sourceHeap = sourceHeap;
  copy.destinationHeap = destinationHeap;
  ErrorNumber err = MakeAtoms(source, &copy.from);
  if (err == 0) err = MakeAtoms(destination, &copy.to);
  return err;
}

// What both catalog-level copies start from: the copy prepared over the documents' outline
// heaps, the "Dests" atom of each document and each catalog.
struct CatalogCopy {
  MMHeap destinationHeap = nullptr;
  SBAtom dests = 0;
  SBAtom destinationDests = 0;
  DobObject* sourceCatalog = nullptr;
  DobObject* catalog = nullptr;
};

ErrorNumber StartCatalogCopy(DobDoc source, DobDoc destination, TreeCopy& copy,
                             CatalogCopy* start) {
  MMHeap sourceHeap = nullptr;
  ErrorNumber err = DobDocGetOutlinesHeap(source, &sourceHeap);
  if (err == 0) err = DobDocGetOutlinesHeap(destination, &start->destinationHeap);
  if (err == 0) err = PrepareCopy(source, destination, sourceHeap, start->destinationHeap, copy);
  if (err == 0) err = DAMakeAtom(source, "Dests", &start->dests);
  if (err == 0) err = DAMakeAtom(destination, "Dests", &start->destinationDests);
  if (err == 0) err = DobDocGetCatalog(source, &start->sourceCatalog);
  if (err == 0) err = DobDocGetCatalog(destination, &start->catalog);
  return err;
}

ErrorNumber CopyTree(DobDoc source, DobDoc destination, TreeCopy& copy) {
  CatalogCopy start;
  ErrorNumber err = StartCatalogCopy(source, destination, copy, &start);
  DobObject* sourceNames = nullptr;
  if (err == 0) err = Lookup(copy, start.sourceCatalog, copy.from.names, &sourceNames);
  if (err != 0 || sourceNames == nullptr) return err;

  DobObject names = DobNullValue();
  err = DobNewDict(&names, 1, 1, start.destinationHeap, destination);
  if (err == 0) err = Put(copy, start.catalog, copy.to.names, names);
  DobObject* sourceRoot = nullptr;
  if (err == 0) err = Lookup(copy, sourceNames, start.dests, &sourceRoot);
  if (err != 0 || sourceRoot == nullptr) return err;

  DobObject root = DobNullValue();
  err = DobNewDict(&root, 2, 1, start.destinationHeap, destination);
  if (err == 0) err = Put(copy, &names, start.destinationDests, root);
  if (err == 0 && !copy.visited.Enter(sourceRoot)) err = Malformed();
  if (err == 0) err = CopyEntry(copy, sourceRoot, copy.from.kids, copy.to.kids, CopyKids, &root);
  if (err == 0) {
    err = CopyEntry(copy, sourceRoot, copy.from.names, copy.to.names, CopyNames, &root);
  }
  return err;
}

// The older form of named destinations, a catalog /Dests dictionary keyed by names, carried
// like the name tree (each value by value, its page still the source's) when the source has
// no name tree of destinations; the navigation update then finds the names in the fragment.
ErrorNumber CopyOldDests(DobDoc source, DobDoc destination, TreeCopy& copy) {
  CatalogCopy start;
  ErrorNumber err = StartCatalogCopy(source, destination, copy, &start);
  DobObject* oldDests = nullptr;
  if (err == 0) err = Lookup(copy, start.sourceCatalog, start.dests, &oldDests);
  if (err != 0 || oldDests == nullptr) return err;
  err = DobResolve(oldDests, &oldDests, copy.sourceHeap, source);
  if (err != 0 || oldDests == nullptr || DobGetRawType(oldDests) != DobDict) return err;
  DobObject* sourceNames = nullptr;
  err = Lookup(copy, start.sourceCatalog, copy.from.names, &sourceNames);
  if (err != 0) return err;
  if (sourceNames != nullptr &&
      DobGetType(sourceNames, copy.sourceHeap, source) == DobDict &&
      DobDictHasKey(sourceNames, start.dests, copy.sourceHeap, source) != 0) {
    return 0;  // documents with a name tree keep to it, as before
  }
  int32_t count = 0;
  err = DobDictGetCountDirect(oldDests, &count);
  DobObject copied = DobNullValue();
  if (err == 0) err = DobNewDict(&copied, count, 1, start.destinationHeap, destination);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom sourceKey = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(oldDests, i, &sourceKey, &value);
    if (err != 0 || value == nullptr) break;
    DobObject member = DobNullValue();
    err = CopyNamedValue(copy, value, &member);
    if (err != 0) break;
    if (DobGetRawType(&member) == DobNull) continue;  // names no destination
    const char* keyText = SBAtomText(DobDocGetStream(source), sourceKey);
    if (keyText == nullptr) continue;
    SBAtom key = 0;
    err = DAMakeAtom(destination, keyText, &key);
    if (err == 0) err = Put(copy, &copied, key, member);
  }
  return err != 0 ? err : Put(copy, start.catalog, start.destinationDests, copied);
}

// One /Kids or /Names array copied on its own, by copyArray.
ErrorNumber CopyArrayAlone(EntryCopy copyArray, const DobObject* sourceArray,
                           DobObject* arrayOut, MMHeap sourceHeap, MMHeap destinationHeap,
                           DobDoc source, DobDoc destination) {
  if (sourceArray == nullptr || arrayOut == nullptr) return kErrNullParameter;
  try {
    TreeCopy copy;
    ErrorNumber err = PrepareCopy(source, destination, sourceHeap, destinationHeap, copy);
    return err != 0 ? err : copyArray(copy, sourceArray, arrayOut);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

// The entries of the names whose page the fragment holds and no earlier fragment received, in
// the order of the source's tree.
std::vector<int32_t> PickNames(const DSNamedDestIndex& index, const DAPageLinkMap* map) {
  std::vector<int32_t> picked;
  for (int32_t i = map->cursor; i < map->count; ++i) {
    const uint32_t page = map->entries[i].sourcePage;
    const auto found = index.byPage.find(page);
    if (found == index.byPage.end()) continue;
    if (DAPageLinkMapFind(map, page, nullptr, nullptr, nullptr, 0, nullptr) == 1) continue;
    picked.insert(picked.end(), found->second.begin(), found->second.end());
  }
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  return picked;
}

ErrorNumber RecordName(DAPageLinkMap* map, const DSNamedDestEntry& entry, int32_t order) {
  if (!entry.firstOfKey) return 0;
  return DAPageLinkMapAddName(map, entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()),
                              static_cast<uint32_t>(order), entry.page);
}

// The picked pairs as the /Names array of a tree of one level.
ErrorNumber CopyPickedTree(TreeCopy& copy, const CatalogCopy& start,
                           const DSNamedDestIndex& index, const std::vector<int32_t>& picked,
                           DAPageLinkMap* map) {
  DobObject names = DobNullValue();
  ErrorNumber err = DobNewDict(&names, 1, 1, start.destinationHeap, copy.destination);
  if (err == 0) err = Put(copy, start.catalog, copy.to.names, names);
  if (err != 0 || !index.hasTree) return err;
  DobObject root = DobNullValue();
  err = DobNewDict(&root, 1, 1, start.destinationHeap, copy.destination);
  if (err == 0) err = Put(copy, &names, start.destinationDests, root);
  DobObject pairs = DobNullValue();
  const auto length = static_cast<int32_t>(2 * picked.size());
  if (err == 0) err = DobNewArray(&pairs, length, 0, 1, start.destinationHeap, copy.destination);
  for (size_t k = 0; err == 0 && k < picked.size(); ++k) {
    const DSNamedDestEntry& entry = index.entries[static_cast<size_t>(picked[k])];
    // The key as a copy of the source's string makes it: its bytes, written literally.
    DobObject key = DobNullValue();
    err = DobInitString(&key, reinterpret_cast<const unsigned char*>(entry.bytes.data()),
                        static_cast<int32_t>(entry.bytes.size()), start.destinationHeap,
                        copy.destination, 0);
    DobObject value = DobNullValue();
    if (err == 0) err = CopyNamedValue(copy, entry.Value(), &value);
    const auto at = static_cast<int32_t>(2 * k);
    if (err == 0) err = DobArrayPut(&pairs, &key, at, start.destinationHeap, copy.destination);
    if (err == 0) {
      err = DobArrayPut(&pairs, &value, at + 1, start.destinationHeap, copy.destination);
    }
    if (err == 0) err = RecordName(map, entry, picked[k]);
  }
  return err != 0 ? err : Put(copy, &root, copy.to.names, pairs);
}

// The picked names of the older catalog /Dests dictionary.
ErrorNumber CopyPickedOldDests(TreeCopy& copy, const CatalogCopy& start,
                               const DSNamedDestIndex& index, const std::vector<int32_t>& picked,
                               DAPageLinkMap* map) {
  DobObject copied = DobNullValue();
  ErrorNumber err = DobNewDict(&copied, static_cast<int32_t>(picked.size()), 1,
                               start.destinationHeap, copy.destination);
  for (size_t k = 0; err == 0 && k < picked.size(); ++k) {
    const DSNamedDestEntry& entry = index.entries[static_cast<size_t>(picked[k])];
    DobObject member = DobNullValue();
    err = CopyNamedValue(copy, entry.Value(), &member);
    if (err != 0) break;
    if (DobGetRawType(&member) == DobNull) continue;  // names no destination
    SBAtom key = 0;
    err = DAMakeAtom(copy.destination, entry.bytes.c_str(), &key);
    if (err == 0) err = Put(copy, &copied, key, member);
    if (err == 0) err = RecordName(map, entry, picked[k]);
  }
  return err != 0 ? err : Put(copy, start.catalog, start.destinationDests, copied);
}

ErrorNumber CopyPickedNames(DobDoc source, DobDoc destination, DAPageLinkMap* map) {
  const DSNamedDestIndex* index = nullptr;
  ErrorNumber err = DSGetNamedDestIndex(source, &index);
  if (err != 0) return err;
  if (index->status != 0) return index->status;
  TreeCopy copy;
  CatalogCopy start;
  err = StartCatalogCopy(source, destination, copy, &start);
  if (err != 0) return err;
  // The values of a fragment's names are read into memory a purge frees, as the index read
  // them: a long split reads every value of the tree.
  if (source->objectHeap != nullptr) copy.sourceHeap = source->objectHeap;
  const std::vector<int32_t> picked = PickNames(*index, map);
  if (index->hasNames) err = CopyPickedTree(copy, start, *index, picked, map);
  if (err == 0 && index->oldForm) err = CopyPickedOldDests(copy, start, *index, picked, map);
  return err;
}

}  // namespace

ErrorNumber DSCopyNamedDests(DobDoc source, DobDoc destination, DAPageLinkMap* map) {
  if (map == nullptr) return DSCopyNamedDests(source, destination);
  try {
    return CopyPickedNames(source, destination, map);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCopyNamedDests(DobDoc source, DobDoc destination) {
  try {
    TreeCopy copy;
    ErrorNumber err = CopyTree(source, destination, copy);
    if (err != 0) return err;
    TreeCopy old;
    return CopyOldDests(source, destination, old);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCopyNameTreeKids(const DobObject* sourceArray, DobObject* arrayOut,
                               MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                               DobDoc destination) {
  return CopyArrayAlone(CopyKids, sourceArray, arrayOut, sourceHeap, destinationHeap, source,
                        destination);
}

ErrorNumber DSCopyNameTreeNames(const DobObject* sourceArray, DobObject* arrayOut,
                                MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                DobDoc destination) {
  return CopyArrayAlone(CopyNames, sourceArray, arrayOut, sourceHeap, destinationHeap, source,
                        destination);
}
