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

// Holds up to kDAPageLinkMapEntries entries; its room grows with the pages recorded, so a run
// that records a few pages (or none, outside update mode) never allocates the whole table.
struct DAPageLinkMap {
  DAPageLinkEntry* entries;  // the first count entries are in use
  int32_t capacity;          // entries there is room for
  int32_t count;             // entries in use
  int32_t cursor;            // first entry not yet given its fragment
  uint32_t warnOnce;         // 1 until the overflow has been reported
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
// Gives every entry added since the last call the fragment's name (narrow, or UTF-16 when wide
// is 1) and the index of its page in the fragment. 1 done, 0 when a name could not be copied;
// the entries are the fragment's either way.
int DAPageLinkMapCloseFragment(DAPageLinkMap* map, const void* fileName, uint32_t wide,
                               DobDoc fragment);
// Index of the page whose /Kids entry names the object number; 0 also when none does.
int32_t DAPageLinkMapFindPageIndex(DobDoc fragment, uint32_t destinationPage);
