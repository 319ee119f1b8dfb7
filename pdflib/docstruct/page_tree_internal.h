// Helpers shared by the page-tree sources.
#pragma once

#include <unordered_set>
#include <vector>

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Atom of text in the document's stream.
ErrorNumber DSMakeAtom(DobDoc document, const char* text, SBAtom* atomOut);

// The atoms of the keys a page tree is read by, made once per lookup or count.
struct DSTreeAtoms {
  SBAtom kids = 0;
  SBAtom count = 0;
  SBAtom type = 0;
  SBAtom page = 0;
  SBAtom mediaBox = 0;
  SBAtom cropBox = 0;
  SBAtom resources = 0;
  SBAtom rotate = 0;
};
ErrorNumber DSMakeTreeAtoms(DobDoc document, DSTreeAtoms* atoms);

// The value itself when direct, the loaded object when it is a reference to a loaded object,
// else null; never loads and never reports.
DobObject* DSPeekLoaded(const DobObject* value, DobDoc document);

// Finds key in a dictionary without loading anything; null when it is not there.
DobObject* DSFindWithoutLoading(const DobObject* dictionary, SBAtom key);

// 1 when value resolves (loading into heap) to a name equal to atom.
int DSIsName(const DobObject* value, SBAtom atom, MMHeap heap, DobDoc document);

// One /Kids array a lookup went down through, and the kid it took there.
struct DSWalkLevel {
  DobObject* kids;  // resolved array
  int32_t length;
  int32_t position;
};

// True when no element after the kid taken at any of the levels (from the root down) can hold a
// page: a lookup that failed below them fails for every later index too. An element that
// cannot be read might hold pages. noteKids: a kid met there that holds no page is warned of.
bool DSNothingAfter(const DSWalkLevel* levels, int32_t count, MMHeap heap, DobDoc document,
                    bool noteKids);

// The lookup of DSAcquirePage; quiet leaves what the tree lacks unreported (a search for
// where it ends). Objects that cannot be read are reported by the object layer all the same.
ErrorNumber DSLookUpPage(DobDoc document, int32_t index, dsPage* pageOut, bool quiet);

// Records that the tree holds no page at index or after it.
void DSNotePagesEnd(DobDoc document, int32_t index);

// What the root of the page tree says, read without loading: its /Count (isInt false when it
// is no integer there) and the length of its /Kids array (0 when that is not at hand).
struct DSRootClaim {
  bool isInt = false;
  int32_t claim = 0;
  int32_t kidsLength = 0;
};
ErrorNumber DSReadRootClaim(DobDoc document, DSRootClaim* claimOut);

// The state of a document opened from a file, checked on first use: a root /Count that cannot
// be right has the tree counted at once. Documents made in memory stay kUnchecked (trusted).
DSTreeState DSSettleTreeState(DobDoc document, const DSRootClaim& root);
// Counts the pages the tree holds, once per document, and sets its state: kVerified when every
// /Count is right, else kCounted. It reports nothing: a wrong count is reported by the next
// lookup that reports (DSReportDueCount), or, for a root /Count beyond the pages, by the
// lookup that reaches past them.
ErrorNumber DSCountTreeOnce(DobDoc document);
// The pages under one element of a /Kids array of a counted tree (what a kid that cannot be
// read holds: none).
ErrorNumber DSHeldUnder(DobDoc document, const DobObject* element, const DSTreeAtoms& atoms,
                        MMHeap heap, int64_t* heldOut);
void DSFreeTreeCounts(DSTreeCounts* counts);
// Whether a node that a lookup passes over holds the claim pages it was taken for, by counting
// what lies under it (once per node: the totals are kept with the document's counts). A node
// under which the count meets an object it cannot read is taken at its word, as it was before
// (what cannot be read is reported by the lookup that meets it).
ErrorNumber DSCheckPassedNode(DobDoc document, const DobObject* node, int64_t claim,
                              const DSTreeAtoms& atoms, MMHeap heap, bool* rightOut);
// Whether the count met a kid it could not read, and whether element is one.
bool DSCountMetUnreadableKid(DobDoc document);
bool DSIsUnreadableKid(DobDoc document, const DobObject* element);
// Reads such a kid again (element; null: the first the count met) so that the object layer
// reports it, the first time a lookup meets one; its number (or 702 after that).
ErrorNumber DSReportUnreadableKid(DobDoc document, const DobObject* element, MMHeap heap);

// What an element of the tree is, by the one rule that the lookup, the count, the index and
// the search for the tree's end all follow, as other readers take a tree:
// - a dictionary whose /Type is /Page is a page;
// - else one with /Kids (null counts as absent) is a node when that is an array, and holds no
//   page when it is anything else (one that cannot be read is the node's failure: a node);
// - else, without /Kids, it is a page unless its /Type names another kind of object (/Pages,
//   /Font ...); the root, which is no kid, is then no page either;
// - anything that is no dictionary (null, a number, a missing object) holds no page.
// What holds no page is passed over, whatever it claims, and the pages after it are taken as if
// it were not there. kUnreadable: the element cannot be read (the result is the object layer's
// error).
enum class DSKind { kPage, kNode, kNoPage, kUnreadable };
ErrorNumber DSKindOf(const DobObject* element, bool isRoot, const DSTreeAtoms& atoms,
                     MMHeap heap, DobDoc document, DSKind* kindOut);
// The kind of a kid, where only what it is matters (what cannot be read: kUnreadable).
DSKind DSKidKind(const DobObject* kid, const DSTreeAtoms& atoms, MMHeap heap, DobDoc document);
// The one warning of a document whose tree lists a kid that holds no page; later calls say
// nothing.
void DSNoteKidWithoutPage(DobDoc document);

// Whether a node's /Count cannot be right, seen without counting below it: below no page,
// beyond the pages the file has objects for, or below the number of its kids (each holds a
// page unless it is empty).
bool DSNodeCountInDoubt(const DobObject* node, int64_t claim, const DSTreeAtoms& atoms,
                        MMHeap heap, DobDoc document);

// The one report of a document's page tree ending before its /Count (end is the first index
// past the pages), and of a tree that holds no page; later calls report nothing.
void DSReportTreeEnd(DobDoc document, int32_t end);
void DSReportNoPage(DobDoc document);
// The report of a wrong count found by counting, when one is due and none was made.
void DSReportDueCount(DobDoc document);
// The warning of a kid that holds no page, when the count of the tree passed one over (a walk
// by what the tree holds passes it over as well).
void DSNoteKidsTheCountMet(DobDoc document);

// The nodes met on one walk through the tree or up its /Parent links, to stop at a cycle.
class DSNodeSet {
 public:
  // false when node was already met.
  bool Insert(const void* node);

 private:
  static constexpr size_t kLinearLimit = 32;
  std::vector<const void*> few_;
  std::unordered_set<const void*> many_;
};
