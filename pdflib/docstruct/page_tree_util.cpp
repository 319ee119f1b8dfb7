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
  for (const auto& name : names) {
    ErrorNumber err = DSMakeAtom(document, name.text, name.atom);
    if (err != 0) return err;
  }
  return 0;
}

DobObject* DSPeekLoaded(const DobObject* value, DobDoc document) {
  if (value == nullptr) return nullptr;
  if (DobGetRawType(value) != DobRef) return const_cast<DobObject*>(value);
  if (DobDocIsInvalid(document) || document->xref == nullptr) return nullptr;
  XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(value->value));
  return entry == nullptr ? nullptr : entry->loaded;
}

DobObject* DSFindWithoutLoading(const DobObject* dictionary, SBAtom key) {
  int32_t count = 0;
  if (DobDictGetCountDirect(dictionary, &count) != 0) return nullptr;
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

bool DSHoldsNoPage(const DobObject* kid, const DSTreeAtoms& atoms, MMHeap heap,
                   DobDoc document) {
  DobObject* type = nullptr;
  if (DobDictGet(kid, atoms.type, &type, heap, document) == 0 &&
      DSIsName(type, atoms.page, heap, document)) {
    return false;
  }
  DobObject* kidsValue = nullptr;
  DobObject* kids = nullptr;
  // A /Kids value that cannot be read is the node's failure, for the lookup to report.
  if (DobDictGet(kid, atoms.kids, &kidsValue, heap, document) != 0 || kidsValue == nullptr) {
    return true;
  }
  return DobResolve(kidsValue, &kids, heap, document) == 0 && DobGetRawType(kids) != DobArray;
}

void DSNoteKidWithoutPage(DobDoc document) {
  DSPageCache& cache = document->pageCache;
  if (cache.strayKidNoted != 0) return;
  cache.strayKidNoted = 1;
  NoteWarning(
      "The page tree lists a kid that is neither a page nor a node: it holds no page and is "
      "passed over.");
}

bool DSNodeSet::Insert(const void* node) {
  if (many_.empty()) {
    if (std::find(few_.begin(), few_.end(), node) != few_.end()) return false;
    if (few_.size() < kLinearLimit) {
      few_.push_back(node);
      return true;
    }
    many_.insert(few_.begin(), few_.end());
  }
  return many_.insert(node).second;
}
