// Helpers shared by the page-tree sources.
#include <algorithm>

#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/xref.h"

ErrorNumber DSMakeAtom(DobDoc document, const char* text, SBAtom* atomOut) {
  return SBAtomFromName(DobDocGetStream(document), atomOut, text, SRC_LINE_FILE);
}

ErrorNumber DSMakeTreeAtoms(DobDoc document, DSTreeAtoms* atoms) {
  const struct {
    const char* text;
    SBAtom* atom;
  } names[] = {
      {"Kids", &atoms->kids},         {"Count", &atoms->count},
      {"Type", &atoms->type},         {"Page", &atoms->page},
      {"MediaBox", &atoms->mediaBox}, {"CropBox", &atoms->cropBox},
      {"Resources", &atoms->resources}, {"Rotate", &atoms->rotate},
  };
  // Stops at the first failure, leaving the remaining atoms in *atoms as they were.
  for (const auto& name : names) {
    ErrorNumber err = DSMakeAtom(document, name.text, name.atom);
    if (err != 0) return err;
  }
  return 0;
}

DobObject* DSPeekLoaded(const DobObject* value, DobDoc document) {
  // To the end of a chain of loaded references, as a resolution goes.
  for (int32_t step = 0; value != nullptr && DobGetRawType(value) == DobRef; ++step) {
    // Gives null when an entry along the chain is not loaded, the document or its table is
    // unusable, or the chain runs past kDobMaxReferenceChain steps; nothing is loaded from the
    // file.
    if (step > kDobMaxReferenceChain || DobDocIsInvalid(document) || document->xref == nullptr) {
      return nullptr;
    }
    XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(value->value));
    value = entry == nullptr ? nullptr : entry->loaded;
  }
  return const_cast<DobObject*>(value);
}

DobObject* DSFindWithoutLoading(const DobObject* dictionary, SBAtom key) {
  int32_t count = 0;
  if (DobDictGetCountDirect(dictionary, &count) != 0) return nullptr;
  // Scanned from the last entry down, so with a duplicated key the later entry wins; values come
  // back unresolved, and a read error looks like a missing key.
  for (int32_t i = count - 1; i >= 0; --i) {
    SBAtom entryKey = 0;
    DobObject* value = nullptr;
    if (DobDictGetEntryDirect(dictionary, i, &entryKey, &value) != 0) return nullptr;
    if (entryKey == key) return value;
  }
  return nullptr;
}

int DSIsName(const DobObject* value, SBAtom atom, MMHeap heap, DobDoc document) {
  if (value == nullptr || DobGetType(value, heap, document) != DobName) return 0;
  SBAtom found = 0;
  if (DobGetName(value, &found, heap, document) != 0) return 0;
  return found == atom ? 1 : 0;
}

ErrorNumber DSKindOf(const DobObject* element, bool isRoot, const DSTreeAtoms& atoms,
                     MMHeap heap, DobDoc document, DSKind* kindOut) {
  *kindOut = DSKind::kNoPage;
  DobObject* value = nullptr;
  const ErrorNumber err = DobResolve(element, &value, heap, document);
  if (err != 0) {
    *kindOut = DSKind::kUnreadable;
    return err;
  }
  if (DobGetRawType(value) != DobDict) return 0;
  // A /Type that cannot be read names nothing.
  DobObject* type = nullptr;
  SBAtom typeName = 0;
  if (DobDictGet(value, atoms.type, &type, heap, document) != 0 || type == nullptr ||
      DobGetType(type, heap, document) != DobName ||
      DobGetName(type, &typeName, heap, document) != 0) {
    typeName = 0;
  }
  // A /Type of Page decides at once, whatever /Kids holds.
  if (typeName == atoms.page) {
    *kindOut = DSKind::kPage;
    return 0;
  }
  DobObject* kidsValue = nullptr;
  DobObject* kids = nullptr;
  // A /Kids that cannot be read or resolved still makes the dictionary a node.
  if (DobDictGet(value, atoms.kids, &kidsValue, heap, document) != 0 ||
      (kidsValue != nullptr && DobResolve(kidsValue, &kids, heap, document) != 0)) {
    *kindOut = DSKind::kNode;
    return 0;
  }
  const uint32_t kidsType = DobGetRawType(kids);
  // A /Kids that is present decides: an array makes a node, any other type makes no page.
  if (kidsType != DobNull) {
    *kindOut = kidsType == DobArray ? DSKind::kNode : DSKind::kNoPage;
    return 0;
  }
  *kindOut = isRoot || typeName != 0 ? DSKind::kNoPage : DSKind::kPage;
  return 0;
}

DSKind DSKidKind(const DobObject* kid, const DSTreeAtoms& atoms, MMHeap heap, DobDoc document) {
  DSKind kind = DSKind::kNoPage;
  // The error code is dropped; a kid whose resolution failed still comes back as kUnreadable.
  DSKindOf(kid, false, atoms, heap, document, &kind);
  return kind;
}

bool DSIsPageObject(const DobObject* object, MMHeap heap, DobDoc document) {
  DSTreeAtoms atoms;
  // The atoms are rebuilt on each call, and a failure there counts as not a page.
  return !DobDocIsInvalid(document) && DSMakeTreeAtoms(document, &atoms) == 0 &&
         DSKidKind(object, atoms, heap, document) == DSKind::kPage;
}

void DSNoteKidWithoutPage(DobDoc document) {
  DSPageCache& cache = document->pageCache;
  // Warns once per document through the page cache flag; later stray kids pass silently.
  if (cache.strayKidNoted != 0) return;
  cache.strayKidNoted = 1;
  NoteWarning(
      "The page tree lists a kid that is neither a page nor a node: it holds no page and is "
      "passed over.");
}

bool DSNodeSet::Insert(const void* node) {
  // Up to kLinearLimit members live in a vector searched linearly; the insert that would pass it
  // copies them all into many_, which alone is consulted from then on while few_ keeps its old
  // contents.
  if (many_.empty()) {
    if (std::find(few_.begin(), few_.end(), node) != few_.end()) return false;
    if (few_.size() < kLinearLimit) {
      few_.push_back(node);
      return true;
    }
    many_.insert(few_.begin(), few_.end());
  }
  // False when the node is already present.
  return many_.insert(node).second;
}
