// The named-destination copy: the /Names /Dests tree node by node, each destination keeping the
// source page it points at for the navigation update.
#include "pdflib/docstruct/named_dest_copy.h"

#include <new>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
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

}  // namespace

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
