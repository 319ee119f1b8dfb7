// The source's outline read once for the copies of a split: update mode copies the whole
// outline into every fragment, and finding each item, its title and its count in the source
// again for every fragment cost as much as making the copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "pdflib/object/dob_object.h"

struct DSOutlinePlanItem {
  uint32_t number = 0;  // the source item's object number (its action is copied from there)
  std::string title;
  bool hasCount = false;
  int32_t count = 0;
  int32_t firstChild = -1;  // index of the first child in the plan, -1 for none
  int32_t next = -1;        // index of the next item of the same level, -1 for none
};

class DobWrittenObjects;

struct DSOutlinePlan {
  // false when the walk met anything but plain items (a loop, a limit, an item that is not an
  // indirect dictionary, a title that is not a string, a count that is not an integer, a read
  // that failed): every copy then walks the source itself, and says what it meets there.
  bool usable = false;
  int32_t first = -1;  // the first item under the root
  std::vector<DSOutlinePlanItem> items;
  // Copies made so far: the first is made object by object, like a copy made once.
  int32_t copies = 0;
  // The copy as bytes (DSGetOutlineHeldObjects), once tried; null: copied object by object.
  bool heldTried = false;
  std::shared_ptr<const DobWrittenObjects> held;
};

// The source's atoms of the keys the walk reads (the outline copy has made them already).
struct DSOutlineKeys {
  SBAtom first = 0, next = 0, title = 0, count = 0;
};

// The plan of the source's outline under root (its /Outlines dictionary), made at the first call
// and kept with the document until it is closed. Null when it cannot be made (no memory).
DSOutlinePlan* DSGetOutlinePlan(DobDoc source, const DobObject* root,
                                      const DSOutlineKeys& keys);
void DSForgetOutlinePlan(DobDoc document);
