// Split by bookmarks: one fragment per outline item whose level lies in a range, from the item's
// page to the page before the next chosen item, named after the item's title. The pages before
// the first chosen item go last into "untitled.pdf".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"
#include "platform/ui/ui.h"

// Title bytes kept of one item.
inline constexpr int32_t kBookmarkTitleBytes = 298;

// One outline item as the scan lists it.
struct SplitByBookmarkItem {
  int32_t page;       // 1-based page of the item's destination; 0 without a page in this file
  int32_t level;      // 1 for the items directly below /Outlines
  std::string title;  // the /Title bytes, at most kBookmarkTitleBytes
};

// Lists every item of the outline in outline order (an item, its descendants, its next
// sibling). A document without /Outlines gives an empty list. A /First or /Next chain that
// leads back to an item met before ends that chain, as the outline copy does: the items listed
// before stay and one text warning says so. More than kDSMaxOutlineDepth levels or
// kDSMaxOutlineItems items end the scan with 702; the list is then empty.
ErrorNumber SplitByBookmarkScanOutlines(DobDoc document, std::vector<SplitByBookmarkItem>* items);

// The 1-based page of a destination value (/A or /Dest of an item): only a page destination
// (directly, through /D or a named destination) or a GoTo action whose page is a page of this
// document has one; anything else gives 0.
ErrorNumber SplitByBookmarkGetDestPage(DobDoc document, const DobObject* destination,
                                       int32_t* pageOut);

// Indexes of the chosen items in rank order: among the items with a page whose level lies from
// lowest to highest, one per distinct page (the first in outline order), by ascending page.
std::vector<int32_t> SplitByBookmarkSelect(const std::vector<SplitByBookmarkItem>& items,
                                           int32_t lowest, int32_t highest);

// The fragment name of a title. Zeros at the title's end are left off; control characters (a
// zero inside the title, TAB, CR, LF, DEL, ...) become '_' instead of ending the name. A UTF-16
// title (FE FF) is cleaned in its wide form (cut to 90 units, never inside a pair) and gets
// ".PDF": wideOut holds it and *wide is 1. Any other title is read as PDFDocEncoding into
// Windows-1252, a ".pdf" extension of any case is kept aside, the rest cleaned and cut to 90
// characters, then written as UTF-8 with the kept extension or ".PDF": narrowOut holds it and
// *wide is 0. A title that starts with a dot gets '_' for that dot (PFUnhideName), unless it is
// only dots before the extension (the writer names it "untitled") or not one file name yet (the
// writer flattens it, then unhides it). The fragment writer then makes it one file name
// (FragmentPlaceDocumentName).
void SplitByBookmarkMakeName(const std::string& title, std::string* narrowOut,
                             std::u16string* wideOut, int* wide);

// The split of an open source into outputFolder (the worker's loop).
ErrorNumber SplitByBookmarkRun(DobDoc source, const char* outputFolder, SplitJob* job);

// Starts the split on a worker thread. reserved is not used (callers pass 1). Returns 0 once the
// job runs, or, where the starts wait, the job's result; when no job can be made, the number
// that says why (503, or the temporary folder's failure). Paths that do not fit a job's
// 260-byte fields are refused (404).
ErrorNumber SplitByBookmarkStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputFolder, int32_t lowestLevel,
                                 int32_t highestLevel, int32_t reserved, uint32_t overwrite,
                                 uint32_t updateMode);

// The worker thread of SplitByBookmarkStart; its argument is the job.
uint32_t SplitByBookmarkWorker(void* job);

// Dialog 147, asking for the level range.
inline constexpr int32_t kBookmarkLevelTemplate = 147;
inline constexpr int32_t kBookmarkItemFirstLevel = 1039;
inline constexpr int32_t kBookmarkItemSecondLevel = 1037;
inline constexpr const char* kTextFirstLevelInvalid =
    "First number is invalid or could not be read.";
inline constexpr const char* kTextSecondLevelInvalid =
    "Second number is invalid or could not be read.";

// A layout of template 147 for the front ends to register.
UIDialogTemplate BookmarkLevelDialogTemplate();

// The procedure of dialog 147; its init parameter points at two int32_t (lowest, highest).
intptr_t SplitByBookmarkLevelDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam);

// Runs dialog 147; 1 on OK with the two levels stored, else 0.
int SplitByBookmarkAskLevels(UIModule instance, UIWindow parent, int32_t* lowest,
                             int32_t* highest);

// Asks for the source ("Choose a PDF file"; its failure or cancel, 102, is returned), the levels
// and the output folder (a cancel returns 0), then starts with reserved 1.
ErrorNumber SplitByBookmarkInteractive(UIModule instance, UIWindow parent, uint32_t overwrite,
                                       uint32_t updateMode);
