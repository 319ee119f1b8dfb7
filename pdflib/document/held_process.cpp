// Processing the held fragments after the last fragment of an update-mode split, and holding
// one fragment.
#include <unistd.h>

#include <string>

#include "pdflib/docstruct/nav_update.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/held.h"
#include "pdflib/document/held_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"
#include "platform/sys/clock.h"
#include "platform/ui/ui.h"

namespace {

struct Progress {
  UIWindow window;
  int32_t nameItem;
  int32_t statusItem;
  int32_t progressItem;
};

void ShowStatus(const Progress& progress, const char* text) {
  if (progress.window != nullptr) UISetItemText(progress.window, progress.statusItem, text);
}

bool IsSet(const std::atomic<int32_t>* flag) { return flag != nullptr && flag->load() != 0; }

// The fragment reopened from its temporary file; the stream and the file pass to the document
// on success, and whatever was opened is closed on failure.
ErrorNumber OpenHeld(const void* tempPath, uint32_t wide, const Progress& progress,
                     const std::atomic<int32_t>* cancelFlag, DobDoc* documentOut) {
  PFPath path = PFCreatePath(tempPath, static_cast<int>(wide), SRC_LINE_FILE);
  if (path == nullptr) return kErrBadFilename;
  PFFile file = nullptr;
  ErrorNumber err = PFOpenFile(path, &file, kPFRead, static_cast<int>(wide));
  PFDestroyPath(path);
  if (err != 0) return err;
  SBStream stream = nullptr;
  err = SBOpenStream(file, &stream);
  if (err != 0) {
    PFCloseFile(file);
    return err;
  }
  err = DobDocOpen(stream, documentOut, progress.window, progress.progressItem, cancelFlag);
  if (err != 0) SBCloseStream(stream);
  return err;
}

// Outlines, links and named destinations, in that order; the first failure ends the update.
ErrorNumber UpdateNavigation(DobDoc document, const void* finalPath, uint32_t wide,
                             const DAPageLinkMap* map) {
  ErrorNumber err = DSUpdateOutlines(document, finalPath, wide, map);
  if (err == 0) err = DSUpdateLinks(document, finalPath, wide, map);
  if (err == 0) err = DSUpdateNamedDests(document, map);
  return err;
}

// Reopens, updates and saves one fragment; *savedOut tells whether the final file was written
// (a failing close after a good save must not undo it). The document is always closed here.
ErrorNumber UpdateOne(const void* finalPath, const void* tempPath, uint32_t wide,
                      const DAPageLinkMap* map, const Progress& progress,
                      const std::atomic<int32_t>* cancelFlag, bool* savedOut) {
  *savedOut = false;
  ShowStatus(progress, "Opening holded fragment");
  DobDoc document = nullptr;
  ErrorNumber err = OpenHeld(tempPath, wide, progress, cancelFlag, &document);
  if (err != 0) return err;
  if (progress.window != nullptr) UISetItemText(progress.window, progress.progressItem, " ");
  ShowStatus(progress, "Updating navigational elements");
  err = UpdateNavigation(document, finalPath, wide, map);
  if (err == 0) {
    ShowStatus(progress, "Saving holded fragment");
    err = DobDocSaveAs(document, finalPath, static_cast<int>(wide));
    *savedOut = err == 0;
  }
  ShowStatus(progress, "Closing holded fragment");
  const ErrorNumber closeErr = DobDocClose(document, 1);
  return err != 0 ? err : closeErr;
}

// The fragment reaches its final path as it was held. When even that fails, its temporary
// file is the only copy: it survives the clean-up, and the report says where it is.
ErrorNumber KeepWithoutUpdate(DDHeldFragment* entry) {
  const ErrorNumber err = HeldMoveToFinal(entry->tempPath, entry->finalPath, entry->wide);
  if (err != 0) {
    entry->keepTemp = 1;
    ReportErrorDetailed(err, nullptr, SRC_LINE_FILE, kTextHeldFragmentKept, entry->tempPath,
                        nullptr, nullptr, nullptr, nullptr, static_cast<int>(entry->wide));
  }
  return err;
}

}  // namespace

ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide) {
  if (list == nullptr || finalPath == nullptr || tempPath == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (DobDocHeldListAdd(list, finalPath, tempPath, wide) == 1) return 0;
  if (DobDocHeldListFind(list, finalPath, wide)) {
    return REPORT_WARNING(kErrFileExists), kErrFileExists;
  }
  return HeldMoveToFinal(tempPath, finalPath, wide);
}

ErrorNumber DobDocProcessHeldFragments(DDHeldFragmentList* list, const DAPageLinkMap* map,
                                       UIWindow progressWindow, int32_t nameItem,
                                       int32_t statusItem, int32_t progressItem,
                                       const std::atomic<int32_t>* pauseFlag,
                                       const std::atomic<int32_t>* cancelFlag) {
  if (list == nullptr || map == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const Progress progress{progressWindow, nameItem, statusItem, progressItem};
  ErrorNumber first = 0;
  bool stopped = false;
  for (int32_t index = 0; index < HeldInUse(list); ++index) {
    DDHeldFragment& entry = list->entries[index];
    if (entry.finalPath == nullptr || entry.tempPath == nullptr || entry.keepTemp != 0) continue;
    while (!stopped && IsSet(pauseFlag) && !IsSet(cancelFlag)) {
      ShowStatus(progress, "Paused");
      PlatformSleepMs(1000);
    }
    // After a stop the fragments still held are finished work all the same: they reach their
    // final paths without the update.
    stopped = stopped || IsSet(cancelFlag);
    ErrorNumber err = kErrUserCancel;
    bool saved = false;
    if (!stopped) {
      if (progressWindow != nullptr) {
        if (entry.wide) {
          UISetItemTextWide(progressWindow, nameItem,
                            static_cast<const char16_t*>(entry.finalPath));
        } else {
          UISetItemText(progressWindow, nameItem, static_cast<const char*>(entry.finalPath));
        }
      }
      err = UpdateOne(entry.finalPath, entry.tempPath, entry.wide, map, progress, cancelFlag,
                      &saved);
      if (err != 0 && first == 0 && err != kErrUserCancel) first = err;
    }
    if (saved) {
      ::unlink(PFSystemPath(entry.tempPath, static_cast<int>(entry.wide)).c_str());
      continue;
    }
    const ErrorNumber moveErr = KeepWithoutUpdate(&entry);
    if (moveErr != 0 && first == 0) first = moveErr;
  }
  return first;
}
