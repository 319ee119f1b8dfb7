// Navigation update of a held fragment: every jump the copy turned into a GoToR with an empty
// file specification is pointed at the fragment file that received its target page (relative
// to this fragment's own final path) and at the page's index there; every named destination is
// pointed at its page's index in the fragment that holds it. The page link map of the split run
// says which fragment received which source page.
#pragma once

#include <memory>
#include <vector>

#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/object/dob_object.h"

// What becomes of a jump, or a named destination, whose target page no fragment received.
enum class DSNavUnwritten {
  // A whole run: the jump gets an empty file name and page 0, the destination page 0.
  kEmptyFile,
  // A run that was stopped, or a fragment published without the update: the jump is left out
  // (the action chain is cut before it; a link left without any action is dropped), and so is
  // the named destination (its pair leaves the name tree; /Limits still bound the keys). An
  // action chain, outline or name tree that cannot be walked is left out the same way instead
  // of failing the update, so nothing that still names the source's objects remains.
  kLeaveOut,
};

// The actions of every outline item. ownPath is this fragment's final path (UTF-16 when wide
// is 1).
ErrorNumber DSUpdateOutlines(DobDoc document, const void* ownPath, uint32_t wide,
                             const DAPageLinkMap* map,
                             DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
// The actions of every annotation of every page.
ErrorNumber DSUpdateLinks(DobDoc document, const void* ownPath, uint32_t wide,
                          const DAPageLinkMap* map,
                          DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
// The /Names /Dests tree: element 0 of each destination becomes its page's index in the
// fragment that received the page, or 0.
ErrorNumber DSUpdateNamedDests(DobDoc document, const DAPageLinkMap* map,
                               DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);

// The outline of a held fragment that the split wrote from bytes made once (the objects of
// written, DSGetOutlineHeldObjects, at numbers from first) as the update of a whole run
// (kEmptyFile) leaves it, attached to document for its save to write (DobDocSetWrittenObjects)
// without the outline being parsed; the document's own /Outlines is then left alone.
// *doneOut is false, and nothing attached, when written holds no such outline.
ErrorNumber DSUpdateWrittenOutline(DobDoc document, uint32_t first,
                                   const std::shared_ptr<const DobWrittenObjects>& written,
                                   const void* ownPath, uint32_t wide, const DAPageLinkMap* map,
                                   bool* doneOut);

// The links of a fragment whose pages noted them as they were made (DobDocNotedLinkAnnots: the
// link annotations with an action, by object number, in page order), retargeted as
// DSUpdateLinks retargets them in a whole run (kEmptyFile), without walking the pages.
ErrorNumber DSUpdateNotedLinks(DobDoc document, const std::vector<uint32_t>& linkAnnots,
                               const void* ownPath, uint32_t wide, const DAPageLinkMap* map);

// Internal operations, exposed for the tests.
// Rewrites the /A chain of one outline item or annotation. A GoToR whose file specification is
// a dictionary without /F receives /F: the relative path (UTF-8) of the fragment holding the
// target page, or the empty string when no fragment holds it or the target cannot be told.
// With kLeaveOut such a target cuts the chain instead; *removedOut (may be null) is then 1
// when the item was left without any /A.
ErrorNumber DARetargetAction(DobObject* item, MMHeap heap, DobDoc document, const void* ownPath,
                             uint32_t wide, const DAPageLinkMap* map,
                             DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile,
                             int* removedOut = nullptr);
ErrorNumber DSUpdatePageLinks(dsPage page, DobDoc document, const void* ownPath, uint32_t wide,
                              const DAPageLinkMap* map,
                              DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
// The children of node (an outline root or item), each item's own children first.
ErrorNumber DSUpdateOutlineItems(const DobObject* node, DobDoc document, const void* ownPath,
                                 uint32_t wide, const DAPageLinkMap* map,
                                 DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
ErrorNumber DSUpdateNameTreeKids(const DobObject* kids, MMHeap heap, DobDoc document,
                                 const DAPageLinkMap* map,
                                 DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
ErrorNumber DSUpdateNameTreeNames(const DobObject* names, MMHeap heap, DobDoc document,
                                  const DAPageLinkMap* map,
                                  DSNavUnwritten unwritten = DSNavUnwritten::kEmptyFile);
