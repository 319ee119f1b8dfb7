// Named destinations: the lookup that follows the /Names /Dests tree by its /Limits (or the
// older catalog /Dests dictionary), and the exhaustive search by raw bytes that gives the page
// a name points at.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Deepest name tree followed; deeper nodes are treated as malformed (the name is not found).
constexpr int kDSMaxNameTreeDepth = 256;

// *valueOut: the value stored for a name or string destination inside the document's name tree
// or /Dests dictionary (not a copy), null when the name is not there; any other destination is
// its own value. Keys are compared as byte strings with their lengths.
ErrorNumber DSResolveNamedDest(const DobObject* destination, const DobObject** valueOut,
                               MMHeap heap, DobDoc document);

// 1 and the object number of the page the named destination points at, or 0 when the name is
// not in the document's /Names /Dests tree. Every node is searched; /Limits is not trusted.
int DSFindNamedDest(DobDoc document, const void* name, int32_t length, uint32_t* pageNumberOut);
int DSFindNamedDestInKids(const DobObject* kids, MMHeap heap, DobDoc document, const void* name,
                          int32_t length, uint32_t* pageNumberOut);
int DSFindNamedDestInNames(const DobObject* names, MMHeap heap, DobDoc document,
                           const void* name, int32_t length, uint32_t* pageNumberOut);
