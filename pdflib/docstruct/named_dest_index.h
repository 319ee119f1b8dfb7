// The named destinations of a source document, walked once and kept with the document: which
// names point at which page, so that each fragment receives the names of its own pages without
// walking the whole tree again.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// One named destination, in the order of the source's tree (or of its older /Dests dictionary).
struct DSNamedDestEntry {
  const DobObject* key;    // the key as it stands in the tree; null in the older form
  SBAtom atom;             // the name in the older form
  const DobObject* value;  // the value as it stands (may be null)
  std::string bytes;       // the key's bytes, or the older form's name text
  uint32_t page;           // object number of the page its destination names; 0: none
  bool firstOfKey;         // the first entry with these bytes: the one a lookup by name finds
};

struct DSNamedDestIndex {
  ErrorNumber status = 0;  // what walking the tree gave: every copy from the source returns it
  bool hasNames = false;   // the catalog has /Names
  bool hasTree = false;    // ... and /Names has /Dests
  bool oldForm = false;    // the entries come from the catalog's older /Dests dictionary
  std::vector<DSNamedDestEntry> entries;
  std::unordered_map<uint32_t, std::vector<int32_t>> byPage;  // page -> entries, in order
};

// The source's index, made at the first call. It points into the source's loaded objects, so
// it lives until the document's heaps are purged (DSForgetNamedDestIndex) or the document is
// closed. 503 when there is no room for it; a tree that cannot be walked gives its error in the
// index's status (reported once, when it is walked).
ErrorNumber DSGetNamedDestIndex(DobDoc source, const DSNamedDestIndex** indexOut);
// Drops the document's index, if any (the next call to DSGetNamedDestIndex walks again).
void DSForgetNamedDestIndex(DobDoc document);
