// The page tree: finding a page by its 0-based index, the attributes it inherits, its boxes,
// and the index of a page object.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Parsed contents of a page, owned by the content interpreter.
struct CPParseContextRec;
using CPParseContext = CPParseContextRec*;

// One page looked up in one document. The object pointers point at values held by the
// document (they stay valid until its Pages heap is purged or it is closed); the record owns
// only its parse context.
struct dsPageRec {
  DobObject* mediaBox;    // the /MediaBox that applies; null when no node on the path has one
  DobObject* cropBox;     // the /CropBox that applies
  DobObject* rotation;    // the /Rotate that applies
  DobObject* resources;   // the /Resources dictionary that applies
  DobObject* pageEntry;   // the page's element in its parent's /Kids (normally a reference)
  DobDoc document;
  CPParseContext parseContext;
};
using dsPage = dsPageRec*;

// A box as four 16.16 values; written to PDF as [left bottom right top].
struct DSRect {
  Fixed left;
  Fixed top;
  Fixed right;
  Fixed bottom;
};

// Deepest page tree (and /Parent chain) followed; deeper trees are malformed (11001).
constexpr int kDSMaxTreeDepth = 65536;

ErrorNumber DSGetPagesRoot(DobDoc document, DobObject** rootOut);
// The root's /Count. In a document opened from a file the tree is counted first when that
// /Count cannot be right (not a positive integer, beyond the file's objects, below the root's
// kids) or when a lookup found a /Count that may be wrong; when the counts are wrong, lookups
// follow the pages the tree holds (each in tree order, once), and the count is what the tree
// holds, or what the root claims when that is more (a walk then ends where the tree does, with
// the report). A wrong count is reported once per document; a tree that holds no page too
// (11001).
ErrorNumber DSGetPageCount(DobDoc document, int32_t* countOut);
ErrorNumber DSAcquirePage(DobDoc document, int32_t index, dsPage* pageOut);

// True when a lookup found that the tree holds no page at index or after it, whatever /Count
// claims (that lookup reported 11001 saying so, or a lookup reaching there will), or a count
// of the tree did: a walk through the pages ends there.
bool DSPageTreeEndsAt(DobDoc document, int32_t index);
// The pages a walk can reach: /Count, or where the tree ends when it holds fewer. Looks the
// last counted page up, and only when the tree does not reach it searches for the end; what
// the tree lacks is not reported (objects that cannot be read are, by the object layer).
ErrorNumber DSGetReachablePageCount(DobDoc document, int32_t* countOut);
// The count of DSGetPageCount once the tree of a document opened from a file was counted (a
// walk through all its pages); for a range beyond /Count, which the tree may hold all the same.
ErrorNumber DSCountPageTree(DobDoc document, int32_t* countOut);
// Whether a walk through the pages in order goes on at index: it is below *countInOut, or
// the walk up to it found the tree holding more pages than its /Count claims (*countInOut
// then takes the count in force).
bool DSPageWalkGoesOn(DobDoc document, int32_t index, int32_t* countInOut);
ErrorNumber DSReleasePage(dsPage page);

ErrorNumber DSGetMediaBox(dsPage page, DSRect* boxOut);
ErrorNumber DSGetCropBox(dsPage page, DSRect* boxOut);
ErrorNumber DSGetPageContents(dsPage page, DobObject** contentsOut);
ErrorNumber DSGetPageResources(dsPage page, DobObject** resourcesOut);
ErrorNumber DSGetPageRotation(dsPage page, int32_t* degreesOut);
ErrorNumber DSGetPageDict(dsPage page, DobObject** pageEntryOut);
ErrorNumber DSGetPageDictAndDoc(dsPage page, DobObject** pageEntryOut, DobDoc* documentOut);
ErrorNumber DSSetPageParse(dsPage page, CPParseContext context);
ErrorNumber DSGetPageParse(dsPage page, CPParseContext* contextOut);

// Whether object (the page a destination names, say) is a page by the rule the tree's kids are
// taken by: a dictionary whose /Type is /Page, or one without /Kids whose /Type names no other
// kind of object. Whether the tree holds it is another question (DSPageIndexOf).
bool DSIsPageObject(const DobObject* object, MMHeap heap, DobDoc document);
ErrorNumber DSPageIndexOf(const DobObject* pageObject, MMHeap heap, DobDoc document,
                          int32_t* indexOut);
ErrorNumber DSCountPagesUnder(const DobObject* node, MMHeap heap, DobDoc document,
                              int32_t* countOut);

void DSEnablePageCursor();
// Forgets the cursor and every pointer the lookup kept (the purge calls it before the Pages
// heap goes). Where the last page was found is kept as kid positions, so that a lookup of the
// next page goes down to it again without loading the pages before it.
ErrorNumber DSResetPageCache(DobDoc document);

// Internal operations, exposed for the tests.
dsPage DSAllocPage();
ErrorNumber DSFreePageHandle(dsPage page);
int DSIsInvalidPage(dsPage page);

// The content interpreter registers how a stored parse context is destroyed when its page is
// released (it lives above this layer).
using DSParseContextDestroyer = ErrorNumber (*)(CPParseContext context);
void DSSetParseContextDestroyer(DSParseContextDestroyer destroyer);
