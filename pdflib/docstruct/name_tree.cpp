// Named destinations: the /Limits descent of the destination resolver and the exhaustive search
// of the navigation update.
#include "pdflib/docstruct/name_tree.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pdflib/actions/da_support.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// A borrowed view of bytes with an explicit length; nothing here frees the bytes, and they need no
// terminating zero.
struct ByteText {
  const unsigned char* bytes;
  int32_t length;
};

// Byte-wise order of unsigned bytes; a text that is a prefix of the other sorts first. Lengths
// take part, so keys with zero bytes (UTF-16 text) are told apart.
int CompareBytes(ByteText a, ByteText b) {
  // Compares only the shared prefix first; for "ab" against "abc" the two bytes match, so the
  // lengths 2 and 3 decide and the result is -1.
  const int32_t common = std::min(a.length, b.length);
  // Skipping memcmp when either text is empty keeps it from being handed zero bytes from a
  // possibly null pointer.
  if (common > 0) {
    const int order = std::memcmp(a.bytes, b.bytes, static_cast<size_t>(common));
    if (order != 0) return order;
  }
  // Gives -1, 0 or 1 without subtracting the lengths.
  return (a.length > b.length) - (a.length < b.length);
}

// True only when the object reads as a string with non-null bytes; a zero-length string with bytes
// still counts.
bool StringText(const DobObject* object, MMHeap heap, DobDoc document, ByteText* textOut) {
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (DobGetString(object, &bytes, &length, heap, document) != 0 || bytes == nullptr) return false;
  *textOut = {bytes, length};
  return true;
}

// The dictionary value of key in node, or null when it is absent or cannot be read.
DobObject* DictValue(const DobObject* node, SBAtom key, MMHeap heap, DobDoc document) {
  DobObject* value = nullptr;
  if (DobDictGet(node, key, &value, heap, document) != 0) return nullptr;
  return value;
}

// The null check comes first, so the type is never asked of a missing object.
bool IsArray(const DobObject* object, MMHeap heap, DobDoc document) {
  return object != nullptr && DobGetType(object, heap, document) == DobArray;
}

// -1 on a failed read makes every caller's loop `i < length` run zero times.
int32_t ArrayLength(const DobObject* array, MMHeap heap, DobDoc document) {
  int32_t length = 0;
  if (DobArrayGetLength(array, &length, heap, document) != 0) return -1;
  return length;
}

DobObject* ArrayElement(const DobObject* array, int32_t index, MMHeap heap, DobDoc document) {
  DobObject* element = nullptr;
  if (DobArrayGet(array, index, &element, heap, document) != 0) return nullptr;
  return element;
}

// Atoms made per document by DAMakeAtom; the resolver leaves d at 0, and only the exhaustive
// search uses it.
struct TreeAtoms {
  SBAtom kids = 0;
  SBAtom names = 0;
  SBAtom limits = 0;
  SBAtom d = 0;
};

// The first kid whose /Limits hold the text.
const DobObject* ChooseKid(const DobObject* kids, ByteText text, const TreeAtoms& atoms,
                           MMHeap heap, DobDoc document) {
  // A linear scan in array order: when ranges overlap the earlier kid wins, and kids that are not
  // dictionaries or lack two readable /Limits strings are skipped.
  const int32_t length = ArrayLength(kids, heap, document);
  for (int32_t i = 0; i < length; ++i) {
    const DobObject* kid = ArrayElement(kids, i, heap, document);
    if (kid == nullptr || DobGetType(kid, heap, document) != DobDict) continue;
    const DobObject* limits = DictValue(kid, atoms.limits, heap, document);
    if (!IsArray(limits, heap, document)) continue;
    ByteText first{};
    ByteText last{};
    if (!StringText(ArrayElement(limits, 0, heap, document), heap, document, &first)) continue;
    if (!StringText(ArrayElement(limits, 1, heap, document), heap, document, &last)) continue;
    // Both bounds are inclusive: with limits ("a", "m"), the texts "a", "c" and "m" all choose
    // this kid.
    if (CompareBytes(text, first) >= 0 && CompareBytes(text, last) <= 0) return kid;
  }
  return nullptr;
}

// The element after the first key equal to the text.
const DobObject* FindKey(const DobObject* pairs, ByteText text, MMHeap heap, DobDoc document) {
  // Steps over key/value pairs; a non-string key is skipped with its value.
  const int32_t length = ArrayLength(pairs, heap, document);
  for (int32_t i = 0; i < length; i += 2) {
    ByteText key{};
    if (!StringText(ArrayElement(pairs, i, heap, document), heap, document, &key)) continue;
    if (CompareBytes(text, key) != 0) continue;
    // A matching key in the last slot has no value: with length 5, a match at 4 gives 5, not below
    // 5, so null.
    return i + 1 < length ? ArrayElement(pairs, i + 1, heap, document) : nullptr;
  }
  return nullptr;
}

// Descends the /Dests tree by /Limits, one node per level.
const DobObject* LookUpInTree(const DobObject* node, ByteText text, const TreeAtoms& atoms,
                              MMHeap heap, DobDoc document) {
  // The visited set stops a cycle of nodes, and the depth bound stops a chain that is merely long;
  // either ends the lookup as not found.
  DAVisitedRefs visited;
  for (int depth = 0; depth < kDSMaxNameTreeDepth; ++depth) {
    if (!visited.Enter(node)) return nullptr;
    if (node == nullptr || DobGetType(node, heap, document) != DobDict) return nullptr;
    const DobObject* kids = DictValue(node, atoms.kids, heap, document);
    // /Kids wins over /Names in the same node; when ChooseKid finds no kid, the null node ends the
    // next pass.
    if (IsArray(kids, heap, document)) {
      node = ChooseKid(kids, text, atoms, heap, document);
      continue;
    }
    const DobObject* pairs = DictValue(node, atoms.names, heap, document);
    if (IsArray(pairs, heap, document)) return FindKey(pairs, text, heap, document);
    return nullptr;
  }
  // Reaching kDSMaxNameTreeDepth counts as not found.
  return nullptr;
}

// The older form: a catalog /Dests dictionary keyed by names.
ErrorNumber LookUpOldDests(const DobObject* dests, ByteText text, const DobObject** valueOut,
                           MMHeap heap, DobDoc document) {
  // A name holds no zero byte, so such a text names nothing here.
  if (text.length <= 0 || text.bytes == nullptr) return 0;
  // Keys of the older form are atoms made from C strings, so an embedded zero would cut the key
  // short.
  if (std::memchr(text.bytes, 0, static_cast<size_t>(text.length)) != nullptr) return 0;
  // The copy adds the terminating zero that DAMakeAtom needs, since string bytes carry none.
  const std::string key(reinterpret_cast<const char*>(text.bytes),
                        static_cast<size_t>(text.length));
  SBAtom atom = 0;
  ErrorNumber err = DAMakeAtom(document, key.c_str(), &atom);
  if (err != 0) return err;
  DobObject* value = nullptr;
  err = DobDictGet(dests, atom, &value, heap, document);
  if (err != 0) return err;
  *valueOut = value;
  return 0;
}

}  // namespace

// Only null parameters or a failed atom give an error; a name that is absent returns 0 with
// *valueOut null.
ErrorNumber DSResolveNamedDest(const DobObject* destination, const DobObject** valueOut,
                               MMHeap heap, DobDoc document) {
  if (destination == nullptr || valueOut == nullptr || DobDocIsInvalid(document)) {
    REPORT_WARNING(kErrNullParameter);
    return kErrNullParameter;
  }
  const uint32_t type = DobGetType(destination, heap, document);
  // An explicit destination, such as an array, is its own value.
  if (type != DobName && type != DobString) {
    *valueOut = destination;
    return 0;
  }
  *valueOut = nullptr;

  ByteText text{};
  // A name yields its atom text measured by strlen; a string yields its raw bytes, which may hold
  // zeros.
  if (type == DobName) {
    SBAtom atom = 0;
    if (DobGetName(destination, &atom, heap, document) != 0) return 0;
    const char* name = SBAtomText(DobDocGetStream(document), atom);
    if (name == nullptr) return 0;
    text = {reinterpret_cast<const unsigned char*>(name),
            static_cast<int32_t>(std::strlen(name))};
  } else if (!StringText(destination, heap, document, &text)) {
    return 0;
  }

  const DobObject* catalog = document->catalog;
  if (catalog == nullptr || DobGetType(catalog, heap, document) != DobDict) return 0;
  TreeAtoms atoms;
  SBAtom namesKey = 0;
  SBAtom destsKey = 0;
  // The chain stops at the first failure; atoms.d stays 0, as LookUpInTree never reads it.
  ErrorNumber err = DAMakeAtom(document, "Names", &namesKey);
  if (err == 0) err = DAMakeAtom(document, "Dests", &destsKey);
  if (err == 0) err = DAMakeAtom(document, "Kids", &atoms.kids);
  if (err == 0) err = DAMakeAtom(document, "Limits", &atoms.limits);
  if (err != 0) return err;
  // One atom serves both the catalog's /Names and the leaves' /Names arrays.
  atoms.names = namesKey;

  const DobObject* names = DictValue(catalog, namesKey, heap, document);
  // Once the catalog has a /Names dictionary, its tree alone decides, even when it holds no
  // /Dests.
  if (names != nullptr && DobGetType(names, heap, document) == DobDict) {
    const DobObject* root = DictValue(names, destsKey, heap, document);
    *valueOut = LookUpInTree(root, text, atoms, heap, document);
    return 0;
  }
  // The older /Dests dictionary is read only when the catalog has no /Names dictionary.
  const DobObject* dests = DictValue(catalog, destsKey, heap, document);
  if (dests == nullptr || DobGetType(dests, heap, document) != DobDict) return 0;
  return LookUpOldDests(dests, text, valueOut, heap, document);
}

// ---- The exhaustive search -------------------------------------------------------------------

namespace {

// One visited set spans the whole search, so each node or array is searched at most once.
struct SearchState {
  TreeAtoms atoms;
  ByteText name;
  MMHeap heap;
  DobDoc document;
  DAVisitedRefs visited;
};

// The page a destination array points at: the object number of a reference, the value of an
// integer; 0 for anything else.
uint32_t PageNumberOf(const DobObject* element) {
  // The raw type is read without resolving, so a reference yields its object number rather than
  // the page object.
  const uint32_t type = DobGetRawType(element);
  if (type == DobRef || type == DobInt) return static_cast<uint32_t>(element->value);
  return 0;
}

// Returns 1 whenever a first element exists, even when PageNumberOf gives 0 for it.
int FirstElementPage(const DobObject* array, SearchState& state, uint32_t* pageNumberOut) {
  if (!IsArray(array, state.heap, state.document)) return 0;
  if (ArrayLength(array, state.heap, state.document) < 1) return 0;
  const DobObject* first = ArrayElement(array, 0, state.heap, state.document);
  if (first == nullptr) return 0;
  *pageNumberOut = PageNumberOf(first);
  return 1;
}

// The page of a named destination's value: an array, or a dictionary with /D.
int DestinationPage(const DobObject* value, SearchState& state, uint32_t* pageNumberOut) {
  // A dictionary's /D must hold the array itself; FirstElementPage rejects anything else.
  const uint32_t type = DobGetType(value, state.heap, state.document);
  if (type == DobArray) return FirstElementPage(value, state, pageNumberOut);
  if (type == DobDict) {
    const DobObject* d = DictValue(value, state.atoms.d, state.heap, state.document);
    return d == nullptr ? 0 : FirstElementPage(d, state, pageNumberOut);
  }
  return 0;
}

int SearchNames(const DobObject* names, SearchState& state, uint32_t* pageNumberOut) {
  if (!state.visited.Enter(names)) return 0;
  const int32_t length = ArrayLength(names, state.heap, state.document);
  // k + 1 < length drops a trailing key without a value: with length 5, only k = 0 and 2 are
  // tried.
  for (int32_t k = 0; k + 1 < length; k += 2) {
    ByteText key{};
    if (!StringText(ArrayElement(names, k, state.heap, state.document), state.heap,
                    state.document, &key)) {
      // A non-string key ends the search of this array, unlike FindKey, which skips it.
      return 0;
    }
    // Exact byte equality with lengths compared first; no order is assumed, so /Limits plays no
    // part.
    if (key.length != state.name.length) continue;
    if (key.length > 0 &&
        std::memcmp(key.bytes, state.name.bytes, static_cast<size_t>(key.length)) != 0) {
      continue;
    }
    const DobObject* value = ArrayElement(names, k + 1, state.heap, state.document);
    // The first matching key decides; later duplicates are not tried even when this value yields
    // no page.
    return DestinationPage(value, state, pageNumberOut);
  }
  return 0;
}

int SearchKids(const DobObject* kids, SearchState& state, int depth, uint32_t* pageNumberOut) {
  // Depth counts /Kids levels from 0 at the array passed in; at kDSMaxNameTreeDepth the branch
  // yields nothing.
  if (depth >= kDSMaxNameTreeDepth || !state.visited.Enter(kids)) return 0;
  const int32_t length = ArrayLength(kids, state.heap, state.document);
  for (int32_t i = 0; i < length; ++i) {
    const DobObject* kid = ArrayElement(kids, i, state.heap, state.document);
    // A missing element ends the search of the whole array, not just this kid.
    if (kid == nullptr) return 0;
    // A node met before was searched already (or is an ancestor of this one).
    if (!state.visited.Enter(kid)) continue;
    DobObject* grandKids = nullptr;
    if (DobDictGet(kid, state.atoms.kids, &grandKids, state.heap, state.document) != 0) return 0;
    // Depth-first: a kid's descendants are searched before its own /Names.
    if (grandKids != nullptr && SearchKids(grandKids, state, depth + 1, pageNumberOut) == 1) {
      return 1;
    }
    DobObject* names = nullptr;
    if (DobDictGet(kid, state.atoms.names, &names, state.heap, state.document) != 0) return 0;
    if (names != nullptr && SearchNames(names, state, pageNumberOut) == 1) return 1;
  }
  return 0;
}

bool PrepareSearch(DobDoc document, MMHeap heap, const void* name, int32_t length,
                   SearchState& state) {
  // A null name is accepted only with length 0.
  if (DobDocIsInvalid(document) || length < 0 || (name == nullptr && length > 0)) return false;
  state.heap = heap;
  state.document = document;
  state.name = {static_cast<const unsigned char*>(name), length};
  // The && chain stops at the first failed atom; the search never reads limits.
  return DAMakeAtom(document, "Names", &state.atoms.names) == 0 &&
         DAMakeAtom(document, "Kids", &state.atoms.kids) == 0 &&
         DAMakeAtom(document, "D", &state.atoms.d) == 0;
}

}  // namespace

// Searches one /Kids array on its own; bad parameters give 0, as does a name that is not found.
int DSFindNamedDestInKids(const DobObject* kids, MMHeap heap, DobDoc document, const void* name,
                          int32_t length, uint32_t* pageNumberOut) {
  SearchState state;
  if (pageNumberOut == nullptr || !PrepareSearch(document, heap, name, length, state)) return 0;
  return SearchKids(kids, state, 0, pageNumberOut);
}

// Searches one flat /Names pair array on its own.
int DSFindNamedDestInNames(const DobObject* names, MMHeap heap, DobDoc document,
                           const void* name, int32_t length, uint32_t* pageNumberOut) {
  SearchState state;
  if (pageNumberOut == nullptr || !PrepareSearch(document, heap, name, length, state)) return 0;
  return SearchNames(names, state, pageNumberOut);
}

int DSFindNamedDest(DobDoc document, const void* name, int32_t length, uint32_t* pageNumberOut) {
  if (pageNumberOut == nullptr || DobDocIsInvalid(document)) return 0;
  MMHeap heap = nullptr;
  // The search reads objects through the document's outlines heap.
  if (DobDocGetOutlinesHeap(document, &heap) != 0) return 0;
  SearchState state;
  SBAtom dests = 0;
  if (!PrepareSearch(document, heap, name, length, state)) return 0;
  if (DAMakeAtom(document, "Dests", &dests) != 0) return 0;
  const DobObject* catalog = document->catalog;
  const DobObject* names = DictValue(catalog, state.atoms.names, heap, document);
  const DobObject* root = names == nullptr ? nullptr : DictValue(names, dests, heap, document);
  // The root's /Kids are searched before its own /Names pairs, and both are tried.
  if (root != nullptr) {
    const DobObject* kids = DictValue(root, state.atoms.kids, heap, document);
    if (kids != nullptr && SearchKids(kids, state, 0, pageNumberOut) == 1) return 1;
    const DobObject* pairs = DictValue(root, state.atoms.names, heap, document);
    if (pairs != nullptr && SearchNames(pairs, state, pageNumberOut) == 1) return 1;
  }
  // The older form, a catalog /Dests dictionary keyed by names.
  const DobObject* oldDests = DictValue(catalog, dests, heap, document);
  // The older dictionary is still tried when the tree lacks the name or is absent.
  if (oldDests == nullptr || DobGetType(oldDests, heap, document) != DobDict) return 0;
  const DobObject* value = nullptr;
  // LookUpOldDests never matches a name holding a zero byte, so such a name gives 0 here.
  if (LookUpOldDests(oldDests, state.name, &value, heap, document) != 0 || value == nullptr)
    return 0;
  // The stored value yields a page the same way as a tree value: an array, or a dictionary's /D.
  return DestinationPage(value, state, pageNumberOut);
}
