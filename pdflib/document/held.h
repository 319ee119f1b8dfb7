// Held fragments: in update mode every fragment of a split is saved to a temporary file and
// held, with its final path, until the last fragment exists. Then each one is reopened, its
// links, bookmarks and named destinations are pointed at the other fragments' files, and it is
// written to its final path.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/document/written_objects.h"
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
  int64_t bytes;      // of the temporary file when it was held: what the pass has to write
  int32_t navigation;  // its place in the list's navigation records; -1: none
};

// What a held fragment's save leaves the navigation update to rewrite without reading the
// fragment again: its outline copy, written from bytes made once (DobDocGetWrittenObjects) at
// numbers from writtenFirst on, and the link annotations its pages received with an action
// (DobDocNotedLinkAnnots), when they were noted.
struct DobHeldNavigation {
  std::shared_ptr<const DobWrittenObjects> written;
  uint32_t writtenFirst = 0;
  bool linksNoted = false;
  std::vector<uint32_t> linkAnnots;
};
// What the fragment document tells of it.
DobHeldNavigation DobDocHeldNavigation(DobDoc fragment);

struct DDHeldNavigations;  // the entries' navigation records

// Holds up to kDDHeldFragmentEntries fragments; its room grows with the fragments held, so a
// run that holds a few (or none, outside update mode) never allocates the whole table.
struct DDHeldFragmentList {
  int32_t count;  // entries 0 .. count - 1 are in use (those there is room for)
  DDHeldFragment* entries;
  int32_t capacity;         // entries there is room for
  uint32_t reportOverflow;  // 1 until the full list has been reported
  uint32_t nextTempSerial;  // makes every temporary name of the run unique
  uint32_t startTick;       // when the split that holds the fragments began (the list's start)
  DDHeldNavigations* navigations;  // null until a fragment has one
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

// 1 when name (a file name without its folder) has the form of the temporary files that
// DobDocHeldListMakeTempPath makes: what a later run may remove from the job folder of a
// process that ended. A fragment kept because it could not be published has another form.
int DobDocHeldIsTempName(const char* name);

// Renames a held fragment's temporary file (narrow path), in its own folder, to the form of a
// kept fragment, which no later run's clean-up of the job folder removes. Returns the path it
// has now: tempPath when it could not be renamed.
std::string DobDocHeldKeep(const char* tempPath);

// Holds a fragment the writer saved to tempPath with what its navigation update needs of it
// (DobDocHeldNavigation): the update of a whole run then writes the outline through it, as it
// leaves it, and retargets the links it lists, instead of reading them from the file. Otherwise
// as the call below.
ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide,
                               DobHeldNavigation navigation);
// Holds a fragment the writer saved to tempPath. A fragment that cannot be held (list full,
// path too long, no memory) is published at once without the navigation that only the update
// could point at the other fragments (DSNavUnwritten::kLeaveOut with no fragment known), so no
// finished fragment is lost and none names the source's objects. 0 when it is held or at its
// final path; 419 for a final path already held (the temporary file is left to the caller);
// else the error, the fragment then kept in the job folder under a name the report gives.
ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide);

// Text of the report that names the temporary file of a fragment that could not reach its final
// path: that file, kept in the job folder, is the fragment's only copy.
inline constexpr const char* kTextHeldFragmentKept =
    "The fragment could not be written to its final path; it is kept at";
// What standard error and the status log say about the navigation of a run's held fragments
// when it was not the update of a whole run.
inline constexpr const char* kTextHeldStoppedUpdate =
    "Stopped before the end: the bookmarks, links and named destinations of the fragments "
    "written lead to each other; those to pages not written were left out";
// Followed by how many fragments and the first one's final path.
inline constexpr const char* kTextHeldStoppedAgain =
    "Stopped during the navigation update: fragments written without the jumps of their "
    "bookmarks and links into the split document:";
// Followed by the fragment's final path.
inline constexpr const char* kTextHeldUpdateFailed =
    "The navigation of this fragment could not be updated: it was written without the jumps of "
    "its bookmarks and links into the split document:";

// Said when a first Stop came during a whole run's navigation update and the update was
// finished all the same.
inline constexpr const char* kTextHeldFinishedAfterStop =
    "Stopped during the navigation update: it was finished first, as it was about to end";

// Reopens every held fragment, points its navigation through map at the fragments holding the
// target pages, writes it to its final path and deletes its temporary file. A run stopped
// before this (the cancel flag set when it starts) is updated all the same, among the fragments
// it wrote: what leads to pages not written is left out (DSNavUnwritten::kLeaveOut). A first
// Stop during a whole run's update lets it finish when the fragments not yet taken, at the pace
// expected of the pass, end within the budget below (said on standard error and in the status
// log). The pace is known when the pass starts: every byte held is written again, at the split's
// own pace per byte (its time from the list's start over the bytes it held) on each of the
// pass's threads. Any other Stop during the processing (the cancel flag changes again; a flag
// above 1 at the start: the run was stopped twice already), one beyond the budget, or a
// fragment whose update fails, publishes the fragments not updated without the jumps the update
// did not point at the fragments (left out as above, with no fragment known) but with their
// named destinations pointed through map, as the fragments updated before expect when they jump
// in by name; one that even this cannot reopen or write is kept in the job folder and reported.
// Each of these is said on standard error and in the status log. The pause flag is polled
// before each fragment while the cancel flag is clear ("Paused" shown, one second of sleep per
// poll). The window (may be null) shows the final path in nameItem and the steps in statusItem;
// the reading of each fragment goes to progressItem. Without a window the fragments are shared
// among the calling thread and helpers, one fewer than the processors the process may use
// (PlatformUsableCpus). Returns the first error, or 0.
ErrorNumber DobDocProcessHeldFragments(DDHeldFragmentList* list, const DAPageLinkMap* map,
                                       UIWindow progressWindow, int32_t nameItem,
                                       int32_t statusItem, int32_t progressItem,
                                       const std::atomic<int32_t>* pauseFlag,
                                       const std::atomic<int32_t>* cancelFlag);

// How long, in milliseconds, a whole run's navigation update may go on after a first Stop
// (1000 unless set; 0: never, the fragments not updated are published at once). Returns the
// budget set before. Process-wide; for the tests.
uint32_t DobDocSetHeldFinishBudgetMs(uint32_t budgetMs);
// The pace the pass is expected to keep on each of its threads, in milliseconds per byte held
// (0: the split's own, as above). Returns the pace set before. Process-wide; for the tests.
double DobDocSetHeldPassPace(double msPerByte);
// Called with each fragment's index as the pass takes it, before a Stop is weighed for it, one
// call at a time (empty: none). Process-wide; for the tests, which press Stop from it.
void DobDocSetHeldPassHook(std::function<void(int32_t index)> hook);
