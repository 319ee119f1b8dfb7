// The page link map of a split run: for every page copied, which fragment received it and at
// which index, so that links and bookmarks can later be pointed at that fragment's file.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

constexpr int32_t kDAPageLinkMapEntries = 65536;

struct DAPageLinkEntry {
  uint32_t sourcePage;       // object number of the page in the source
  uint32_t destinationPage;  // object number of its copy in the fragment
  int32_t pageIndex;         // 0-based index of the copy in its fragment
  void* fileName;            // tracked copy of the fragment's path; null until it is closed
  uint32_t wide;             // 1: fileName is UTF-16
};

// Lookup tables kept beside the entries: source page -> its first entry, and the named
// destinations the fragments define (name -> source page). Made by the first page recorded.
struct DAPageLinkIndex;

// Holds up to kDAPageLinkMapEntries entries; its room grows with the pages recorded, so a run
// that records a few pages (or none, outside update mode) never allocates the whole table.
struct DAPageLinkMap {
  DAPageLinkEntry* entries;  // the first count entries are in use
  int32_t capacity;          // entries there is room for
  int32_t count;             // entries in use
  int32_t cursor;            // first entry not yet given its fragment
  uint32_t warnOnce;         // 1 until the overflow has been reported
  DAPageLinkIndex* index;    // null until a page is recorded; entries below cursor never change
};

// Makes the map empty (no room taken yet), on a record whose fields hold anything.
ErrorNumber DAPageLinkMapInit(DAPageLinkMap* map);
// Frees every entry's file name and the entries' room; the map is empty afterwards.
ErrorNumber DAPageLinkMapFree(DAPageLinkMap* map);
// Records one copied page; 14000 (reported once per map) when the map is full, 503 (reported)
// when its room cannot grow: the page is then not recorded.
ErrorNumber DAPageLinkMapAdd(DAPageLinkMap* map, uint32_t sourcePage, uint32_t destinationPage);
// 1 and the first closed entry for the source page, its file name copied (with its terminator)
// into fileNameOut, which holds fileNameBytes bytes. 0 when there is none, or when the name does
// not fit: the outputs are then not written.
int DAPageLinkMapFind(const DAPageLinkMap* map, uint32_t sourcePage,
                      uint32_t* destinationPageOut, int32_t* pageIndexOut, void* fileNameOut,
                      int32_t fileNameBytes, uint32_t* wideOut);
// The index of the entry DAPageLinkMapFind gives for the source page (whether or not its name
// would fit a buffer), or -1.
int32_t DAPageLinkMapFindEntry(const DAPageLinkMap* map, uint32_t sourcePage);
// A number that tells this map's entries from those of every other map of the process's life
// (0 before its first page is recorded): what is worked out from an entry may be kept under it.
uint64_t DAPageLinkMapSerial(const DAPageLinkMap* map);
// 1 when the map knows the named destination name (its bytes), with the source page it points
// at: the page of the name's first place in the source's tree, recorded by the fragment that
// defines it (DAPageLinkMapAddName). 0 otherwise.
int DAPageLinkMapFindName(const DAPageLinkMap* map, const void* name, int32_t length,
                          uint32_t* sourcePageOut);
// 1 when some fragment recorded named destinations in the map.
int DAPageLinkMapHasNames(const DAPageLinkMap* map);
// Records that the fragment being written defines the named destination name (its bytes) for
// the source page; order is the name's place in the source's tree, and the smallest order
// recorded for a name is the one found. 503 (reported) when there is no room.
ErrorNumber DAPageLinkMapAddName(DAPageLinkMap* map, const void* name, int32_t length,
                                 uint32_t order, uint32_t sourcePage);
// Gives every entry added since the last call the fragment's name (narrow, or UTF-16 when wide
// is 1) and the index of its page in the fragment. 1 done, 0 when a name could not be copied;
// the entries are the fragment's either way.
int DAPageLinkMapCloseFragment(DAPageLinkMap* map, const void* fileName, uint32_t wide,
                               DobDoc fragment);
// Index of the page whose /Kids entry names the object number; 0 also when none does.
int32_t DAPageLinkMapFindPageIndex(DobDoc fragment, uint32_t destinationPage);
