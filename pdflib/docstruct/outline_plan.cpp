// Reading the source's outline once: the same walk as the copy, without making anything.
#include "pdflib/docstruct/outline_plan.h"

#include <memory>
#include <new>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct Walk {
  DobDoc source;
  MMHeap heap;
  DSOutlineKeys atoms;
  DAVisitedRefs visited;
  DSOutlinePlan* plan;
  int depth = 0;
};

// The item's title bytes and count; false for anything the copy would report.
bool ReadItem(Walk& walk, const DobObject* item, DSOutlinePlanItem* out) {
  DobObject* value = nullptr;
  if (DobDictGet(item, walk.atoms.title, &value, walk.heap, walk.source) != 0) return false;
  if (value == nullptr || DobGetType(value, walk.heap, walk.source) != DobString) return false;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (DobGetString(value, &bytes, &length, walk.heap, walk.source) != 0) return false;
  out->title.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  value = nullptr;
  if (DobDictGet(item, walk.atoms.count, &value, walk.heap, walk.source) != 0) return false;
  if (value == nullptr) return true;
  if (DobGetType(value, walk.heap, walk.source) != DobInt) return false;
  out->hasCount = true;
  return DobGetInt(value, &out->count, walk.heap, walk.source) == 0;
}

// The items under parent, in order, each followed by its own children; *firstOut is the first
// one's index. false when the copy would meet anything unusual there.
bool WalkLevel(Walk& walk, const DobObject* parent, int32_t* firstOut) {
  *firstOut = -1;
  DobObject* item = nullptr;
  if (DADictLookup(parent, walk.atoms.first, walk.heap, walk.source, &item) != 0) return false;
  if (item == nullptr) return true;
  if (++walk.depth > kDSMaxOutlineDepth) return false;
  int32_t previous = -1;
  while (item != nullptr) {
    if (item->type != DobRef || !walk.visited.Enter(item)) return false;
    if (static_cast<int64_t>(walk.plan->items.size()) >= kDSMaxOutlineItems) return false;
    if (DobGetType(item, walk.heap, walk.source) != DobDict) return false;
    DSOutlinePlanItem read;
    read.number = static_cast<uint32_t>(item->value);
    if (!ReadItem(walk, item, &read)) return false;
    const auto index = static_cast<int32_t>(walk.plan->items.size());
    walk.plan->items.push_back(std::move(read));
    int32_t firstChild = -1;
    if (!WalkLevel(walk, item, &firstChild)) return false;
    walk.plan->items[static_cast<size_t>(index)].firstChild = firstChild;
    if (previous < 0) {
      *firstOut = index;
    } else {
      walk.plan->items[static_cast<size_t>(previous)].next = index;
    }
    previous = index;
    if (DADictLookup(item, walk.atoms.next, walk.heap, walk.source, &item) != 0) return false;
  }
  --walk.depth;
  return true;
}

}  // namespace

DSOutlinePlan* DSGetOutlinePlan(DobDoc source, const DobObject* root,
                                      const DSOutlineKeys& keys) {
  if (DobDocIsInvalid(source) || root == nullptr) return nullptr;
  if (source->outlinePlan != nullptr) return source->outlinePlan;
  try {
    auto plan = std::make_unique<DSOutlinePlan>();
    Walk walk{source, nullptr, keys, {}, plan.get()};
    // The walk's reports would come before what the copies report of the same items: it
    // stays silent, and a plan that met anything is not used.
    const ReportMuteScope silent;
    if (DobDocGetOutlinesHeap(source, &walk.heap) == 0) {
      walk.visited.Enter(root);
      plan->usable = WalkLevel(walk, root, &plan->first);
    }
    if (!plan->usable) plan->items.clear();
    source->outlinePlan = plan.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return source->outlinePlan;
}

void DSForgetOutlinePlan(DobDoc document) {
  if (document == nullptr) return;
  delete document->outlinePlan;
  document->outlinePlan = nullptr;
}
