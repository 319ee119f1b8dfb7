// Copying the source's outline (bookmarks) into a fragment. Every item's action becomes a
// GoToR whose file is filled in by the navigation update of held fragments.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Most outline items one copy makes, and the deepest level it follows; an outline beyond
// either, or one whose /First or /Next chain leads back to an item met before, gives 702
// (what was copied so far stays in the destination).
constexpr int32_t kDSMaxOutlineItems = 1 << 20;
constexpr int kDSMaxOutlineDepth = 256;

// Gives destination a new /Outlines root holding copies of every source item, in order. Nothing
// happens when the source has no /Outlines.
ErrorNumber DSCopyOutlines(DobDoc source, DobDoc destination);

// Internal operations, exposed for the tests.
// Copies the children of sourceParent (a level and everything below it) under
// destinationParent.
ErrorNumber DSCopyOutlineItems(const DobObject* sourceParent, DobObject* destinationParent,
                               DobDoc source, DobDoc destination);
// /Title as a new literal string; 10002 when the source's /Title is not a string.
ErrorNumber DSCopyOutlineTitle(const DobObject* sourceItem, DobObject* destinationItem,
                               DobDoc source, DobDoc destination);
// /A from the item's /A chain and /Dest.
ErrorNumber DSCopyOutlineAction(const DobObject* sourceItem, DobObject* destinationItem,
                                DobDoc source, DobDoc destination);
// /Count unchanged when the item has one; 10007 when it is not an integer.
ErrorNumber DSCopyOutlineCount(const DobObject* sourceItem, DobObject* destinationItem,
                               DobDoc source, DobDoc destination);
