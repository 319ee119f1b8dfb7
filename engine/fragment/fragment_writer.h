// The common fragment writer of the bookmark and coordinate-file splits: one fragment of
// pages of the source, its navigation, its information entries and its name.
#pragma once

#include <cstdint>

#include "engine/fragment/fragment_run.h"
#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Units of one information string (key or value), terminator included.
inline constexpr int32_t kFragmentInfoUnits = 250;

// The page mark the coordinate-file split may hand over: a line of text put on every page.
struct FragmentPageMark {
  char text[256];  // empty: no mark
  char fontName[64];
  Fixed x;
  Fixed y;
};

// Room a caller's name needs beyond its text for a suffix ("_" and up to 10 digits).
inline constexpr int32_t kFragmentSuffixRoom = 12;

// Pages to append instead of first to last: texts of 0-based page indexes ("%d"), in order.
struct FragmentPageList {
  const char* const* texts;
  int32_t count;
};

// Writes one fragment: pages first to last (0-based, inclusive) of source, or the pages of
// pageList when usePageList is 1; named name (narrow, or UTF-16 when wide is 1), a name from
// the document's text that is placed as one file name directly in outputFolder
// (FragmentPlaceDocumentName: its separators and control characters become '_' in name);
// with the information entries (infoCount strings, alternating key and value) and the page
// mark when given. When a suffix is chosen it is also inserted into name, which must have room
// for kFragmentSuffixRoom more characters (and 13 at least). An empty page list writes nothing
// (0). Counts go to the job: pagesSinceFlush and pagesDone by the pages copied, filesDone by one.
// When the source's page tree ends inside first to last (DSPageTreeEndsAt), the pages before
// its end are written and the lookup's (reported) 11001 is returned, for the run to end with.
ErrorNumber SplitByCoordinateFileWriteFragment(DobDoc source, void* name, const char* outputFolder,
                                               int32_t firstPage, int32_t lastPage, SplitJob* job,
                                               const FragmentPageMark* pageMark,
                                               const char16_t (*infoStrings)[kFragmentInfoUnits],
                                               int32_t infoCount, int usePageList,
                                               const FragmentPageList* pageList, int wide,
                                               FragmentRun* run);
