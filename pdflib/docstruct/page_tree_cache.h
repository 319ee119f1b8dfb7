// The page cursor every document keeps, so that looking up page n + 1 right after page n
// resumes in the /Kids array where page n was found instead of walking from the root.
#pragma once

#include <atomic>

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Deepest owner of a resume point whose route is kept (real trees are far shallower).
inline constexpr int32_t kDSResumeRouteDepth = 32;

// Where a lookup can resume: the /Kids array that holds the page found last, the page's place
// in it, and what the nodes from the root down to the array's owner pass on, so that a resumed
// lookup gives the same record as a walk from the root.
struct DSPageResumePoint {
  DobObject* kids;  // resolved array; null: none
  int32_t position;
  int32_t base;     // 0-based index of the page at position
  int32_t depth;    // tree depth of the array's owner
  DobObject* mediaBox;
  DobObject* cropBox;
  DobObject* rotation;
  DobObject* resources;
  // The same place without pointers: the kid taken at each level from the root down to the
  // array's owner (depth entries). It outlives a purge of the Pages heap, so that the lookup
  // after it goes straight down to the array again instead of loading every page before it.
  // routeKnown is 0 when the owner lies deeper than kDSResumeRouteDepth.
  int32_t route[kDSResumeRouteDepth];
  uint32_t routeKnown;
  // The first index at which a node on the way down to the array ends by its /Count, and the
  // shallowest level that ends there: a lookup of that index checks that the node holds no
  // page after it.
  int64_t nearestEnd;
  int32_t endLevel;
};

// What is known of the counts in a document's page tree. kTrusted: each /Count is taken as
// given, and lookups watch for signs that one is wrong; kVerified: the tree was counted and
// every /Count is right; kCounted: some /Count is wrong, and lookups follow the pages the tree
// holds instead.
enum class DSTreeState : uint32_t { kUnchecked = 0, kTrusted, kVerified, kCounted };

// The pages each node of a counted tree holds (page_tree_count.cpp).
class DSTreeCounts;

struct DSPageCache {
  uint32_t cursorUsable;   // set once the document was opened from a file
  DobObject* cursorKids;   // /Kids array holding the page found last; null: no cursor
  int32_t cursorPosition;  // index of that page in the array
  int32_t cursorBase;      // 0-based page index of that page
  int32_t cursorLength;    // length of that array
  // Kept in every document opened from a file, whatever gPageCursorEnabled says, so that
  // reading all pages in order stays linear; the cursor above is recorded only when enabled.
  DSPageResumePoint resume;
  // Where the tree was found to end (no page at pagesEnd or after it, whatever /Count
  // claims); a fact about the file, so a purge keeps it. endKnown is 0 until a lookup finds it.
  uint32_t endKnown;
  int32_t pagesEnd;
  // Also facts about the file, kept by a purge.
  DSTreeState treeState;
  int32_t heldPages;        // the pages the tree holds, once it was counted
  int32_t claimedPages;     // what the root's /Count claims then, 0 when it is no integer
  uint32_t claimIsInt;
  uint32_t countReportDue;  // a wrong count to report at the next lookup that reports
  uint32_t countReported;   // the one report of a wrong count (or of no page) was made
  uint32_t strayKidNoted;   // the one warning of a kid that is neither page nor node was made
  DSTreeCounts* counts;     // owned; null until the tree is counted
};

// Process-wide switch of the cursor; only ever goes from 0 to 1.
extern std::atomic<uint32_t> gPageCursorEnabled;

// Makes the cursor usable (a second call changes nothing). Called by the open from a file.
ErrorNumber DSAllocPageCache(DSPageCache* cache);
// Clears the whole record; called when the document's contents are freed.
ErrorNumber DSReleasePageCache(DSPageCache* cache);
