// Copying the action of a link annotation or an outline item into a fragment. Every jump inside
// the source becomes a GoToR action whose file specification is filled in later.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Longest /Next chain of actions copied; a longer chain gives 702, as does a chain that leads
// back to an action already copied.
constexpr int kDAMaxActionChain = 4096;

// Builds destinationItem's /A from sourceItem's /A chain and /Dest.
ErrorNumber DACopyAction(const DobObject* sourceItem, DobObject* destinationItem,
                         MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                         DobDoc destination);
// DACopyAction with each document's pages heap, as links and outline items are copied.
ErrorNumber DACopyActionInPagesHeaps(const DobObject* sourceItem, DobObject* destinationItem,
                                     DobDoc source, DobDoc destination);
// A name, string or array destination copied by value (references keep their numbers); 101
// for any other kind.
ErrorNumber DACopyDestination(const DobObject* sourceDestination, DobObject* copyOut,
                              MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                              DobDoc destination);
// A new indirect << /Type /Action /S /GoToR /F << /Type /Filespec >> /D copy >>.
ErrorNumber DANewGoToRAction(const DobObject* sourceDestination, DobObject* actionOut,
                             MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                             DobDoc destination);
