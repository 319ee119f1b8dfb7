// Retargeting the action chain of one outline item or annotation.
#include <cstring>
#include <string>

#include "pdflib/actions/action_copy.h"
#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/nav_update.h"
#include "pdflib/docstruct/nav_update_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"

bool DSNavFindNamedPage(const DAPageLinkMap* map, DobDoc document, const std::string& name,
                        uint32_t* pageOut) {
  if (map->count <= 0) return false;
  const auto length = static_cast<int32_t>(name.size());
  // Each fragment holds only the names of its own pages: the run's map knows them all. A map
  // that knows none (a fragment published on its own) leaves the fragment's own tree.
  const int found = DAPageLinkMapHasNames(map) == 1
                        ? DAPageLinkMapFindName(map, name.data(), length, pageOut)
                        : DSFindNamedDest(document, name.data(), length, pageOut);
  return found == 1;
}

namespace {

struct Atoms {
  SBAtom a = 0, d = 0, s = 0, goToR = 0, next = 0, f = 0;
};

ErrorNumber MakeAtoms(DobDoc document, Atoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "A", &atoms->a);
  if (err == 0) err = DAMakeAtom(document, "D", &atoms->d);
  if (err == 0) err = DAMakeAtom(document, "S", &atoms->s);
  if (err == 0) err = DAMakeAtom(document, "GoToR", &atoms->goToR);
  if (err == 0) err = DAMakeAtom(document, "Next", &atoms->next);
  if (err == 0) err = DAMakeAtom(document, "F", &atoms->f);
  return err;
}

struct Context {
  MMHeap heap;
  DobDoc document;
  const void* ownPath;
  uint32_t wide;
  const DAPageLinkMap* map;
  DSNavUnwritten unwritten;
  Atoms atoms;
};

}  // namespace

std::string DSNavRelativeFileName(const std::u16string& target, const void* ownPath,
                                  uint32_t wide) {
  const size_t ownLength = wide ? TextLength(static_cast<const char16_t*>(ownPath))
                                : std::strlen(static_cast<const char*>(ownPath));
  if (ownLength > (wide ? kDSNavRelativeWideLimit : kDSNavRelativeNarrowLimit) ||
      target.size() > kDSNavRelativeWideLimit) {
    return std::string();
  }
  char16_t relative[kPFRelativePathUnits] = {};
  PFMakeRelativePath(relative, target.c_str(), ownPath, 1, static_cast<int>(wide));
  const size_t length = TextLength(relative);
  // A result that fills the buffer may have been cut: no path is better than a wrong one.
  if (length >= kDSNavRelativeWideLimit) return std::string();
  return PlatformUtf16ToUtf8(std::u16string_view(relative, length));
}

namespace {

ErrorNumber PutFileName(DobObject* filespec, const std::string& text, const Context& context) {
  DobObject value = DobNullValue();
  ErrorNumber err = DobNewString(&value, text.data(), static_cast<int32_t>(text.size()), 0,
                                 context.heap, context.document);
  if (err != 0) return err;
  return DobDictPut(filespec, context.atoms.f, value.type, value.value, context.heap,
                    context.document);
}

// The bytes of a named destination given as a string or a name.
bool DestinationName(const DobObject* destination, uint32_t type, std::string* nameOut,
                     const Context& context) {
  if (type == DobString) {
    const unsigned char* bytes = nullptr;
    int32_t length = 0;
    if (DobGetString(destination, &bytes, &length, context.heap, context.document) != 0) {
      return false;
    }
    nameOut->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return true;
  }
  SBAtom atom = 0;
  if (DobGetName(destination, &atom, context.heap, context.document) != 0) return false;
  const char* text = SBAtomText(DobDocGetStream(context.document), atom);
  if (text == nullptr) return false;
  nameOut->assign(text);
  return true;
}

// Where the action's /D leads: element 0 of an array is rewritten in place; a name or string
// is looked up in this fragment's own name tree and stays as it is.
ErrorNumber FindTarget(DobObject* destination, const Context& context, DSNavTarget* out) {
  *out = DSNavTarget{};
  if (destination == nullptr) return 0;
  const uint32_t type = DobGetType(destination, context.heap, context.document);
  if (type == DobArray) {
    DobObject* array = nullptr;
    ErrorNumber err = DobResolve(destination, &array, context.heap, context.document);
    if (err != 0) return err;
    return DSNavRetargetArray(array, context.map, out);
  }
  if (type != DobString && type != DobName) return 0;
  // With no fragment known (a fragment published without the update) no name can lead
  // anywhere: reading the name tree, once per jump, would cost what the tree holds.
  if (context.map->count <= 0) return 0;
  std::string name;
  if (!DestinationName(destination, type, &name, context)) return 0;
  uint32_t pageNumber = 0;
  if (DSNavFindNamedPage(context.map, context.document, name, &pageNumber)) {
    *out = DSNavFindPageNumber(context.map, pageNumber);
  }
  return 0;
}

// A GoToR the copy made (its file specification a dictionary without /F) gets its file.
// *unwrittenOut tells that its target went into no fragment, which kLeaveOut leaves out: the
// action is then left as it was (it is cut from its chain).
ErrorNumber RetargetGoToR(DobObject* action, const Context& context, bool* unwrittenOut) {
  *unwrittenOut = false;
  DobObject* filespec = nullptr;
  ErrorNumber err = DobDictGet(action, context.atoms.f, &filespec, context.heap,
                               context.document);
  if (err != 0) return err;
  // A string, or no file at all, is a jump of the source to another file: it stays.
  if (filespec == nullptr ||
      DobGetType(filespec, context.heap, context.document) != DobDict ||
      DobDictHasKey(filespec, context.atoms.f, context.heap, context.document) != 0) {
    return 0;
  }
  DobObject* destination = nullptr;
  err = DobDictGet(action, context.atoms.d, &destination, context.heap, context.document);
  if (err != 0) return err;
  DSNavTarget target;
  err = FindTarget(destination, context, &target);
  if (err != 0) return err;
  if (!target.found && context.unwritten == DSNavUnwritten::kLeaveOut) {
    *unwrittenOut = true;
    return 0;
  }
  // A target that cannot be told still gets a file specification a reader accepts.
  const std::string fileName =
      target.found ? DSNavRelativeFileName(target.fileName, context.ownPath, context.wide)
                   : std::string();
  return PutFileName(filespec, fileName, context);
}

// One action of a chain: a GoToR the copy made is retargeted. *cutOut tells that the chain is
// to be cut before this action (kLeaveOut: its target was not written, or it is no action).
ErrorNumber RetargetStep(DobObject* action, const Context& context, bool* cutOut) {
  *cutOut = false;
  const bool leaveOut = context.unwritten == DSNavUnwritten::kLeaveOut;
  DobObject* kind = nullptr;
  ErrorNumber err = DobDictGet(action, context.atoms.s, &kind, context.heap, context.document);
  if (err == 0 && leaveOut &&
      (kind == nullptr || DobGetType(kind, context.heap, context.document) != DobName)) {
    *cutOut = true;
    return 0;
  }
  if (err == 0 && kind == nullptr) return REPORT_ERROR(kErrNameExpected), kErrNameExpected;
  SBAtom kindName = 0;
  if (err == 0) err = DobGetName(kind, &kindName, context.heap, context.document);
  if (err == 0 && kindName == context.atoms.goToR) err = RetargetGoToR(action, context, cutOut);
  return err;
}

// Leaves out the chain from the action after previous on (from the item's /A when previous is
// null); an item left without /A is told through *removedOut.
ErrorNumber CutChain(DobObject* item, DobObject* previous, const Context& context,
                     int* removedOut) {
  if (previous != nullptr) {
    return DobDictRemove(previous, context.atoms.next, context.heap, context.document);
  }
  const ErrorNumber err = DobDictRemove(item, context.atoms.a, context.heap, context.document);
  if (err == 0 && removedOut != nullptr) *removedOut = 1;
  return err;
}

}  // namespace

ErrorNumber DARetargetAction(DobObject* item, MMHeap heap, DobDoc document, const void* ownPath,
                             uint32_t wide, const DAPageLinkMap* map, DSNavUnwritten unwritten,
                             int* removedOut) {
  if (removedOut != nullptr) *removedOut = 0;
  if (item == nullptr || ownPath == nullptr || map == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  Context context{heap, document, ownPath, wide, map, unwritten, {}};
  ErrorNumber err = MakeAtoms(document, &context.atoms);
  if (err != 0) return err;
  const bool leaveOut = unwritten == DSNavUnwritten::kLeaveOut;
  DobObject* action = nullptr;
  err = DobDictGet(item, context.atoms.a, &action, heap, document);
  if (err != 0 && leaveOut) return CutChain(item, nullptr, context, removedOut);
  DobObject* previous = nullptr;  // the action whose /Next is action; null: the item's /A
  DAVisitedRefs visited;
  for (int steps = 0; err == 0 && action != nullptr; ++steps) {
    // A chain that returns to an action, or runs on without end, is malformed.
    if (steps >= kDAMaxActionChain || !visited.Enter(action)) {
      if (leaveOut) return CutChain(item, previous, context, removedOut);
      return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
    }
    bool cut = false;
    err = RetargetStep(action, context, &cut);
    if (cut || (err != 0 && leaveOut)) return CutChain(item, previous, context, removedOut);
    DobObject* next = nullptr;
    if (err == 0) err = DobDictGet(action, context.atoms.next, &next, heap, document);
    if (err != 0 && leaveOut) {
      // What follows cannot be read: the chain ends with this action.
      return DobDictRemove(action, context.atoms.next, heap, document);
    }
    previous = action;
    action = next;
  }
  return err;
}
