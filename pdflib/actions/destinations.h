// Destinations: resolving them through action dictionaries and named destinations, telling
// their kind, and turning them into a 0-based page index.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Kinds given by DAClassifyDestination.
enum : uint32_t {
  DADestKindOther = 0,
  DADestKindPage = 250,   // a page destination
  DADestKindNamed = 251,  // a named destination left as a name or string
};

// Longest chain of /D entries and named destinations followed; a longer one (a chain that
// leads back to itself) gives 702.
constexpr int kDAMaxResolveDepth = 32;

// *resolvedOut must be preset by the caller (normally to destination): a dictionary without /D
// leaves it as it is. A name that is not found gives null.
ErrorNumber DAResolveDestination(const DobObject* destination, const DobObject** resolvedOut,
                                 MMHeap heap, DobDoc document);
// DADestKindPage, DADestKindNamed or DADestKindOther (also when the destination cannot be
// resolved).
uint32_t DAClassifyDestination(const DobObject* destination, MMHeap heap, DobDoc document);
// The index of the page a destination array names by its page object; 0 for anything else.
ErrorNumber DAGetDestinationPageIndex(const DobObject* destination, int32_t* pageIndexOut,
                                      MMHeap heap, DobDoc document);
