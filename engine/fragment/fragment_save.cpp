// Writing a fragment document under its chosen name, whole, or holding it for update mode.
#include "engine/fragment/fragment_save.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "engine/fragment/fragment_sweep.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/document/save_target.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/trace_log.h"
#include "platform/text/utf8.h"

namespace {

// A new empty file at path; one left there is deleted first. Its failures name the fragment
// it is made for (shown), not the temporary name.
ErrorNumber CreateFreshTemp(PFPath path, int wide, const char* shown) {
  ErrorNumber err = PFCreateFileFromPathNamed(path, 1, wide, kTextOutputLabel, shown);
  if (err != kErrFileExists) return err;
  if (::unlink(PFSystemPath(path, wide).c_str()) != 0) {
    const std::string reason = PFSystemMessage(errno, 200);
    ReportFileError(kErrIO, SRC_LINE_FILE, kTextOutputLabel, shown, kTextAccessDenied,
                    reason.c_str());
    return kErrIO;
  }
  return PFCreateFileFromPathNamed(path, 1, wide, kTextOutputLabel, shown);
}

void LogOpenFailure(const FragmentTarget& target, const FragmentSaveTexts& texts) {
  LogWriteString("error info\r\n");
  LogPrintf("destFullPath = %s\r\n", PFPathText(target.path, target.wide).c_str());
  LogPrintf("destFolderPath = %s\r\n", texts.folder != nullptr ? texts.folder : "");
  if (texts.nameLabel != nullptr) {
    LogPrintf("%s = %s\r\n", texts.nameLabel, PFPathText(texts.name, target.wide).c_str());
  }
}

// Opens the file (unless the caller already holds it open), attaches it and saves the
// fragment through it. The open's failure is returned in openErrOut so that closing still
// happens first.
ErrorNumber WriteThrough(DobDoc fragment, const void* filePath, PFFile opened,
                         const FragmentTarget& target, const FragmentSaveTexts& texts,
                         SplitJob* job, ErrorNumber* openErrOut) {
  PFFile file = opened;
  // Its failures name the fragment, not the temporary file it goes to.
  *openErrOut = file != nullptr ? 0
                                : PFOpenFileNamed(filePath, &file, kPFWrite, target.wide,
                                                  kTextOutputLabel,
                                                  PFPathText(target.path, target.wide).c_str());
  if (*openErrOut != 0) {
    LogOpenFailure(target, texts);
    return 0;
  }
  ErrorNumber err = DobDocSetOutputFile(file, fragment);
  if (err != 0) {
    PFCloseFile(file);
    return err;
  }
  JobProgressShowStatus(job, kTextSavingFragment);
  return DobDocSave(fragment);
}

}  // namespace

ErrorNumber FragmentCopyNavigation(DobDoc source, DobDoc fragment, SplitJob* job,
                                   DAPageLinkMap* map) {
  if (job->updateMode == 1) {
    if (ErrorNumber err = DSCopyNamedDests(source, fragment, map)) return err;
    JobProgressShowStatus(job, kTextCopyingBookmarks);
    if (ErrorNumber err = DSCopyOutlines(source, fragment)) return err;
  }
  return DSCopyCatalogView(source, fragment);
}

ErrorNumber FragmentPagesCopied(DobDoc fragment, DobDoc source, int32_t firstPage,
                                ErrorNumber appended, ErrorNumber* treeEndOut,
                                int32_t* copiedOut) {
  *copiedOut = 0;
  int32_t copied = 0;
  const ErrorNumber err = DSGetPageCount(fragment, &copied);
  const bool treeEnded = appended != 0 && treeEndOut != nullptr && err == 0 && copied > 0 &&
                         DSPageTreeEndsAt(source, firstPage + copied);
  if (appended != 0 && !treeEnded) return appended;
  if (err != 0) return err;
  if (treeEnded) *treeEndOut = appended;
  *copiedOut = copied;
  return 0;
}

ErrorNumber FragmentFillPages(DobDoc fragment, DobDoc source, int32_t firstPage,
                              int32_t pageCount, SplitJob* job, FragmentRun* run,
                              int32_t* sinceFlush, ErrorNumber* treeEndOut) {
  ErrorNumber err = DobDocConnectFunnel(source, fragment);
  if (err != 0) return err;
  JobProgressShowStatus(job, kTextCopyingPage);
  const ErrorNumber appended =
      DSAppendPages(fragment, kDSAppendAtEnd, source, firstPage, pageCount, job->dialog.load(),
                    kJobPageItem, kJobDetailItem, job->appendFlag, job->updateMode, run->map);
  // Pages past the source's end are skipped by the copy: the counters take what was written.
  int32_t copied = 0;
  err = FragmentPagesCopied(fragment, source, firstPage, appended, treeEndOut, &copied);
  if (err != 0) return err;
  SplitJobCountPages(job, copied, sinceFlush);
  return FragmentCopyNavigation(source, fragment, job, run->map);
}

void FragmentDiscard(DobDoc source, DobDoc fragment) {
  DobDocDisconnectFunnel(source, fragment);
  DobDocClose(fragment, 1);
}

ErrorNumber FragmentSave(FragmentRun* run, SplitJob* job, DobDoc source, DobDoc fragment,
                         FragmentTarget* target, const FragmentSaveTexts& texts) {
  const bool update = job->updateMode == 1;
  const int wide = target->wide;
  const std::string shown = PFPathText(target->path, wide);
  FragmentSweepFolderOnce(target->path, wide);
  ErrorNumber err = 0;
  PFPath heldPath = nullptr;
  SaveTarget beside;
  if (update) {
    // A serial in the name keeps fragments of one base name from different folders apart.
    heldPath = DobDocHeldListMakeTempPath(run->held, job->tempFolder, target->path,
                                          static_cast<uint32_t>(wide));
    if (heldPath == nullptr) {
      ReportErrorDetailed(kErrBadFilename, nullptr, SRC_LINE_FILE,
                          "Path of the fragment is too long", target->path, nullptr, nullptr,
                          nullptr, nullptr, wide);
      err = kErrBadFilename;
    } else {
      err = CreateFreshTemp(heldPath, wide, shown.c_str());
    }
  } else {
    // The temporary file is made open for writing: no second open of the same name.
    err = SaveTargetPrepareOpen(&beside, target->path, wide);
  }

  ErrorNumber openErr = 0;
  if (err == 0) {
    JobProgressShowStatus(job, texts.opening);
    if (update) DAPageLinkMapCloseFragment(run->map, target->path, static_cast<uint32_t>(wide),
                                           fragment);
    const void* filePath = update ? static_cast<const void*>(heldPath)
                                  : static_cast<const void*>(beside.tempPath);
    PFFile opened = update ? nullptr : beside.file;
    beside.file = nullptr;  // the fragment's stream closes it from here on
    err = WriteThrough(fragment, filePath, opened, *target, texts, job, &openErr);
  }
  const ErrorNumber disconnectErr = DobDocDisconnectFunnel(source, fragment);
  if (err == 0) err = disconnectErr;
  // What the update needs of the fragment goes with it into the held list: the outline copy the
  // save wrote from bytes made once, and the links with an action, so that the update reads
  // neither again.
  DobHeldNavigation navigation = update ? DobDocHeldNavigation(fragment) : DobHeldNavigation{};
  JobProgressShowStatus(job, kTextClosingFragment);
  const ErrorNumber closeErr = DobDocClose(fragment, 1);
  if (err == 0) err = closeErr;
  if (err == 0) err = openErr;

  bool keepHeldFile = false;
  if (err == 0) {
    if (update) {
      JobProgressShowStatus(job, texts.holding);
      err = DobDocHoldFragment(run->held, target->path, heldPath, static_cast<uint32_t>(wide),
                               std::move(navigation));
      // Held, or moved to its final path; when the move failed the file is the only copy.
      keepHeldFile = err != kErrFileExists;
    } else {
      err = FragmentPublish(target, run, beside.tempSystemPath.c_str());
      if (err == 0) beside.tempSystemPath.clear();
    }
  }
  if (heldPath != nullptr) {
    if (!keepHeldFile) ::unlink(PFSystemPath(heldPath, wide).c_str());
    PFDestroyPath(heldPath);
  }
  SaveTargetRelease(&beside);
  return err;
}

ErrorNumber FragmentSaveNamed(FragmentRun* run, SplitJob* job, DobDoc source, DobDoc fragment,
                              const char* name, const char* folder) {
  JobProgressShowStatus(job, kTextCreatingNewFragment);
  FragmentTarget target{};
  ErrorNumber err = FragmentTargetInit(&target, name, 0, job->namingType);
  if (err == 0) err = FragmentChooseName(&target, run, 0);
  if (err != 0) {
    FragmentDiscard(source, fragment);
    return err;
  }
  const FragmentSaveTexts texts{kTextOpeningNewFragment, kTextHoldingFragment, nullptr, name,
                                folder};
  err = FragmentSave(run, job, source, fragment, &target, texts);
  if (err != 0) return err;
  FragmentCountWritten(job);
  return 0;
}

void FragmentCountWritten(SplitJob* job) {
  SplitJobCountFile(job);
  SplitByControlFileShowMemoryUsage(job->dialog.load());
  JobProgressShowStatus(job, "");
}

void FragmentShowName(const SplitJob* job, const void* name, int wide) {
  UIWindow dialog = job->dialog.load();
  if (dialog == nullptr || name == nullptr) return;
  if (wide) {
    UISetItemTextWide(dialog, kJobItemFragment, static_cast<const char16_t*>(name));
  } else {
    UISetItemText(dialog, kJobItemFragment, static_cast<const char*>(name));
  }
}
