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
#include <vector>

#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// The inherited attributes of node replace those the record holds; the deepest node wins.
ErrorNumber CollectInherited(const DobObject* node, dsPage page, const DSTreeAtoms& atoms,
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

// How a lookup takes the counts of the tree (the document's DSTreeState).
enum class CountMode {
  kTrust,   // as /Count says
  kWatch,   // as /Count says, watching for a /Count that is wrong
  kHeld,    // as the tree holds them (some /Count is wrong)
};

class PageLookup {
 public:
  PageLookup(DobDoc document, int32_t index, dsPage page, MMHeap heap, const DSTreeAtoms& atoms,
             CountMode mode, int64_t rootClaim, bool quiet)
      : document_(document), index_(index), page_(page), heap_(heap), atoms_(atoms),
        cache_(&document->pageCache), mode_(mode), rootClaim_(rootClaim), quiet_(quiet) {}

  ErrorNumber FromRoot(DobObject* root) {
    routeKnown_ = true;
    pathComplete_ = true;
    failed_ = Failure{};
    unreadable_ = Unreadable{};
    pathNumbers_.clear();
    return Walk(root, 0, 0, kRootClaim);
  }

  // 11001 came from the tree itself (a node of the wrong shape, a cycle, a /Count larger than
  // what lies below), not from an object that could not be read.
  bool TreeFailed() const { return failed_.set; }

  // A /Count met on the way may be wrong (the lookup stopped, or found its page, before it
  // could tell): the tree is to be counted and the lookup made again.
  bool CountInDoubt() const { return inDoubt_; }

  // After a failed walk from the root: whether no later index can be found either, because
  // the failure lies where nothing follows it (the tree runs out there).
  bool TreeEndsHere() const {
    if (!failed_.set || !failed_.claimsMore || !pathComplete_) return false;
    return DSNothingAfter(path_, failed_.depth, heap_, document_, !quiet_);
  }

  // After a failed walk from the root: a node claimed more pages than it holds and pages
  // follow it, so the counts after it are wrong.
  bool ClaimedMoreBeforePages() const { return failed_.set && failed_.claimsMore; }

  // After a walk from the root that stopped at a kid that cannot be read: the first index that
  // no walk can reach, or -1. Every later index meets the same kid (its count is unknown, so no
  // scan gets past it) unless an array above it has more kids.
  int64_t UnreachableFrom() const {
    if (!unreadable_.set || !pathComplete_ ||
        !DSNothingAfter(path_, unreadable_.depth, heap_, document_, !quiet_)) {
      return -1;
    }
    return unreadable_.running;
  }

  bool MetUnreadableKid() const { return unreadable_.set; }

  // Resumes where the previous lookup found its page; false in *found when the page is not
  // one of the remaining kids of that array (the caller then walks from the root). Only a page
  // is taken there: below a node the walk would not know the nodes above the array, and a node
  // that leads back to one of them (a tree that lists itself) must end as it does from the root.
  ErrorNumber FromResumePoint(DobObject* root, bool* found) {
    *found = false;
    const DSPageResumePoint point = cache_->resume;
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
    if (err != 0 || kid == nullptr || DSKidKind(kid, atoms_, heap_, document_) != DSKind::kPage) {
      return err;
    }
    *found = true;
    if (mode_ == CountMode::kWatch && index_ >= point.nearestEnd) {
      err = CheckResumedEnd(root, point, state);
      if (err != 0) return err;
    }
    err = Descend(state, kid, point.nearestEnd, point.endLevel);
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
      DobObject* kids = nullptr;
      int32_t length = 0;
      ErrorNumber err = KidsOf(node, &kids, &length);
      if (err != 0 || kids == nullptr) return err;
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
  // The /Kids array of a node that resolves to a dictionary; null in *kidsOut otherwise.
  ErrorNumber KidsOf(DobObject* node, DobObject** kidsOut, int32_t* lengthOut) {
    *kidsOut = nullptr;
    *lengthOut = 0;
    DobObject* resolved = nullptr;
    if (DobResolve(node, &resolved, heap_, document_) != 0 ||
        DobGetRawType(resolved) != DobDict) {
      return 0;
    }
    DobObject* kidsValue = nullptr;
    ErrorNumber err = DobDictGet(node, atoms_.kids, &kidsValue, heap_, document_);
    if (err != 0) return err;
    DobObject* kids = nullptr;
    if (kidsValue == nullptr || DobResolve(kidsValue, &kids, heap_, document_) != 0 ||
        DobGetRawType(kids) != DobArray || DobArrayGetLengthDirect(kids, lengthOut) != 0) {
      return 0;
    }
    *kidsOut = kids;
    return 0;
  }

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
        if (mode_ == CountMode::kHeld && DobGetRawType(node) == DobRef) {
          pathNumbers_.push_back(static_cast<uint32_t>(node->value));
        }
      } catch (const std::bad_alloc&) {
        return REPORT_ERROR(kErrNoMem), kErrNoMem;
      }
      if (!fresh) return Malformed(depth, claim, false);

      DSKind kind = DSKind::kNoPage;
      ErrorNumber err = DSKindOf(node, depth == 0, atoms_, heap_, document_, &kind);
      if (err != 0) return err;
      if (kind == DSKind::kPage) {
        page_->pageEntry = node;
        if (mode_ == CountMode::kWatch) CheckEnds(depth);
        return 0;
      }
      if (kind != DSKind::kNode) return Malformed(depth, claim, false);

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
      // The last index this node counts for (the root: the last the document claims).
      if (depth < kDSResumeRouteDepth) {
        ends_[depth] = running + (depth == 0 ? rootClaim_ : claim) - 1;
      }
      DobObject* kid = nullptr;
      err = ScanKids(&state, &kid);
      if (err != 0) return err;
      if (kid == nullptr) return Malformed(depth, claim, true);
      if (depth < kDSResumeRouteDepth) {
        path_[depth] = DSWalkLevel{state.kids, state.length, state.position};
      } else {
        pathComplete_ = false;
      }
      int64_t nearestEnd = INT64_MAX;
      int32_t endLevel = 0;
      for (int32_t level = 0; level <= depth && level < kDSResumeRouteDepth; ++level) {
        if (ends_[level] < nearestEnd) {
          nearestEnd = ends_[level];
          endLevel = level;
        }
      }
      err = Descend(state, kid, nearestEnd, endLevel);
      if (err != 0) return err;
      node = kid;
      running = state.running;
      claim = state.claim;
      ++depth;
    }
  }

  // The page found at the node of depth pageDepth is the last that a node above it counts
  // for: that node must hold no page after it, or its /Count claims fewer than it holds.
  void CheckEnds(int32_t pageDepth) {
    if (!pathComplete_ || pageDepth > kDSResumeRouteDepth) return;
    for (int32_t level = 0; level < pageDepth; ++level) {
      if (ends_[level] != index_) continue;
      if (!DSNothingAfter(path_ + level, pageDepth - level, heap_, document_, !quiet_)) {
        inDoubt_ = true;
      }
      return;
    }
  }

  // The same for a page found where the previous lookup left off: the arrays above it are
  // found again down the route.
  ErrorNumber CheckResumedEnd(DobObject* root, const DSPageResumePoint& point,
                              const WalkState& state) {
    if (point.routeKnown == 0 || point.endLevel < 0 || point.endLevel > point.depth) return 0;
    DSWalkLevel levels[kDSResumeRouteDepth + 1];
    DobObject* node = root;
    for (int32_t level = 0; level < point.depth; ++level) {
      DobObject* kids = nullptr;
      int32_t length = 0;
      ErrorNumber err = KidsOf(node, &kids, &length);
      if (err != 0) return err;
      if (kids == nullptr || point.route[level] < 0 || point.route[level] >= length ||
          DobArrayGetDirect(kids, point.route[level], &node) != 0) {
        inDoubt_ = true;
        return 0;
      }
      levels[level] = DSWalkLevel{kids, length, point.route[level]};
    }
    levels[point.depth] = DSWalkLevel{state.kids, state.length, state.position};
    if (!DSNothingAfter(levels + point.endLevel, point.depth - point.endLevel + 1, heap_,
                        document_, !quiet_)) {
      inDoubt_ = true;
    }
    return 0;
  }

  // Finds the kid that holds the page; state.position and state.running then name the kid and
  // the pages before it. A kid that is not a dictionary holds no page.
  ErrorNumber ScanKids(WalkState* state, DobObject** kidOut) {
    *kidOut = nullptr;
    for (; state->position < state->length; ++state->position) {
      DobObject* kid = nullptr;
      ErrorNumber err = DobArrayGetDirect(state->kids, state->position, &kid);
      if (err != 0) return err;
      int64_t kidCount = 0;
      bool node = false;
      err = mode_ == CountMode::kHeld ? HeldCount(kid, &kidCount)
                                      : ClaimedCount(state, kid, &kidCount, &node);
      if (err != 0 || inDoubt_) return err;
      if (state->running + kidCount > index_) {
        *kidOut = kid;
        state->claim = kidCount;
        return 0;
      }
      // The pages a passed node holds decide which page the index finds, so its /Count must
      // be what it holds; a node entered instead is checked by its own passed kids, or runs out.
      if (node && mode_ == CountMode::kWatch) {
        bool right = true;
        err = DSCheckPassedNode(document_, kid, kidCount, atoms_, heap_, &right);
        if (err != 0) return err;
        if (!right) {
          inDoubt_ = true;
          return 0;
        }
      }
      state->running += kidCount;
    }
    return 0;
  }

  // What a kid counts for: a page one, a node its /Count (one without one); *nodeOut: it is a
  // node, so what it holds may differ from that.
  ErrorNumber ClaimedCount(const WalkState* state, DobObject* kid, int64_t* countOut,
                           bool* nodeOut) {
    *countOut = 0;
    *nodeOut = false;
    // A kid that cannot be read ends the lookup with its own (reported) number: skipping it
    // would hand out the next page under this one's index.
    DSKind kind = DSKind::kNoPage;
    ErrorNumber err = DSKindOf(kid, false, atoms_, heap_, document_, &kind);
    if (err != 0) {
      unreadable_ = Unreadable{true, state->depth, state->running};
      return err;
    }
    // Counted for a page, it would take the index of the page after it.
    if (kind == DSKind::kNoPage) {
      if (!quiet_) DSNoteKidWithoutPage(document_);
      return 0;
    }
    // A page is one page whatever /Count it carries, as the page index counts it: else it
    // stood for every index its count claims.
    *countOut = 1;
    if (kind == DSKind::kPage) return 0;
    // A node without a number still holds what it holds.
    *nodeOut = true;
    DobObject* countValue = nullptr;
    err = DobDictGet(kid, atoms_.count, &countValue, heap_, document_);
    if (err != 0) return err;
    if (countValue == nullptr || DobGetType(countValue, heap_, document_) != DobInt) return 0;
    int32_t value = 0;
    err = DobGetInt(countValue, &value, heap_, document_);
    if (err != 0) return err;
    *countOut = value;
    // Such a node may hold pages no scan would look into, or lack pages scans count on.
    if (mode_ == CountMode::kWatch && DSNodeCountInDoubt(kid, value, atoms_, heap_, document_)) {
      inDoubt_ = true;
    }
    return 0;
  }

  // What a kid holds, in a tree whose counts are wrong; a node on the way down to it (a tree
  // that lists itself) holds nothing here.
  ErrorNumber HeldCount(DobObject* kid, int64_t* countOut) {
    *countOut = 0;
    if (DobGetRawType(kid) == DobRef) {
      for (uint32_t number : pathNumbers_) {
        if (number == static_cast<uint32_t>(kid->value)) return 0;
      }
    }
    // A kid that cannot be read holds no page here; the first lookup to pass one says so.
    if (DSIsUnreadableKid(document_, kid)) {
      if (!quiet_) DSReportUnreadableKid(document_, kid, heap_);
      return 0;
    }
    if (DSKidKind(kid, atoms_, heap_, document_) == DSKind::kNoPage) {
      if (!quiet_) DSNoteKidWithoutPage(document_);
      return 0;
    }
    return DSHeldUnder(document_, kid, atoms_, heap_, countOut);
  }

  // Takes what the kid passes on and moves the resume point and the cursor to it.
  ErrorNumber Descend(const WalkState& state, DobObject* kid, int64_t nearestEnd,
                      int32_t endLevel) {
    DSPageResumePoint above{state.kids,      state.position,
                            static_cast<int32_t>(state.running),
                            state.depth,     page_->mediaBox,
                            page_->cropBox,  page_->rotation,
                            page_->resources, {},
                            0,               nearestEnd,
                            endLevel};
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
  const DSTreeAtoms& atoms_;
  DSPageCache* cache_;
  const CountMode mode_;
  const int64_t rootClaim_;
  const bool quiet_;
  // The kid taken at each level of this lookup so far, from the root down.
  int32_t route_[kDSResumeRouteDepth] = {};
  bool routeKnown_ = true;
  // The arrays this walk from the root went down through (while not deeper than the route),
  // and the last index each of their owners counts for.
  DSWalkLevel path_[kDSResumeRouteDepth] = {};
  int64_t ends_[kDSResumeRouteDepth] = {};
  bool pathComplete_ = true;
  // The object numbers of the nodes this walk went down through.
  std::vector<uint32_t> pathNumbers_;
  Failure failed_;
  Unreadable unreadable_;
  bool inDoubt_ = false;
};

// The tree's own failure at index: one report, saying where the tree ends when it does.
ErrorNumber ReportTreeFailure(const PageLookup& lookup, DobDoc document, int32_t index,
                              bool quiet) {
  if (lookup.TreeEndsHere()) {
    DSNotePagesEnd(document, index);
    if (!quiet) DSReportTreeEnd(document, document->pageCache.pagesEnd);
    return kErrPagesTree;
  }
  if (!quiet) REPORT_ERROR(kErrPagesTree);
  return kErrPagesTree;
}

CountMode ModeOf(DSTreeState state) {
  switch (state) {
    case DSTreeState::kTrusted:
      return CountMode::kWatch;
    case DSTreeState::kCounted:
      return CountMode::kHeld;
    default:
      return CountMode::kTrust;
  }
}

// One lookup in the tree as its state has it. *inDoubt: it met a /Count that may be wrong and
// reported nothing of it; the tree is to be counted and the lookup made again.
ErrorNumber LookUpOnce(DobDoc document, int32_t index, dsPage page, bool quiet, int32_t count,
                       bool* inDoubt) {
  *inDoubt = false;
  DSTreeAtoms atoms;
  ErrorNumber err = DSMakeTreeAtoms(document, &atoms);
  if (err != 0) return err;
  DobObject* root = nullptr;
  err = DSGetPagesRoot(document, &root);
  if (err != 0) return err;
  MMHeap heap = nullptr;
  err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  page->mediaBox = page->cropBox = page->rotation = page->resources = nullptr;
  page->pageEntry = nullptr;
  err = CollectInherited(root, page, atoms, heap, document, true);
  if (err != 0) return err;

  DSPageCache* cache = &document->pageCache;
  const CountMode mode = ModeOf(cache->treeState);
  PageLookup lookup(document, index, page, heap, atoms, mode, count, quiet);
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
    err = lookup.FromResumePoint(root, &found);
    if (lookup.CountInDoubt()) {
      *inDoubt = true;
      return err;
    }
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
  // A node that claims more than it holds with pages after it: the counts after it are wrong.
  if (lookup.CountInDoubt() ||
      (mode == CountMode::kWatch && err != 0 && lookup.ClaimedMoreBeforePages() &&
       !lookup.TreeEndsHere())) {
    *inDoubt = true;
    return err;
  }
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
  DSRootClaim root;
  ErrorNumber err = DSReadRootClaim(document, &root);
  if (err != 0) return err;
  const DSTreeState state = DSSettleTreeState(document, root);
  const DSPageCache& cache = document->pageCache;
  if (state == DSTreeState::kCounted || state == DSTreeState::kVerified) {
    // A walk runs to what the root claims when that is more, so that it ends where the tree
    // does, with the report; else to the pages the tree holds.
    const int32_t claim = cache.claimedPages;
    *countOut = claim > cache.heldPages ? claim : cache.heldPages;
    if (*countOut > 0) return 0;
    DSReportNoPage(document);
    return kErrPagesTree;
  }
  if (!root.isInt) return REPORT_ERROR(kErrIntExpected), kErrIntExpected;
  *countOut = root.claim;
  return 0;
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
  if (index >= count && index >= 0 && document->pageCache.treeState == DSTreeState::kTrusted) {
    // Past a /Count that may claim too few pages: every page the tree holds is taken, so the
    // tree is counted (once) before the index is refused.
    if (DSCountTreeOnce(document) != 0 || DSGetPageCount(document, &count) != 0) count = 0;
  }
  if (index < 0 || index >= count) return kErrPageOutOfRange;

  dsPage page = DSAllocPage();
  if (page == nullptr) return kErrNoMem;
  *pageOut = page;

  const DSPageCache& cache = document->pageCache;
  for (int attempt = 0;; ++attempt) {
    // Past the pages of a tree found to hold fewer than its /Count claims: a kid that cannot
    // be read may hold the rest, else the tree ends.
    if (cache.treeState == DSTreeState::kCounted && index >= cache.heldPages) {
      DSNotePagesEnd(document, cache.heldPages);
      MMHeap heap = nullptr;
      if (DobDocGetPagesHeap(document, &heap) == 0 && DSCountMetUnreadableKid(document)) {
        return quiet ? kErrMalformedObject : DSReportUnreadableKid(document, nullptr, heap);
      }
      if (!quiet) DSReportTreeEnd(document, cache.heldPages);
      return kErrPagesTree;
    }
    if (!quiet) {
      DSReportDueCount(document);
      DSNoteKidsTheCountMet(document);
    }
    bool inDoubt = false;
    const ErrorNumber err = LookUpOnce(document, index, page, quiet, count, &inDoubt);
    if (!inDoubt || attempt > 0) return err;
    const ErrorNumber counted = DSCountTreeOnce(document);
    if (counted != 0) return counted;
  }
}
