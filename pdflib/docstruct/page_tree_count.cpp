// Counting the pages a page tree holds, for a tree whose /Count entries may be wrong. The count
// is made once per document, when its root's /Count cannot be right (not a positive integer,
// more than the file has objects, fewer than the root has kids) or when a lookup meets a sign
// that some /Count is wrong. It goes through every node once (each node's total is kept by its
// object number, so a node listed twice is not counted twice and a purge does not lose the
// totals), treats a node among its own ancestors as holding nothing, stops at the tree depth
// the lookup allows, and costs what the tree holds, never what a /Count claims. When every
// /Count matches, lookups go on trusting them; else they follow the totals.
#include <cstdio>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/xref/xref.h"

namespace {

// More pages than any page index reaches; sums stop there (a node listed many times over).
constexpr int64_t kHeldCap = int64_t{INT32_MAX} + 1;

int64_t Capped(int64_t value) { return value > kHeldCap ? kHeldCap : value; }

struct NodeTotal {
  int64_t held = 0;
  int64_t claim = 0;  // what the node counts for in a scan that trusts /Count
  bool counting = false;
  bool unreadable = false;
};

}  // namespace

class DSTreeCounts {
 public:
  std::unordered_map<uint32_t, NodeTotal> nodes;
  // The first count found wrong: the node's object number (0 when it is held directly), what it
  // claims and what it holds.
  bool wrong = false;
  uint32_t wrongNumber = 0;
  int64_t wrongClaim = 0;
  int64_t wrongHeld = 0;
  // The first kid the count could not read (0: none), and whether a lookup reported it since.
  uint32_t unreadableNumber = 0;
  bool unreadableReported = false;
  // How many times the count met an object it could not read (numbered or not).
  uint64_t unreadableMet = 0;
  // The count passed over a kid that holds no page.
  bool kidWithoutPage = false;
};

namespace {

// One element of a /Kids array as the count sees it: a leaf whose pages are known, or a node
// whose kids are still to be counted.
struct Element {
  bool node = false;
  bool unreadable = false;
  int64_t held = 0;
  int64_t claim = 0;
  uint32_t number = 0;
  DobObject* kids = nullptr;
  int32_t length = 0;
};

class Counter {
 public:
  Counter(DobDoc document, MMHeap heap, const DSTreeAtoms& atoms, DSTreeCounts* counts)
      : document_(document), heap_(heap), atoms_(atoms), counts_(counts) {}

  // The pages under element; a mismatch with what it claims is noted unless it is the root.
  ErrorNumber Held(const DobObject* element, bool isRoot, int64_t* heldOut) {
    *heldOut = 0;
    Element first;
    ErrorNumber err = Examine(element, isRoot, &first);
    if (err != 0) return err;
    if (!first.node) {
      if (!isRoot) Compare(first);
      *heldOut = first.held;
      return 0;
    }
    std::vector<Frame> frames;
    frames.push_back(Frame{first, 0, 0});
    while (!frames.empty()) {
      Frame& top = frames.back();
      if (top.position < top.element.length) {
        DobObject* kid = nullptr;
        err = DobArrayGetDirect(top.element.kids, top.position++, &kid);
        if (err != 0) return err;
        Element next;
        err = Examine(kid, false, &next);
        if (err != 0) return err;
        if (next.node && frames.size() > static_cast<size_t>(kDSMaxTreeDepth)) {
          // Deeper than any lookup goes: a node there holds nothing a lookup could reach.
          next.node = false;
          next.held = 0;
          Finish(next);
        }
        if (next.node) {
          frames.push_back(Frame{next, 0, 0});
        } else {
          Compare(next);
          top.sum = Capped(top.sum + next.held);
        }
        continue;
      }
      Element done = top.element;
      done.held = top.sum;
      Finish(done);
      frames.pop_back();
      if (frames.empty()) {
        if (!isRoot) Compare(done);
        *heldOut = done.held;
      } else {
        Compare(done);
        frames.back().sum = Capped(frames.back().sum + done.held);
      }
    }
    return 0;
  }

 private:
  struct Frame {
    Element element;
    int32_t position;
    int64_t sum;
  };

  // What an element is, without counting below it. A node already counted is a leaf of its
  // total; one still being counted (an ancestor of itself) holds nothing.
  ErrorNumber Examine(const DobObject* element, bool isRoot, Element* out) {
    *out = Element{};
    if (DobGetRawType(element) == DobRef) {
      out->number = static_cast<uint32_t>(element->value);
      auto known = counts_->nodes.find(out->number);
      if (known != counts_->nodes.end()) {
        out->claim = known->second.claim;
        out->held = known->second.counting ? 0 : known->second.held;
        out->unreadable = known->second.unreadable;
        return 0;
      }
    }
    DSKind kind = DSKind::kNoPage;
    if (DSKindOf(element, isRoot, atoms_, heap_, document_, &kind) != 0) {
      // Read no more by the count; a lookup that meets it reports it.
      out->unreadable = true;
      ++counts_->unreadableMet;
      if (out->number != 0) {
        Remember(out->number, NodeTotal{0, 0, false, true});
        if (counts_->unreadableNumber == 0) counts_->unreadableNumber = out->number;
      }
      return 0;
    }
    // What holds no page is passed over by lookups whatever it claims.
    if (kind == DSKind::kNoPage) {
      if (!isRoot) counts_->kidWithoutPage = true;
      return 0;
    }
    if (kind == DSKind::kPage) {
      out->held = out->claim = 1;
      return 0;
    }
    // As a scan that trusts /Count takes it: its integer /Count, else one page.
    DobObject* value = nullptr;
    ErrorNumber err = DobResolve(element, &value, heap_, document_);
    if (err != 0) return err;
    out->claim = 1;
    DobObject* countValue = nullptr;
    err = DobDictGet(value, atoms_.count, &countValue, heap_, document_);
    if (err != 0) return err;
    if (countValue != nullptr && DobGetType(countValue, heap_, document_) == DobInt) {
      int32_t claim = 0;
      err = DobGetInt(countValue, &claim, heap_, document_);
      if (err != 0) return err;
      out->claim = claim;
    }
    DobObject* kidsValue = nullptr;
    err = DobDictGet(value, atoms_.kids, &kidsValue, heap_, document_);
    if (err != 0) return err;
    DobObject* kids = nullptr;
    if (kidsValue != nullptr && DobResolve(kidsValue, &kids, heap_, document_) == 0 &&
        DobGetRawType(kids) == DobArray && DobArrayGetLengthDirect(kids, &out->length) == 0) {
      out->node = true;
      out->kids = kids;
      if (out->number != 0) Remember(out->number, NodeTotal{0, out->claim, true, false});
      return 0;
    }
    // A node whose /Kids cannot be read holds no page a lookup could reach.
    out->held = out->claim = 0;
    return 0;
  }

  void Remember(uint32_t number, const NodeTotal& total) {
    try {
      counts_->nodes[number] = total;
    } catch (const std::bad_alloc&) {
      // Only the saving is lost: the node is counted again where it is met again.
    }
  }

  void Finish(const Element& element) {
    if (element.number == 0) return;
    auto known = counts_->nodes.find(element.number);
    if (known == counts_->nodes.end()) return;
    known->second.held = element.held;
    known->second.counting = false;
  }

  // A scan that trusts /Count takes the element for what it claims: a difference makes the
  // tree one to be walked by what it holds. What cannot be read is no such difference (the
  // lookup reports it where it meets it).
  void Compare(const Element& element) {
    if (element.unreadable || element.claim == element.held || counts_->wrong) return;
    counts_->wrong = true;
    counts_->wrongNumber = element.number;
    counts_->wrongClaim = element.claim;
    counts_->wrongHeld = element.held;
  }

  DobDoc document_;
  MMHeap heap_;
  const DSTreeAtoms& atoms_;
  DSTreeCounts* counts_;
};

const char* Pages(int64_t count) { return count == 1 ? "page" : "pages"; }

void ReportCountText(const char* text) {
  ReportErrorDetailedAnsi(kErrPagesTree, nullptr, SRC_LINE_FILE, text, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
}

// The text of the one report of a wrong count, for a tree that holds at least what its root
// claims (or whose root claims nothing usable).
std::string WrongCountText(const DSPageCache& cache) {
  const int64_t held = cache.heldPages;
  const DSTreeCounts& counts = *cache.counts;
  char text[240];
  if (cache.claimIsInt == 0) {
    std::snprintf(text, sizeof text,
                  "The page tree holds %lld %s where its /Count gives no number; all are taken.",
                  static_cast<long long>(held), Pages(held));
  } else if (cache.claimedPages != held) {
    std::snprintf(text, sizeof text,
                  "The page tree holds %lld %s where its /Count claims %ld; all are taken.",
                  static_cast<long long>(held), Pages(held),
                  static_cast<long>(cache.claimedPages));
  } else if (counts.wrongNumber != 0) {
    std::snprintf(text, sizeof text,
                  "The page tree's node %lu 0 R holds %lld %s where its /Count claims %lld; the "
                  "pages are taken as the tree holds them.",
                  static_cast<unsigned long>(counts.wrongNumber),
                  static_cast<long long>(counts.wrongHeld), Pages(counts.wrongHeld),
                  static_cast<long long>(counts.wrongClaim));
  } else {
    std::snprintf(text, sizeof text,
                  "A page tree node holds %lld %s where its /Count claims %lld; the pages are "
                  "taken as the tree holds them.",
                  static_cast<long long>(counts.wrongHeld), Pages(counts.wrongHeld),
                  static_cast<long long>(counts.wrongClaim));
  }
  return text;
}

}  // namespace

void DSFreeTreeCounts(DSTreeCounts* counts) { delete counts; }

ErrorNumber DSReadRootClaim(DobDoc document, DSRootClaim* claimOut) {
  *claimOut = DSRootClaim{};
  DobObject* root = nullptr;
  ErrorNumber err = DSGetPagesRoot(document, &root);
  if (err != 0) return err;
  DobObject* rootDict = DSPeekLoaded(root, document);
  if (DobGetRawType(rootDict) != DobDict) return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  SBAtom count = 0;
  SBAtom kids = 0;
  err = DSMakeAtom(document, "Count", &count);
  if (err == 0) err = DSMakeAtom(document, "Kids", &kids);
  if (err != 0) return err;
  DobObject* value = DSPeekLoaded(DSFindWithoutLoading(rootDict, count), document);
  if (DobGetRawType(value) == DobInt) {
    claimOut->isInt = true;
    err = DobGetIntDirect(value, &claimOut->claim);
    if (err != 0) return err;
  }
  DobObject* kidsArray = DSPeekLoaded(DSFindWithoutLoading(rootDict, kids), document);
  if (DobGetRawType(kidsArray) == DobArray) {
    DobArrayGetLengthDirect(kidsArray, &claimOut->kidsLength);
  }
  return 0;
}

ErrorNumber DSCountTreeOnce(DobDoc document) {
  DSPageCache& cache = document->pageCache;
  if (cache.treeState == DSTreeState::kVerified || cache.treeState == DSTreeState::kCounted) {
    return 0;
  }
  DSRootClaim root;
  ErrorNumber err = DSReadRootClaim(document, &root);
  if (err != 0) return err;
  if (cache.counts == nullptr) {
    cache.counts = new (std::nothrow) DSTreeCounts;
    if (cache.counts == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  DSTreeAtoms atoms;
  err = DSMakeTreeAtoms(document, &atoms);
  if (err != 0) return err;
  MMHeap heap = nullptr;
  err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  DobObject* rootValue = nullptr;
  err = DSGetPagesRoot(document, &rootValue);
  if (err != 0) return err;
  int64_t held = 0;
  try {
    // What the count meets is reported by the lookups that meet it, if any do.
    const ReportMuteScope mute;
    Counter counter(document, heap, atoms, cache.counts);
    err = counter.Held(rootValue, true, &held);
  } catch (const std::bad_alloc&) {
    err = kErrNoMem;
    REPORT_ERROR(kErrNoMem);
  }
  if (err != 0) return err;
  if (!root.isInt) {
    // An indirect /Count is read now that objects are loaded anyway.
    DobObject* countValue = nullptr;
    if (DobDictGet(rootValue, atoms.count, &countValue, heap, document) == 0 &&
        countValue != nullptr && DobGetType(countValue, heap, document) == DobInt &&
        DobGetInt(countValue, &root.claim, heap, document) == 0) {
      root.isInt = true;
    }
  }
  cache.heldPages = static_cast<int32_t>(held > INT32_MAX ? INT32_MAX : held);
  cache.claimedPages = root.isInt ? root.claim : 0;
  cache.claimIsInt = root.isInt ? 1 : 0;
  const bool right = !cache.counts->wrong && root.isInt && root.claim == held;
  cache.treeState = right ? DSTreeState::kVerified : DSTreeState::kCounted;
  // Where lookups resume was found by the counts they trusted.
  cache.cursorKids = nullptr;
  cache.resume = DSPageResumePoint{};
  // A root that claims more is reported where a lookup reaches past the pages; a tree without
  // pages where its count is read.
  cache.countReportDue = !right && held > 0 && !(root.isInt && root.claim > held) ? 1 : 0;
  if (root.isInt && root.claim > held) DSNotePagesEnd(document, cache.heldPages);
  return 0;
}

DSTreeState DSSettleTreeState(DobDoc document, const DSRootClaim& root) {
  DSPageCache& cache = document->pageCache;
  if (cache.treeState != DSTreeState::kUnchecked || cache.cursorUsable == 0) {
    return cache.treeState;
  }
  cache.treeState = DSTreeState::kTrusted;
  // A page needs an object of its own, and a kid of the root holds a page or more unless it is
  // empty: a /Count beyond either cannot be right, nor one below 1.
  const int32_t objects = document->xref != nullptr ? XRGetCount(document->xref) : 0;
  if (!root.isInt || root.claim <= 0 || root.claim > objects || root.claim < root.kidsLength) {
    DSCountTreeOnce(document);
  }
  return cache.treeState;
}

ErrorNumber DSHeldUnder(DobDoc document, const DobObject* element, const DSTreeAtoms& atoms,
                        MMHeap heap, int64_t* heldOut) {
  *heldOut = 0;
  DSPageCache& cache = document->pageCache;
  if (cache.counts == nullptr) return 0;
  try {
    const ReportMuteScope mute;
    Counter counter(document, heap, atoms, cache.counts);
    return counter.Held(element, false, heldOut);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

ErrorNumber DSCheckPassedNode(DobDoc document, const DobObject* node, int64_t claim,
                              const DSTreeAtoms& atoms, MMHeap heap, bool* rightOut) {
  *rightOut = true;
  // A page is one page whatever it claims; most kids passed over are pages.
  if (DSKidKind(node, atoms, heap, document) == DSKind::kPage) return 0;
  DSPageCache& cache = document->pageCache;
  if (cache.counts == nullptr) {
    cache.counts = new (std::nothrow) DSTreeCounts;
    if (cache.counts == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  const uint64_t unreadableBefore = cache.counts->unreadableMet;
  int64_t held = 0;
  ErrorNumber err = DSHeldUnder(document, node, atoms, heap, &held);
  if (err != 0) return err;
  if (held == Capped(claim)) return 0;
  // Known totals of nodes above an unreadable object are no proof of a wrong count.
  if (cache.counts->unreadableMet != unreadableBefore || DSCountMetUnreadableKid(document)) {
    return 0;
  }
  *rightOut = false;
  return 0;
}

bool DSNodeCountInDoubt(const DobObject* node, int64_t claim, const DSTreeAtoms& atoms,
                        MMHeap heap, DobDoc document) {
  const int32_t objects = document->xref != nullptr ? XRGetCount(document->xref) : 0;
  if (claim < 0 || claim > objects) return true;
  DobObject* kidsValue = nullptr;
  DobObject* kids = nullptr;
  int32_t length = 0;
  return DobDictGet(node, atoms.kids, &kidsValue, heap, document) == 0 && kidsValue != nullptr &&
         DobResolve(kidsValue, &kids, heap, document) == 0 && DobGetRawType(kids) == DobArray &&
         DobArrayGetLengthDirect(kids, &length) == 0 && length > claim;
}

ErrorNumber DSCountPageTree(DobDoc document, int32_t* countOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (countOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (document->pageCache.cursorUsable != 0) {
    ErrorNumber err = DSGetPageCount(document, countOut);
    if (err != 0) return err;
    err = DSCountTreeOnce(document);
    if (err != 0) return err;
  }
  return DSGetPageCount(document, countOut);
}

bool DSCountMetUnreadableKid(DobDoc document) {
  const DSTreeCounts* counts = document->pageCache.counts;
  return counts != nullptr && counts->unreadableNumber != 0;
}

bool DSIsUnreadableKid(DobDoc document, const DobObject* element) {
  const DSTreeCounts* counts = document->pageCache.counts;
  if (counts == nullptr || DobGetRawType(element) != DobRef) return false;
  auto known = counts->nodes.find(static_cast<uint32_t>(element->value));
  return known != counts->nodes.end() && known->second.unreadable;
}

ErrorNumber DSReportUnreadableKid(DobDoc document, const DobObject* element, MMHeap heap) {
  DSTreeCounts* counts = document->pageCache.counts;
  if (counts == nullptr) return 0;
  DobObject first = DobNullValue();
  if (element == nullptr) {
    if (counts->unreadableNumber == 0) return 0;
    DobInitRef(&first, counts->unreadableNumber);
    element = &first;
  }
  if (counts->unreadableReported) return kErrMalformedObject;
  counts->unreadableReported = true;
  // Read again, so that the object layer says what is wrong with it.
  DobObject* value = nullptr;
  const ErrorNumber err = DobResolve(element, &value, heap, document);
  return err != 0 ? err : kErrMalformedObject;
}

void DSReportTreeEnd(DobDoc document, int32_t end) {
  DSPageCache& cache = document->pageCache;
  if (cache.countReported != 0) return;
  cache.countReported = 1;
  // The words of every such report, so that it is known wherever it comes from.
  char text[120];
  std::snprintf(text, sizeof text,
                "The page tree ends before page %ld: its /Count claims more pages than it holds.",
                static_cast<long>(end) + 1);
  ReportCountText(text);
}

void DSReportDueCount(DobDoc document) {
  DSPageCache& cache = document->pageCache;
  if (cache.countReportDue == 0 || cache.countReported != 0 || cache.counts == nullptr) return;
  // Every page is then taken as the tree holds it, so nothing asked for is lost: a warning,
  // which leaves the exit status alone. A page the tree does not hold is still an error where
  // it is asked for, so the error's one report stays free.
  cache.countReportDue = 0;
  char number[100];
  GetErrorText(kErrPagesTree, number);
  const std::string text = std::string(number) + " (" + std::to_string(kErrPagesTree) +
                           "): " + WrongCountText(cache);
  NoteWarning(text.c_str());
}

void DSNoteKidsTheCountMet(DobDoc document) {
  const DSTreeCounts* counts = document->pageCache.counts;
  if (counts != nullptr && counts->kidWithoutPage) DSNoteKidWithoutPage(document);
}

void DSReportNoPage(DobDoc document) {
  DSPageCache& cache = document->pageCache;
  if (cache.countReported != 0) return;
  cache.countReported = 1;
  ReportCountText("The page tree holds no page.");
}
