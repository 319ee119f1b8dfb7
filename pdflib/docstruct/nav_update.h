// Navigation update of a held fragment: every jump the copy turned into a GoToR with an empty
// file specification is pointed at the fragment file that received its target page (relative
// to this fragment's own final path) and at the page's index there; every named destination is
// pointed at its page's index in the fragment that holds it. The page link map of the split run
// says which fragment received which source page.
#pragma once

#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// The actions of every outline item. ownPath is this fragment's final path (UTF-16 when wide
// is 1).
ErrorNumber DSUpdateOutlines(DobDoc document, const void* ownPath, uint32_t wide,
                             const DAPageLinkMap* map);
// The actions of every annotation of every page.
ErrorNumber DSUpdateLinks(DobDoc document, const void* ownPath, uint32_t wide,
                          const DAPageLinkMap* map);
// The /Names /Dests tree: element 0 of each destination becomes its page's index in the
// fragment that received the page, or 0.
ErrorNumber DSUpdateNamedDests(DobDoc document, const DAPageLinkMap* map);

// Internal operations, exposed for the tests.
// Rewrites the /A chain of one outline item or annotation. A GoToR whose file specification is
// a dictionary without /F receives /F: the relative path (UTF-8) of the fragment holding the
// target page, or the empty string when no fragment holds it or the target cannot be told.
ErrorNumber DARetargetAction(const DobObject* item, MMHeap heap, DobDoc document,
                             const void* ownPath, uint32_t wide, const DAPageLinkMap* map);
ErrorNumber DSUpdatePageLinks(dsPage page, DobDoc document, const void* ownPath, uint32_t wide,
                              const DAPageLinkMap* map);
// The children of node (an outline root or item), each item's own children first.
ErrorNumber DSUpdateOutlineItems(const DobObject* node, DobDoc document, const void* ownPath,
                                 uint32_t wide, const DAPageLinkMap* map);
ErrorNumber DSUpdateNameTreeKids(const DobObject* kids, MMHeap heap, DobDoc document,
                                 const DAPageLinkMap* map);
ErrorNumber DSUpdateNameTreeNames(const DobObject* names, MMHeap heap, DobDoc document,
                                  const DAPageLinkMap* map);
