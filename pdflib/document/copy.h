// Copying objects from one document into another: the deep copy, which follows references and
// makes new indirect objects, and the copies by value, which keep references as they are.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Deepest nesting of values and references that one copy follows; deeper input gives 10016.
constexpr int kDobCopyMaxDepth = 512;
// Most values one deep copy visits. Without the funnel an object reached along two paths is
// copied twice, so a small file can describe an exponential copy; beyond this it gives 10016.
constexpr int64_t kDobCopyMaxValues = int64_t{1} << 20;

// How deep a deep copy is at the moment and how many values it has visited so far.
struct DobCopyCounts {
  int depth = 0;
  int64_t values = 0;
};

// One value entered by a deep copy: a level deeper for the step's scope and one value more
// (the count is not raised once the depth is past its limit). WithinLimits is false when the
// copy has gone past kDobCopyMaxDepth or kDobCopyMaxValues.
class DobCopyStep {
 public:
  explicit DobCopyStep(DobCopyCounts* counts) : counts_(counts) {
    ++counts_->depth;
    withinLimits_ = counts_->depth <= kDobCopyMaxDepth && ++counts_->values <= kDobCopyMaxValues;
  }
  ~DobCopyStep() { --counts_->depth; }
  DobCopyStep(const DobCopyStep&) = delete;
  DobCopyStep& operator=(const DobCopyStep&) = delete;
  bool WithinLimits() const { return withinLimits_; }

 private:
  DobCopyCounts* counts_;
  bool withinLimits_;
};

// Reports and returns 10016: a copy went past kDobCopyMaxDepth or kDobCopyMaxValues. The file
// may be sound; the copy would be too large.
ErrorNumber DobCopyLimitPassed();

// Deep copy. With useFunnel set, each indirect source object is copied at most once into the
// destination the source's funnel is connected to. Below a stream (its dictionary, and what
// that references) the funnel serves whenever the source's funnel is connected to destination,
// so a font or form that several forms list is copied once, whatever useFunnel says.
ErrorNumber DobDocCopyObject(DobDoc source, DobDoc destination, MMHeap sourceHeap,
                             MMHeap destinationHeap, const DobObject* sourceObject,
                             DobObject* destinationOut, int useFunnel);

// Copies by value: direct results; references to dictionaries, arrays and streams are kept with
// their source object numbers. 100 when the source or the out object is null.
ErrorNumber DobDocCopyInt(const DobObject* sourceObject, DobObject* destinationOut,
                          MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                          DobDoc destination);
ErrorNumber DobDocCopyFixed(const DobObject* sourceObject, DobObject* destinationOut,
                            MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                            DobDoc destination);
ErrorNumber DobDocCopyBoolean(const DobObject* sourceObject, DobObject* destinationOut,
                              MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                              DobDoc destination);
ErrorNumber DobDocCopyName(const DobObject* sourceObject, DobObject* destinationOut,
                           MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                           DobDoc destination);
ErrorNumber DobDocCopyString(const DobObject* sourceObject, DobObject* destinationOut,
                             MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                             DobDoc destination);
ErrorNumber DobDocCopyDict(const DobObject* sourceObject, DobObject* destinationOut,
                           MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                           DobDoc destination);
ErrorNumber DobDocCopyArray(const DobObject* sourceObject, DobObject* destinationOut,
                            MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                            DobDoc destination);
// The copy by value of sourceObject (direct or a reference) whose resolved type the caller
// found to be type: null stays null, an integer, real, boolean, name or string goes through
// its copy above. 103 for any other type.
ErrorNumber DobDocCopyScalar(const DobObject* sourceObject, uint32_t type,
                             DobObject* destinationOut, MMHeap sourceHeap,
                             MMHeap destinationHeap, DobDoc source, DobDoc destination);
