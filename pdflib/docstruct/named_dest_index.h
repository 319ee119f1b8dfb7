// The named destinations of a source document, walked once and kept with the document: which
// names point at which page, so that each fragment receives the names of its own pages without
// walking the whole tree again.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// One named destination, in the order of the source's tree (or of its older /Dests dictionary).
struct DSNamedDestEntry {
  SBAtom atom;             // the name in the older form
  const DobObject* value;  // a value given in place, as it stands (null: see reference)
  DobObject reference;     // a value given by reference (a null object when none)
  std::string bytes;       // the key's bytes, or the older form's name text
  uint32_t page;           // object number of the page its destination names; 0: none
  bool firstOfKey;         // the first entry with these bytes: the one a lookup by name finds

  // The value: the one in place, or the reference (may be a null object).
  const DobObject* Value() const { return value != nullptr ? value : &reference; }
};

struct DSNamedDestIndex {
  ErrorNumber status = 0;  // what walking the tree gave: every copy from the source returns it
  bool hasNames = false;   // the catalog has /Names
  bool hasTree = false;    // ... and /Names has /Dests
  bool oldForm = false;    // the entries come from the catalog's older /Dests dictionary
  // Some value is one given in place: the index points into the source's loaded objects.
  bool pointsIntoLoaded = false;
  std::deque<DSNamedDestEntry> entries;  // never moved once made: a book has many names
  // Where the values were read, when the index keeps it (null: freed after the walk).
  MMHeap valueHeap = nullptr;
  std::unordered_map<uint32_t, std::vector<int32_t>> byPage;  // page -> entries, in order
};

// The source's index, made at the first call, from the tree loaded into the source's object heap
// (a purge frees it). An index that holds no value in place keeps nothing of the loaded objects:
// it lives until the document is closed. One that does, or whose walk failed, lives until the
// document's heaps are purged (DSForgetNamedDestIndex) and is walked again after. 503 when there
// is no room for it; a tree that cannot be walked gives its error in the index's status
// (reported when it is walked).
ErrorNumber DSGetNamedDestIndex(DobDoc source, const DSNamedDestIndex** indexOut);
// Drops the document's index, if any (the next call to DSGetNamedDestIndex walks again).
void DSForgetNamedDestIndex(DobDoc document);
// For a purge of the document's heaps: drops its index when it points into loaded objects.
void DSForgetNamedDestIndexLoaded(DobDoc document);
