// The object-tree dump of the developer diagnostics: a page dictionary written as narrow text,
// following references, except through the keys that lead back up the tree.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Most values one dump writes; a larger tree (shared subtrees written again and again) ends
// the dump with 702.
inline constexpr int64_t kDebugDumpMaxValues = int64_t{1} << 20;
// How often one dump writes the same dictionary, array or stream; later meetings write "object
// not enumerated", so that objects that list one another twice over (forms whose resources
// name the next form twice) cost a few lines each instead of doubling at every level.
inline constexpr int32_t kDebugDumpMaxRepeats = 64;
// Deepest nesting one dump follows (a chain of references may be arbitrarily long); deeper
// ends the dump with 702.
inline constexpr int32_t kDebugDumpMaxDepth = 2000;

// 1 for the keys whose values are not written ("Font" and "Parent").
int DebugIsNotFollowedKey(const char* key);

// Writes object (references resolved with the document's pages heap) to stream. A container
// already being written on the current path is written as "object not enumerated". The first
// error of a read or write ends the dump and is returned.
ErrorNumber DebugDumpObject(const DobObject* object, DobDoc document, SBStream stream);

// The same with the heap that references are loaded into given.
ErrorNumber DebugDumpObjectInHeap(const DobObject* object, DobDoc document, MMHeap heap,
                                  SBStream stream);

// The page's dictionary, resolved, written by DebugDumpObject.
ErrorNumber DebugLogPageObject(dsPage page, SBStream stream, DobDoc document);
