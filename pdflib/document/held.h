// Held fragments: in update mode every fragment of a split is saved to a temporary file and
// held, with its final path, until the last fragment exists. Then each one is reopened, its
// links, bookmarks and named destinations are pointed at the other fragments' files, and it is
// written to its final path.
#pragma once

#include <atomic>

#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/file/pf.h"

constexpr int32_t kDDHeldFragmentEntries = 65536;
// Room of every held path with its terminator: 1023 narrow bytes or 511 UTF-16 units.
constexpr int32_t kDDHeldPathBytes = 1024;

struct DDHeldFragment {
  void* finalPath;    // tracked copy of the final path; null: the entry is empty
  void* tempPath;     // tracked copy of the temporary path
  uint32_t wide;      // 1: both texts are UTF-16, 0: narrow (UTF-8)
  uint32_t keepTemp;  // 1: the temporary file is the only copy left; the clean-up keeps it
  uint32_t nameHash;  // of the final path without letter case: lookups compare few texts
};

// Holds up to kDDHeldFragmentEntries fragments; its room grows with the fragments held, so a
// run that holds a few (or none, outside update mode) never allocates the whole table.
struct DDHeldFragmentList {
  int32_t count;  // entries 0 .. count - 1 are in use (those there is room for)
  DDHeldFragment* entries;
  int32_t capacity;         // entries there is room for
  uint32_t reportOverflow;  // 1 until the full list has been reported
  uint32_t nextTempSerial;  // makes every temporary name of the run unique
};

// Count 0, no entry (no room taken yet), the overflow report armed, on a record whose fields
// hold anything.
ErrorNumber DobDocHeldListInit(DDHeldFragmentList* list);
// Deletes every temporary file still present (not their folder, which is the caller's) and
// frees the copies and the entries' room; the count stays. The list is not used afterwards.
ErrorNumber DobDocHeldListFree(DDHeldFragmentList* list);

// 1 when the fragment was added; 0 for a final path already held (in any letter case), a full
// list (906 reported once per list), a path that does not fit kDDHeldPathBytes, or no memory.
int DobDocHeldListAdd(DDHeldFragmentList* list, const void* finalPath, const void* tempPath,
                      uint32_t wide);
// 1 and the entry's texts (with their terminators) in the two buffers of bufferBytes bytes
// each, and its width in *wideOut (may be null). 0 for an index outside the entries in use, an
// empty entry or texts that do not fit; the outputs are then untouched.
int DobDocHeldListGet(const DDHeldFragmentList* list, int32_t index, void* finalPathOut,
                      void* tempPathOut, int32_t bufferBytes, uint32_t* wideOut);
// 1 when a held final path equals path without regard to letter case (narrow and UTF-16 texts
// are compared as UTF-16).
int DobDocHeldListFind(const DDHeldFragmentList* list, const void* path, uint32_t wide);

// A temporary path for a fragment of this run: folder (narrow, with or without a trailing
// separator; empty: the system's temporary folder), a serial number unique in the list, then
// the final path's base name. Two fragments with the same base name in different folders never
// share one. Null when the result would not fit kDDHeldPathBytes. The caller frees the path.
PFPath DobDocHeldListMakeTempPath(DDHeldFragmentList* list, const char* folder,
                                  const void* finalPath, uint32_t wide);

// Holds a fragment the writer saved to tempPath. A fragment that cannot be held (list full,
// path too long, no memory) is moved to its final path at once, without the navigation update,
// so no finished fragment is lost. 0 when it is held or at its final path; 419 for a final path
// already held (the temporary file is left to the caller); else the move's error, the temporary
// file then left where it is.
ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide);

// Text of the report that names the temporary file of a fragment that could not reach its final
// path: that file, kept in the job's temporary folder, is the fragment's only copy.
inline constexpr const char* kTextHeldFragmentKept =
    "The fragment could not be written to its final path; it is kept at";

// Reopens every held fragment, points its navigation through map at the fragments holding the
// target pages, writes it to its final path and deletes its temporary file. A fragment that
// cannot be reopened, updated or saved reaches its final path without the update. The pause
// flag is polled before each fragment ("Paused" shown, one second of sleep per poll); after a
// stop the fragments not updated yet are moved to their final paths as they are. The window
// (may be null) shows the final path in nameItem and the steps in statusItem; the reading of
// each fragment goes to progressItem. Returns the first error, or 0.
ErrorNumber DobDocProcessHeldFragments(DDHeldFragmentList* list, const DAPageLinkMap* map,
                                       UIWindow progressWindow, int32_t nameItem,
                                       int32_t statusItem, int32_t progressItem,
                                       const std::atomic<int32_t>* pauseFlag,
                                       const std::atomic<int32_t>* cancelFlag);
