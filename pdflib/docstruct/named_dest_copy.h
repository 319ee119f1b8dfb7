// Copying the source's /Names /Dests tree into a fragment. Destinations keep the source page
// (by its object number) in element 0 until the navigation update rewrites it.
#pragma once

#include "core/types.h"
#include "pdflib/actions/page_link_map.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Most name-tree nodes one copy makes; a larger tree, or one deeper than kDSMaxNameTreeDepth,
// or whose /Kids lead back to a node met before, gives 702.
constexpr int32_t kDSMaxNameTreeNodes = 1 << 20;

// Gives destination a new /Names holding a copy of the source's /Dests tree (other name trees
// are not carried over). Nothing happens when the source has no /Names.
ErrorNumber DSCopyNamedDests(DobDoc source, DobDoc destination);
// The same for a fragment being written, whose pages are the entries of map from its cursor on:
// it receives only the names whose page it holds, in the order of the source's tree, in a
// tree of one level, and only where it is the first fragment to hold the page (a jump by name
// opens that one). Names of other pages, or of none, are left out. The names given are
// recorded in map, for the lookups by name of the navigation update. The source's names are
// walked once (the walk is kept with the source until its heaps are purged).
ErrorNumber DSCopyNamedDests(DobDoc source, DobDoc destination, DAPageLinkMap* map);

// Internal operations, exposed for the tests: one /Kids array (with everything below it) or
// one /Names array copied into *arrayOut, a new indirect array of the same length.
ErrorNumber DSCopyNameTreeKids(const DobObject* sourceArray, DobObject* arrayOut,
                               MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                               DobDoc destination);
ErrorNumber DSCopyNameTreeNames(const DobObject* sourceArray, DobObject* arrayOut,
                                MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                DobDoc destination);
