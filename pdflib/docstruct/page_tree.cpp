// Finding a page by its 0-based index: a walk from the pages root that collects what each node
// on the way passes on, resumed where the previous lookup found its page when that was the one
// just before. The walk remembers the nodes it met, so a tree that contains itself ends in
// 11001 instead of a loop. After a purge of the Pages heap the resume point is found again by
// the kid positions that lead to it, so a long split does not load every page before the
// current one after each purge. A walk that fails where no later page can be either (the tree
// holds fewer pages than /Count claims, or a kid that cannot be read hides the rest) notes that
// the tree ends there, so that a walk through the pages stops instead of asking for every page
// the count claims.
#include "pdflib/docstruct/page_tree.h"

#include <cstdio>
#include <new>

#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

struct TreeAtoms {
  SBAtom kids = 0;
  SBAtom count = 0;
  SBAtom type = 0;
  SBAtom page = 0;
  SBAtom mediaBox = 0;
  SBAtom cropBox = 0;
  SBAtom resources = 0;
  SBAtom rotate = 0;
};

ErrorNumber MakeTreeAtoms(DobDoc document, TreeAtoms* atoms) {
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

// The inherited attributes of node replace those the record holds; the deepest node wins.
ErrorNumber CollectInherited(const DobObject* node, dsPage page, const TreeAtoms& atoms,
                             MMHeap heap, DobDoc document, bool setDocument) {
  if (DobGetType(node, heap, document) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  const struct {
    SBAtom key;
    DobObject** field;
  } keys[] = {
      {atoms.mediaBox, &page->mediaBox},
      {atoms.cropBox, &page->cropBox},
      {atoms.rotate, &page->rotation},
  };
  for (const auto& key : keys) {
    DobObject* value = nullptr;
    ErrorNumber err = DobDictGet(node, key.key, &value, heap, document);
    if (err != 0) return err;
    if (value != nullptr) *key.field = value;
  }
  DobObject* resources = nullptr;
  ErrorNumber err = DobDictGet(node, atoms.resources, &resources, heap, document);
  if (err != 0) return err;
  if (resources != nullptr && DobGetType(resources, heap, document) == DobDict) {
    page->resources = resources;
  }
  if (setDocument) page->document = document;
  return 0;
}

// Where the walk stands: the /Kids array being scanned and the pages before its kids.
struct WalkState {
  DobObject* kids = nullptr;
  int32_t length = 0;
  int32_t position = 0;  // first kid to look at
  int64_t running = 0;   // pages before that kid
  int32_t depth = 0;     // depth of the array's owner below the root
  int64_t claim = 0;     // pages the kid found counts for
};

// What the root counts for: everything the document claims.
constexpr int64_t kRootClaim = INT64_MAX;

class PageLookup {
 public:
  PageLookup(DobDoc document, int32_t index, dsPage page, MMHeap heap, const TreeAtoms& atoms)
      : document_(document), index_(index), page_(page), heap_(heap), atoms_(atoms),
        cache_(&document->pageCache) {}

  ErrorNumber FromRoot(DobObject* root) {
    routeKnown_ = true;
    pathComplete_ = true;
    failed_ = Failure{};
    unreadable_ = Unreadable{};
    return Walk(root, 0, 0, kRootClaim);
  }

  // 11001 came from the tree itself (a node of the wrong shape, a cycle, a /Count larger than
  // what lies below), not from an object that could not be read.
  bool TreeFailed() const { return failed_.set; }

  // After a failed walk from the root: whether no later index can be found either, because
  // the failure lies where nothing follows it (the tree runs out there).
  bool TreeEndsHere() const {
    if (!failed_.set || !failed_.claimsMore || !pathComplete_) return false;
    return DSNothingAfter(path_, failed_.depth, heap_, document_);
  }

  // After a walk from the root that stopped at a kid that cannot be read: the first index that
  // no walk can reach, or -1. Every later index meets the same kid (its count is unknown, so no
  // scan gets past it) unless an array above it has more kids.
  int64_t UnreachableFrom() const {
    if (!unreadable_.set || !pathComplete_ ||
        !DSNothingAfter(path_, unreadable_.depth, heap_, document_)) {
      return -1;
    }
    return unreadable_.running;
  }

  bool MetUnreadableKid() const { return unreadable_.set; }

  // Resumes where the previous lookup found its page; false in *found when the page is not
  // one of the remaining kids of that array (the caller then walks from the root). Only a page
  // is taken there: below a node the walk would not know the nodes above the array, and a node
  // that leads back to one of them (a tree that lists itself) must end as it does from the root.
  ErrorNumber FromResumePoint(bool* found) {
    *found = false;
    const DSPageResumePoint& point = cache_->resume;
    page_->mediaBox = point.mediaBox;
    page_->cropBox = point.cropBox;
    page_->rotation = point.rotation;
    page_->resources = point.resources;
    routeKnown_ = point.routeKnown != 0;
    for (int32_t i = 0; routeKnown_ && i < point.depth; ++i) route_[i] = point.route[i];
    WalkState state;
    state.kids = point.kids;
    state.position = point.position;
    state.running = point.base;
    state.depth = point.depth;
    ErrorNumber err = DobArrayGetLengthDirect(state.kids, &state.length);
    if (err != 0) return err;
    DobObject* kid = nullptr;
    err = ScanKids(&state, &kid);
    if (err != 0 || kid == nullptr) return err;
    DobObject* type = nullptr;
    err = DobDictGet(kid, atoms_.type, &type, heap_, document_);
    if (err != 0 || !DSIsName(type, atoms_.page, heap_, document_)) return err;
    *found = true;
    err = Descend(state, kid);
    if (err != 0) return err;
    page_->pageEntry = kid;
    return 0;
  }

  // Goes down the route of a resume point whose pointers were forgotten (the Pages heap was
  // purged), loading only the nodes on it and collecting what they pass on as the walk did,
  // and makes it a resume point again. false in *ready when the tree no longer has that route
  // (the caller then walks from the root). The record must hold the root's attributes.
  ErrorNumber Reenter(DobObject* root, bool* ready) {
    *ready = false;
    DSPageResumePoint point = cache_->resume;
    if (point.depth < 0 || point.depth > kDSResumeRouteDepth) return 0;
    DobObject* node = root;
    for (int32_t level = 0;; ++level) {
      DobObject* resolved = nullptr;
      if (DobResolve(node, &resolved, heap_, document_) != 0 ||
          DobGetRawType(resolved) != DobDict) {
        return 0;
      }
      DobObject* kidsValue = nullptr;
      ErrorNumber err = DobDictGet(node, atoms_.kids, &kidsValue, heap_, document_);
      if (err != 0) return err;
      DobObject* kids = nullptr;
      int32_t length = 0;
      if (kidsValue == nullptr || DobResolve(kidsValue, &kids, heap_, document_) != 0 ||
          DobGetRawType(kids) != DobArray || DobArrayGetLengthDirect(kids, &length) != 0) {
        return 0;
      }
      if (level == point.depth) {
        if (point.position < 0 || point.position >= length) return 0;
        point.kids = kids;
        break;
      }
      DobObject* kid = nullptr;
      if (point.route[level] < 0 || point.route[level] >= length ||
          DobArrayGetDirect(kids, point.route[level], &kid) != 0 ||
          DobGetType(kid, heap_, document_) != DobDict) {
        return 0;
      }
      err = CollectInherited(kid, page_, atoms_, heap_, document_, false);
      if (err != 0) return err;
      node = kid;
    }
    point.mediaBox = page_->mediaBox;
    point.cropBox = page_->cropBox;
    point.rotation = page_->rotation;
    point.resources = page_->resources;
    cache_->resume = point;
    *ready = true;
    return 0;
  }

 private:
  // Looks at node, which holds the pages after the first `running` and counts for claim pages,
  // and goes down until the page is found.
  ErrorNumber Walk(DobObject* node, int32_t depth, int64_t running, int64_t claim) {
    DSNodeSet visited;
    for (;;) {
      DobObject* resolved = nullptr;
      // A node that cannot be read was reported where it failed; its number goes up alone.
      const ErrorNumber loaded = DobResolve(node, &resolved, heap_, document_);
      if (loaded != 0) return loaded;
      if (DobGetRawType(resolved) != DobDict || depth > kDSMaxTreeDepth) {
        return Malformed(depth, claim, false);
      }
      bool fresh = false;
      try {
        fresh = visited.Insert(resolved);
      } catch (const std::bad_alloc&) {
        return REPORT_ERROR(kErrNoMem), kErrNoMem;
      }
      if (!fresh) return Malformed(depth, claim, false);

      DobObject* type = nullptr;
      ErrorNumber err = DobDictGet(node, atoms_.type, &type, heap_, document_);
      if (err != 0) return err;
      if (DSIsName(type, atoms_.page, heap_, document_)) {
        page_->pageEntry = node;
        return 0;
      }

      DobObject* kidsValue = nullptr;
      err = DobDictGet(node, atoms_.kids, &kidsValue, heap_, document_);
      if (err != 0) return err;
      WalkState state;
      if (kidsValue == nullptr || DobResolve(kidsValue, &state.kids, heap_, document_) != 0 ||
          DobGetRawType(state.kids) != DobArray) {
        return Malformed(depth, claim, false);
      }
      err = DobArrayGetLengthDirect(state.kids, &state.length);
      if (err != 0) return err;
      state.depth = depth;
      state.running = running;
      DobObject* kid = nullptr;
      err = ScanKids(&state, &kid);
      if (err != 0) return err;
      if (kid == nullptr) return Malformed(depth, claim, true);
      if (depth < kDSResumeRouteDepth) {
        path_[depth] = DSWalkLevel{state.kids, state.length, state.position};
      } else {
        pathComplete_ = false;
      }
      err = Descend(state, kid);
      if (err != 0) return err;
      node = kid;
      running = state.running;
      claim = state.claim;
      ++depth;
    }
  }

  // Finds the kid that holds the page; state.position and state.running then name the kid and
  // the pages before it. A kid that is not a dictionary holds no page.
  ErrorNumber ScanKids(WalkState* state, DobObject** kidOut) {
    *kidOut = nullptr;
    for (; state->position < state->length; ++state->position) {
      DobObject* kid = nullptr;
      ErrorNumber err = DobArrayGetDirect(state->kids, state->position, &kid);
      if (err != 0) return err;
      // A kid that cannot be read ends the lookup with its own (reported) number: skipping it
      // would hand out the next page under this one's index.
      DobObject* kidValue = nullptr;
      if ((err = DobResolve(kid, &kidValue, heap_, document_)) != 0) {
        unreadable_ = Unreadable{true, state->depth, state->running};
        return err;
      }
      if (DobGetRawType(kidValue) != DobDict) continue;
      DobObject* countValue = nullptr;
      err = DobDictGet(kid, atoms_.count, &countValue, heap_, document_);
      if (err != 0) return err;
      int64_t kidCount = 1;
      if (countValue != nullptr && DobGetType(countValue, heap_, document_) == DobInt) {
        int32_t value = 0;
        err = DobGetInt(countValue, &value, heap_, document_);
        if (err != 0) return err;
        // A page is one page whatever /Count it carries (as the page index counts it): else
        // it stood for every index its count claims.
        DobObject* type = nullptr;
        err = DobDictGet(kid, atoms_.type, &type, heap_, document_);
        if (err != 0) return err;
        kidCount = DSIsName(type, atoms_.page, heap_, document_) ? 1 : value;
      }
      if (state->running + kidCount > index_) {
        *kidOut = kid;
        state->claim = kidCount;
        return 0;
      }
      state->running += kidCount;
    }
    return 0;
  }

  // Takes what the kid passes on and moves the resume point and the cursor to it.
  ErrorNumber Descend(const WalkState& state, DobObject* kid) {
    DSPageResumePoint above{state.kids,      state.position,
                            static_cast<int32_t>(state.running),
                            state.depth,     page_->mediaBox,
                            page_->cropBox,  page_->rotation,
                            page_->resources, {},
                            0};
    if (routeKnown_ && state.depth <= kDSResumeRouteDepth) {
      for (int32_t i = 0; i < state.depth; ++i) above.route[i] = route_[i];
      above.routeKnown = 1;
    }
    // The kid taken here extends the route of every array below it.
    if (state.depth < kDSResumeRouteDepth) {
      route_[state.depth] = state.position;
    } else {
      routeKnown_ = false;
    }
    ErrorNumber err = CollectInherited(kid, page_, atoms_, heap_, document_, false);
    if (err != 0) return err;
    if (cache_->cursorUsable == 0) return 0;
    // After the last kid the next page lies in another array. A base beyond 32 bits (claimed
    // counts, never real pages) is not worth resuming at either.
    const bool keep = state.position != state.length - 1 && int64_t{above.base} == state.running;
    cache_->resume = keep ? above : DSPageResumePoint{};
    if (!keep || gPageCursorEnabled.load(std::memory_order_relaxed) == 0) {
      cache_->cursorKids = nullptr;
      return 0;
    }
    cache_->cursorKids = state.kids;
    cache_->cursorPosition = state.position;
    cache_->cursorBase = above.base;
    cache_->cursorLength = state.length;
    return 0;
  }

  // The tree failed at the node at depth; reported by the caller, which knows whether the tree
  // merely ends there. Pages it cannot hold are claimed by a node whose kids run out before
  // the index, or by one that counts for more than one page but is no page and holds none.
  ErrorNumber Malformed(int32_t depth, int64_t claim, bool kidsRunOut) {
    failed_ = Failure{true, kidsRunOut || claim > 1, depth};
    return kErrPagesTree;
  }

  struct Failure {
    bool set = false;
    bool claimsMore = false;
    int32_t depth = 0;
  };

  // A kid the scan could not read: the depth of the array that lists it, the pages before it.
  struct Unreadable {
    bool set = false;
    int32_t depth = 0;
    int64_t running = 0;
  };

  DobDoc document_;
  int32_t index_;
  dsPage page_;
  MMHeap heap_;
  const TreeAtoms& atoms_;
  DSPageCache* cache_;
  // The kid taken at each level of this lookup so far, from the root down.
  int32_t route_[kDSResumeRouteDepth] = {};
  bool routeKnown_ = true;
  // The arrays this walk from the root went down through (while not deeper than the route).
  DSWalkLevel path_[kDSResumeRouteDepth] = {};
  bool pathComplete_ = true;
  Failure failed_;
  Unreadable unreadable_;
};

// The tree's own failure at index: one report, saying where the tree ends when it does.
ErrorNumber ReportTreeFailure(const PageLookup& lookup, DobDoc document, int32_t index,
                              bool quiet) {
  if (lookup.TreeEndsHere()) {
    DSNotePagesEnd(document, index);
    if (quiet) return kErrPagesTree;
    // The same words for every page past the end, so that repeats are known as repeats.
    char text[120];
    std::snprintf(text, sizeof text,
                  "The page tree ends before page %ld: its /Count claims more pages than it holds.",
                  static_cast<long>(document->pageCache.pagesEnd) + 1);
    ReportErrorDetailedAnsi(kErrPagesTree, nullptr, SRC_LINE_FILE, text, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
    return kErrPagesTree;
  }
  if (!quiet) REPORT_ERROR(kErrPagesTree);
  return kErrPagesTree;
}

// Finds key in a dictionary without loading anything.
DobObject* FindWithoutLoading(const DobObject* dictionary, SBAtom key) {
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

}  // namespace

ErrorNumber DSGetPagesRoot(DobDoc document, DobObject** rootOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (rootOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *rootOut = nullptr;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  SBAtom pages = 0;
  err = DSMakeAtom(document, "Pages", &pages);
  if (err != 0) return err;
  return DobDictGet(document->catalog, pages, rootOut, heap, document);
}

ErrorNumber DSGetPageCount(DobDoc document, int32_t* countOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *countOut = 0;
  DobObject* root = nullptr;
  ErrorNumber err = DSGetPagesRoot(document, &root);
  if (err != 0) return err;
  DobObject* rootDict = DSPeekLoaded(root, document);
  if (DobGetRawType(rootDict) != DobDict) return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  SBAtom count = 0;
  err = DSMakeAtom(document, "Count", &count);
  if (err != 0) return err;
  DobObject* value = DSPeekLoaded(FindWithoutLoading(rootDict, count), document);
  if (DobGetRawType(value) != DobInt) return REPORT_ERROR(kErrIntExpected), kErrIntExpected;
  return DobGetIntDirect(value, countOut);
}

ErrorNumber DSAcquirePage(DobDoc document, int32_t index, dsPage* pageOut) {
  return DSLookUpPage(document, index, pageOut, false);
}

ErrorNumber DSLookUpPage(DobDoc document, int32_t index, dsPage* pageOut, bool quiet) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (pageOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *pageOut = nullptr;
  int32_t count = 0;
  if (DSGetPageCount(document, &count) != 0) count = 0;
  if (index < 0 || index >= count) return kErrPageOutOfRange;

  dsPage page = DSAllocPage();
  if (page == nullptr) return kErrNoMem;
  *pageOut = page;

  TreeAtoms atoms;
  ErrorNumber err = MakeTreeAtoms(document, &atoms);
  if (err != 0) return err;
  DobObject* root = nullptr;
  err = DSGetPagesRoot(document, &root);
  if (err != 0) return err;
  MMHeap heap = nullptr;
  err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  err = CollectInherited(root, page, atoms, heap, document, true);
  if (err != 0) return err;

  PageLookup lookup(document, index, page, heap, atoms);
  DSPageCache* cache = &document->pageCache;
  const bool next = int64_t{cache->resume.base} == int64_t{index} - 1;
  if (cache->resume.kids == nullptr && cache->resume.routeKnown != 0 && next) {
    bool ready = false;
    err = lookup.Reenter(root, &ready);
    if (err != 0) return err;
    if (!ready) {
      page->mediaBox = page->cropBox = page->rotation = page->resources = nullptr;
      err = CollectInherited(root, page, atoms, heap, document, true);
      if (err != 0) return err;
    }
  }
  if (cache->resume.kids != nullptr && next) {
    bool found = false;
    err = lookup.FromResumePoint(&found);
    // A kid that cannot be read is looked at again from the root, which tells whether it hides
    // every later page.
    if ((err != 0 && !lookup.MetUnreadableKid()) || found) return err;
    // The rest of that array does not hold the page as a kid of its own: start again at the
    // root.
    page->mediaBox = page->cropBox = page->rotation = page->resources = nullptr;
    err = CollectInherited(root, page, atoms, heap, document, true);
    if (err != 0) return err;
  }
  cache->cursorKids = nullptr;
  cache->resume = DSPageResumePoint{};
  err = lookup.FromRoot(root);
  if (err != 0 && lookup.TreeFailed()) return ReportTreeFailure(lookup, document, index, quiet);
  // A kid that cannot be read (reported where it was read) hides every page after it: the
  // tree ends there for a walk through the pages, or one with a /Count beyond the real pages
  // would ask for every page it claims.
  const int64_t unreachable = err != 0 ? lookup.UnreachableFrom() : -1;
  if (unreachable >= 0 && unreachable <= index) {
    DSNotePagesEnd(document, static_cast<int32_t>(unreachable));
  }
  return err;
}
