// The per-run records of a split and the files it must never write over.
#include "engine/fragment/fragment_run.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include "engine/worker/job_progress.h"
#include "pdflib/errors/report.h"
#include "platform/text/utf8.h"

namespace {
// Device and inode identify a file whatever name reaches it, so different spellings of a path and
// hard links compare equal.
FragmentFileId IdOf(const struct stat& info) {
  return FragmentFileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SameFile(const FragmentFileId& id, const struct stat& info) { return id == IdOf(info); }

// Each record is released by its own free function before delete. The pointers are nulled, so a
// second call does nothing.
void FreeRecords(FragmentRun* run) {
  if (run->map != nullptr) {
    DAPageLinkMapFree(run->map);
    delete run->map;
    run->map = nullptr;
  }
  if (run->held != nullptr) {
    DobDocHeldListFree(run->held);
    delete run->held;
    run->held = nullptr;
  }
  delete run->written;
  run->written = nullptr;
}

}  // namespace

ErrorNumber FragmentRunBegin(FragmentRun* run, const SplitJob* job) {
  if (run == nullptr || job == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *run = FragmentRun{};
  // The records grow with the pages and fragments they hold: a small split touches little.
  run->map = new (std::nothrow) DAPageLinkMap;
  run->held = new (std::nothrow) DDHeldFragmentList;
  run->written = new (std::nothrow) FragmentFileSet;
  // On a partial failure all three are deleted, since delete of null does nothing. The run is then
  // reset, so no record is half built.
  if (run->map == nullptr || run->held == nullptr || run->written == nullptr) {
    delete run->map;
    delete run->held;
    delete run->written;
    *run = FragmentRun{};
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  DAPageLinkMapInit(run->map);
  DobDocHeldListInit(run->held);
  // The input and second paths are taken as narrow text.
  FragmentRunProtect(run, job->inputPath, 0);
  FragmentRunProtect(run, job->secondPath, 0);
  return 0;
}

void FragmentRunProtect(FragmentRun* run, const void* path, int wide) {
  if (run == nullptr || path == nullptr) return;
  // Once kFragmentProtectedFiles entries are stored, further paths are not recorded.
  if (run->protectedCount >= kFragmentProtectedFiles) return;
  const std::string systemPath = PFSystemPath(path, wide);
  struct stat info {};
  // A path that cannot be stat'ed records nothing. stat follows links, so the protected entry is
  // the file a link leads to.
  if (systemPath.empty() || ::stat(systemPath.c_str(), &info) != 0) return;
  run->protectedFiles[run->protectedCount++] = IdOf(info);
}

void FragmentRunNoteWritten(FragmentRun* run, const void* path, int wide) {
  if (run == nullptr || run->written == nullptr || path == nullptr) return;
  struct stat info {};
  // lstat records the name itself, so a symbolic link is noted as the link, not as its target.
  if (::lstat(PFSystemPath(path, wide).c_str(), &info) != 0) return;
  try {
    // insert may throw std::bad_alloc; catching it keeps the split going.
    run->written->insert(IdOf(info));
  } catch (const std::bad_alloc&) {
    // Without the note a later fragment of the same name may replace this one in overwrite
    // mode; the split itself goes on.
  }
}

int FragmentRunWrote(const FragmentRun* run, const void* path, int wide) {
  // An empty set returns 0 without any lstat call.
  if (run == nullptr || run->written == nullptr || path == nullptr || run->written->empty()) {
    return 0;
  }
  struct stat info {};
  if (::lstat(PFSystemPath(path, wide).c_str(), &info) != 0) return 0;
  return run->written->count(IdOf(info)) != 0 ? 1 : 0;
}

int FragmentRunIsProtected(const FragmentRun* run, const void* path, int wide) {
  if (run == nullptr || path == nullptr || run->protectedCount == 0) return 0;
  const std::string systemPath = PFSystemPath(path, wide);
  // The name itself (a hard link counts) and, for a symbolic link, the file it leads to.
  struct stat own {};
  struct stat followed {};
  const bool haveOwn = ::lstat(systemPath.c_str(), &own) == 0;
  const bool haveFollowed = ::stat(systemPath.c_str(), &followed) == 0;
  for (int32_t i = 0; i < run->protectedCount; ++i) {
    if (haveOwn && SameFile(run->protectedFiles[i], own)) return 1;
    if (haveFollowed && SameFile(run->protectedFiles[i], followed)) return 1;
  }
  return 0;
}

void FragmentRunEnd(FragmentRun* run, SplitJob* job) {
  if (run == nullptr) return;
  // Held fragments are processed only in update mode 1, and only when both records exist. The
  // job's pause and cancel flags are passed along, and the records are freed afterwards in either
  // case.
  if (job != nullptr && job->updateMode == 1 && run->held != nullptr && run->map != nullptr) {
    DobDocProcessHeldFragments(run->held, run->map, job->dialog.load(), kJobItemFragment,
                               kJobStatusItem, kJobPageItem, &job->paused, &job->cancel);
  }
  FreeRecords(run);
}
