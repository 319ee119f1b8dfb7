// The end of every fragment: the new document, its pages appended, is written under the name
// the naming rules chose. Outside update mode it is written beside the target and takes its
// name only when whole; in update mode it goes to a temporary file of the job and is held
// until the run's end (fragment_run.h).
#pragma once

#include <cstdint>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_run.h"
#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"

// The step texts and the library-log label in which the loops differ.
struct FragmentSaveTexts {
  const char* opening;  // "Opening new fragment" or "Opening file for new fragment"
  const char* holding;  // "Holding fragment for update navigational elements" or
                        // "Holding fragment path"
  // The last line of the library log when the file cannot be opened, "<label> = %s\r\n" of
  // name (fragFileName, destFileName); null: no such line.
  const char* nameLabel;
  const void* name;     // in the target's width
  const char* folder;   // the output folder ("destFolderPath")
};

inline constexpr const char* kTextOpeningNewFragment = "Opening new fragment";
inline constexpr const char* kTextSavingFragment = "Saving fragment";
inline constexpr const char* kTextClosingFragment = "Closing fragment";
inline constexpr const char* kTextHoldingFragment =
    "Holding fragment for update navigational elements";
inline constexpr const char* kTextCreatingNewFragment = "Creating new fragment";
inline constexpr const char* kTextCopyingPage = "Copying page";
inline constexpr const char* kTextCopyingPages = "Copying pages";
inline constexpr const char* kTextCopyingBookmarks = "Copying bookmarks";

// Copies what follows the pages: in update mode the named destinations of the fragment's pages
// (those recorded in map since its last fragment) and, after "Copying bookmarks", the outlines;
// always the viewer settings.
ErrorNumber FragmentCopyNavigation(DobDoc source, DobDoc fragment, SplitJob* job,
                                   DAPageLinkMap* map);

// The pages a fragment holds after appending from firstPage returned appended, in *copiedOut.
// When the caller keeps what the source's page tree holds (treeEndOut given), a run of pages
// that reached past the tree's end (its /Count claims more) is no failure once a page was
// copied: the (reported) failure then goes to *treeEndOut, for the caller's run. Any other
// failure is returned.
ErrorNumber FragmentPagesCopied(DobDoc fragment, DobDoc source, int32_t firstPage,
                                ErrorNumber appended, ErrorNumber* treeEndOut,
                                int32_t* copiedOut);

// Everything a new fragment holds before it is named: connected to source through the funnel,
// pageCount pages from firstPage (0-based) appended with the job's settings after "Copying
// page", the pages it then holds counted to the job (and to *sinceFlush when given), then its
// navigation. With treeEndOut, pages past the end of the source's page tree are left out as
// FragmentPagesCopied says. On failure the caller discards it (FragmentDiscard).
ErrorNumber FragmentFillPages(DobDoc fragment, DobDoc source, int32_t firstPage,
                              int32_t pageCount, SplitJob* job, FragmentRun* run,
                              int32_t* sinceFlush, ErrorNumber* treeEndOut = nullptr);

// A fragment given up before it is saved: disconnected from the source and closed.
void FragmentDiscard(DobDoc source, DobDoc fragment);

// Writes fragment (connected to source through the funnel) to target's chosen path. Update
// mode: a new temporary file in the job's temporary folder (an existing one is deleted; 403,
// "Access denied on file", when that fails), the fragment closed in the page link map under
// its final path, and after saving the fragment held. Otherwise: a new file beside the target
// that replaces it or takes the free name (FragmentPublish) once it is complete. The funnel is
// always disconnected and the fragment always closed (with its output); the first failure is
// returned, and nothing partial is left under the final name. The first fragment of the process
// into a folder first removes what killed runs left there (FragmentSweepFolderOnce).
ErrorNumber FragmentSave(FragmentRun* run, SplitJob* job, DobDoc source, DobDoc fragment,
                         FragmentTarget* target, const FragmentSaveTexts& texts);

// The plain narrow-name path through naming and saving: "Creating new fragment", the target
// set to name with the job's naming type and a free name chosen (the fragment discarded when
// either fails), then FragmentSave with folder as the fragment's folder text and the written
// fragment counted.
ErrorNumber FragmentSaveNamed(FragmentRun* run, SplitJob* job, DobDoc source, DobDoc fragment,
                              const char* name, const char* folder);

// Shows the fragment's name or path (narrow, or UTF-16 when wide is 1) in item 1007.
void FragmentShowName(const SplitJob* job, const void* name, int wide);

// Counts a written fragment: filesDone up by one and shown in 1029, the memory counts in 1023
// and 1022, the status line cleared.
void FragmentCountWritten(SplitJob* job);
