// The outline copy: one new item per source item, level by level along the /First and /Next
// chains, each item's action turned into a GoToR by the action copy.
#include "pdflib/docstruct/outline_copy.h"

#include "pdflib/actions/action_copy.h"
#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/outline_plan.h"
#include "pdflib/docstruct/outline_template.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct OutlineAtoms {
  SBAtom first = 0, last = 0, next = 0, prev = 0, parent = 0, title = 0, count = 0;
};

// One outline copy. Every source item entered is remembered, so an item met again (a /Next or
// /First chain that leads back) ends the copy instead of making it go round for ever.
struct OutlineCopy {
  DobDoc source;
  DobDoc destination;
  MMHeap sourceHeap;
  MMHeap destinationHeap;
  OutlineAtoms from;  // atoms of the source
  OutlineAtoms to;    // atoms of the destination
  DAVisitedRefs visited;
  int32_t items = 0;
  int depth = 0;
  bool loopMet = false;  // a chain led back to an item already copied; the copy stopped there
};

ErrorNumber Malformed() {
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

// The copy keeps the items before a loop and goes on; the status log says so once.
ErrorNumber EndCopy(const OutlineCopy& copy, ErrorNumber err) {
  if (err == 0 && copy.loopMet) {
    LogWarning("The outline leads back to an item already copied; it was copied up to there.");
  }
  return err;
}

ErrorNumber MakeAtoms(DobDoc document, OutlineAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "First", &atoms->first);
  if (err == 0) err = DAMakeAtom(document, "Last", &atoms->last);
  if (err == 0) err = DAMakeAtom(document, "Next", &atoms->next);
  if (err == 0) err = DAMakeAtom(document, "Prev", &atoms->prev);
  if (err == 0) err = DAMakeAtom(document, "Parent", &atoms->parent);
  if (err == 0) err = DAMakeAtom(document, "Title", &atoms->title);
  if (err == 0) err = DAMakeAtom(document, "Count", &atoms->count);
  return err;
}

ErrorNumber MakeTitleAtom(DobDoc document, SBAtom* atom) {
  return DAMakeAtom(document, "Title", atom);
}

ErrorNumber MakeCountAtom(DobDoc document, SBAtom* atom) {
  return DAMakeAtom(document, "Count", atom);
}

ErrorNumber Put(DobObject* dictionary, SBAtom key, const DobObject& value, MMHeap heap,
                DobDoc document) {
  return DobDictPut(dictionary, key, value.type, value.value, heap, document);
}

ErrorNumber CopyLevel(OutlineCopy& copy, const DobObject* sourceParent,
                      DobObject* destinationParent);

// Links newItem after previous (or, first of its level, as the parent's /First).
ErrorNumber LinkItem(OutlineCopy& copy, DobObject* destinationParent, DobObject* previous,
                     DobObject* newItem) {
  if (previous->type == DobNull) {
    return Put(destinationParent, copy.to.first, *newItem, copy.destinationHeap,
               copy.destination);
  }
  ErrorNumber err = Put(previous, copy.to.next, *newItem, copy.destinationHeap, copy.destination);
  if (err == 0) {
    err = Put(newItem, copy.to.prev, *previous, copy.destinationHeap, copy.destination);
  }
  return err;
}

// One item: a new dictionary with its /Parent, /Title and children; linked by the caller.
ErrorNumber NewItem(OutlineCopy& copy, const DobObject* sourceItem, DobObject* destinationParent,
                    DobObject* itemOut) {
  ErrorNumber err = DobNewDict(itemOut, 7, 1, copy.destinationHeap, copy.destination);
  if (err == 0) {
    err = Put(itemOut, copy.to.parent, *destinationParent, copy.destinationHeap,
              copy.destination);
  }
  if (err == 0) err = DSCopyOutlineTitle(sourceItem, itemOut, copy.source, copy.destination);
  if (err == 0) err = CopyLevel(copy, sourceItem, itemOut);
  return err;
}

ErrorNumber CopyLevel(OutlineCopy& copy, const DobObject* sourceParent,
                      DobObject* destinationParent) {
  DobObject* item = nullptr;
  ErrorNumber err =
      DADictLookup(sourceParent, copy.from.first, copy.sourceHeap, copy.source, &item);
  if (err != 0 || item == nullptr) return err;
  if (++copy.depth > kDSMaxOutlineDepth) return Malformed();

  DobObject previous = DobNullValue();
  while (item != nullptr) {
    if (!copy.visited.Enter(item)) {
      copy.loopMet = true;
      break;
    }
    if (++copy.items > kDSMaxOutlineItems) return Malformed();
    if (DobGetType(item, copy.sourceHeap, copy.source) != DobDict) {
      return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
    }
    DobObject newItem = DobNullValue();
    err = NewItem(copy, item, destinationParent, &newItem);
    if (err != 0) return err;
    err = LinkItem(copy, destinationParent, &previous, &newItem);
    if (err == 0) err = DSCopyOutlineAction(item, &newItem, copy.source, copy.destination);
    if (err == 0) err = DSCopyOutlineCount(item, &newItem, copy.source, copy.destination);
    if (err != 0) return err;
    previous = newItem;
    err = DADictLookup(item, copy.from.next, copy.sourceHeap, copy.source, &item);
    if (err != 0) return err;
  }
  --copy.depth;
  if (previous.type == DobNull) return 0;  // a level that began with a loop has no items
  return Put(destinationParent, copy.to.last, previous, copy.destinationHeap, copy.destination);
}

// The items of a plan's level under destinationParent, made in the order CopyLevel makes them
// (so every object gets the number it would): an item, its children, its link, its action.
ErrorNumber CopyPlannedLevel(OutlineCopy& copy, const DSOutlinePlan& plan, int32_t first,
                             DobObject* destinationParent) {
  DobObject previous = DobNullValue();
  for (int32_t index = first; index >= 0;) {
    const DSOutlinePlanItem& planned = plan.items[static_cast<size_t>(index)];
    DobObject newItem = DobNullValue();
    ErrorNumber err = DobNewDict(&newItem, 7, 1, copy.destinationHeap, copy.destination);
    if (err == 0) {
      err = Put(&newItem, copy.to.parent, *destinationParent, copy.destinationHeap,
                copy.destination);
    }
    DobObject title = DobNullValue();
    if (err == 0) {
      err = DobInitString(&title, reinterpret_cast<const unsigned char*>(planned.title.data()),
                          static_cast<int32_t>(planned.title.size()), copy.destinationHeap,
                          copy.destination, 0);
    }
    if (err == 0) err = Put(&newItem, copy.to.title, title, copy.destinationHeap, copy.destination);
    if (err == 0 && planned.firstChild >= 0) {
      err = CopyPlannedLevel(copy, plan, planned.firstChild, &newItem);
    }
    if (err == 0) err = LinkItem(copy, destinationParent, &previous, &newItem);
    DobObject sourceItem = DobNullValue();
    if (err == 0) err = DobInitRef(&sourceItem, planned.number);
    if (err == 0) err = DSCopyOutlineAction(&sourceItem, &newItem, copy.source, copy.destination);
    if (err == 0 && planned.hasCount) {
      DobObject count = DobNullValue();
      err = DobInitInt(&count, planned.count);
      if (err == 0) err = Put(&newItem, copy.to.count, count, copy.destinationHeap, copy.destination);
    }
    if (err != 0) return err;
    previous = newItem;
    index = planned.next;
  }
  if (previous.type == DobNull) return 0;
  return Put(destinationParent, copy.to.last, previous, copy.destinationHeap, copy.destination);
}

ErrorNumber PrepareCopy(DobDoc source, DobDoc destination, OutlineCopy& copy) {
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  copy.source = source;
  copy.destination = destination;
  ErrorNumber err = DobDocGetOutlinesHeap(source, &copy.sourceHeap);
  if (err == 0) err = DobDocGetOutlinesHeap(destination, &copy.destinationHeap);
  if (err == 0) err = DAMakeAtomsOnce<MakeAtoms>(source, &copy.from);
  if (err == 0) err = DAMakeAtomsOnce<MakeAtoms>(destination, &copy.to);
  return err;
}

// A new outline root: an indirect dictionary holding /Type /Outlines.
ErrorNumber NewRoot(OutlineCopy& copy, DobObject* rootOut) {
  SBAtom outlines = 0;
  SBAtom type = 0;
  ErrorNumber err = DAMakeAtom(copy.destination, "Outlines", &outlines);
  if (err == 0) err = DAMakeAtom(copy.destination, "Type", &type);
  if (err == 0) err = DobNewDict(rootOut, 3, 1, copy.destinationHeap, copy.destination);
  DobObject typeName = DobNullValue();
  if (err == 0) err = DobInitName(&typeName, outlines);
  if (err == 0) err = Put(rootOut, type, typeName, copy.destinationHeap, copy.destination);
  return err;
}

}  // namespace

ErrorNumber DSCopyPlannedOutline(DobDoc source, DobDoc destination, const DSOutlinePlan& plan,
                                 DobObject* root) {
  OutlineCopy copy;
  ErrorNumber err = PrepareCopy(source, destination, copy);
  if (err == 0) err = NewRoot(copy, root);
  if (err != 0) return err;
  try {
    return CopyPlannedLevel(copy, plan, plan.first, root);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCopyOutlines(DobDoc source, DobDoc destination) {
  OutlineCopy copy;
  ErrorNumber err = PrepareCopy(source, destination, copy);
  SBAtom sourceOutlines = 0;
  SBAtom outlines = 0;
  if (err == 0) err = DAMakeAtom(source, "Outlines", &sourceOutlines);
  if (err == 0) err = DAMakeAtom(destination, "Outlines", &outlines);
  DobObject* sourceCatalog = nullptr;
  DobObject* catalog = nullptr;
  if (err == 0) err = DobDocGetCatalog(source, &sourceCatalog);
  if (err == 0) err = DobDocGetCatalog(destination, &catalog);
  DobObject* sourceRoot = nullptr;
  if (err == 0) {
    err = DADictLookup(sourceCatalog, sourceOutlines, copy.sourceHeap, source, &sourceRoot);
  }
  if (err != 0 || sourceRoot == nullptr) return err;
  try {
    // Every fragment of an update-mode split copies the whole outline: the source is read once,
    // and the copy is made as bytes once, which each later fragment's save writes with its own
    // object numbers.
    const DSOutlineKeys keys{copy.from.first, copy.from.next, copy.from.title, copy.from.count};
    DSOutlinePlan* plan = DSGetOutlinePlan(source, sourceRoot, keys);
    // A copy made once is made object by object; from the second on they are bytes.
    const bool again = plan != nullptr && plan->copies++ > 0;
    const std::shared_ptr<const DobWrittenObjects> held =
        again ? DSGetOutlineHeldObjects(source, plan) : nullptr;
    if (held != nullptr) {
      uint32_t first = 0;
      DobObject root = DobNullValue();
      err = DobDocMakeRoomForWritten(destination, held->Count(), &first);
      if (err == 0) err = DobInitRef(&root, first);
      if (err == 0) err = Put(catalog, outlines, root, copy.destinationHeap, destination);
      return err != 0 ? err : DobDocSetWrittenObjects(destination, first, held);
    }
    DobObject root = DobNullValue();
    err = NewRoot(copy, &root);
    if (err == 0) err = Put(catalog, outlines, root, copy.destinationHeap, destination);
    if (err != 0) return err;
    if (plan != nullptr && plan->usable) return CopyPlannedLevel(copy, *plan, plan->first, &root);
    copy.visited.Enter(sourceRoot);  // an item that leads back to the root is a loop too
    return EndCopy(copy, CopyLevel(copy, sourceRoot, &root));
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCopyOutlineItems(const DobObject* sourceParent, DobObject* destinationParent,
                               DobDoc source, DobDoc destination) {
  if (sourceParent == nullptr || destinationParent == nullptr) return kErrNullParameter;
  OutlineCopy copy;
  ErrorNumber err = PrepareCopy(source, destination, copy);
  if (err != 0) return err;
  try {
    return EndCopy(copy, CopyLevel(copy, sourceParent, destinationParent));
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCopyOutlineTitle(const DobObject* sourceItem, DobObject* destinationItem,
                               DobDoc source, DobDoc destination) {
  MMHeap sourceHeap = nullptr;
  MMHeap destinationHeap = nullptr;
  SBAtom sourceTitle = 0;
  SBAtom title = 0;
  ErrorNumber err = DobDocGetOutlinesHeap(source, &sourceHeap);
  if (err == 0) err = DobDocGetOutlinesHeap(destination, &destinationHeap);
  if (err == 0) err = DAMakeAtomsOnce<MakeTitleAtom>(source, &sourceTitle);
  if (err == 0) err = DAMakeAtomsOnce<MakeTitleAtom>(destination, &title);
  DobObject* value = nullptr;
  if (err == 0) err = DobDictGet(sourceItem, sourceTitle, &value, sourceHeap, source);
  if (err != 0) return err;
  if (value == nullptr || DobGetType(value, sourceHeap, source) != DobString) {
    return REPORT_ERROR(kErrStringExpected), kErrStringExpected;
  }
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  err = DobGetString(value, &bytes, &length, sourceHeap, source);
  DobObject copy = DobNullValue();
  if (err == 0) err = DobInitString(&copy, bytes, length, destinationHeap, destination, 0);
  return err != 0 ? err : Put(destinationItem, title, copy, destinationHeap, destination);
}

ErrorNumber DSCopyOutlineAction(const DobObject* sourceItem, DobObject* destinationItem,
                                DobDoc source, DobDoc destination) {
  return DACopyActionInPagesHeaps(sourceItem, destinationItem, source, destination);
}

ErrorNumber DSCopyOutlineCount(const DobObject* sourceItem, DobObject* destinationItem,
                               DobDoc source, DobDoc destination) {
  MMHeap sourceHeap = nullptr;
  MMHeap destinationHeap = nullptr;
  SBAtom sourceCount = 0;
  SBAtom count = 0;
  ErrorNumber err = DobDocGetOutlinesHeap(source, &sourceHeap);
  if (err == 0) err = DobDocGetOutlinesHeap(destination, &destinationHeap);
  if (err == 0) err = DAMakeAtomsOnce<MakeCountAtom>(source, &sourceCount);
  if (err == 0) err = DAMakeAtomsOnce<MakeCountAtom>(destination, &count);
  DobObject* value = nullptr;
  if (err == 0) err = DobDictGet(sourceItem, sourceCount, &value, sourceHeap, source);
  if (err != 0 || value == nullptr) return err;
  // Checked here: the object layer would report a value that is not an integer.
  if (DobGetType(value, sourceHeap, source) != DobInt) {
    return REPORT_ERROR(kErrIntExpected), kErrIntExpected;
  }
  int32_t number = 0;
  err = DobGetInt(value, &number, sourceHeap, source);
  DobObject copy = DobNullValue();
  if (err == 0) err = DobInitInt(&copy, number);
  return err != 0 ? err : Put(destinationItem, count, copy, destinationHeap, destination);
}
