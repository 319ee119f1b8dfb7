// The records of one split run: the page link map and the held-fragment list of update mode,
// and the files the run must never write over (its source and its control or coordinate file).
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/job/split_job.h"
#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/document/held.h"

struct FragmentFileId {
  uint64_t device;
  uint64_t inode;
};

inline constexpr int32_t kFragmentProtectedFiles = 4;

struct FragmentFileIdHash {
  size_t operator()(const FragmentFileId& id) const noexcept {
    return static_cast<size_t>(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};
inline bool operator==(const FragmentFileId& a, const FragmentFileId& b) {
  return a.device == b.device && a.inode == b.inode;
}
using FragmentFileSet = std::unordered_set<FragmentFileId, FragmentFileIdHash>;

struct FragmentRun {
  DAPageLinkMap* map;        // every run has one; only update mode fills it
  DDHeldFragmentList* held;  // every run has one; only update mode fills it
  int32_t protectedCount;
  FragmentFileId protectedFiles[kFragmentProtectedFiles];
  // The files this run has published under their final names: overwrite mode replaces files
  // that were there before the run, never a fragment of the run itself.
  FragmentFileSet* written;
};

// Makes the run's records on the heap (503, reported, when memory runs out; nothing is left
// allocated then) and notes the job's inputPath and secondPath as files not to write over.
ErrorNumber FragmentRunBegin(FragmentRun* run, const SplitJob* job);

// One more file the run must not write over; a path that names no file is ignored.
void FragmentRunProtect(FragmentRun* run, const void* path, int wide);

// 1 when path names one of the protected files, by itself, a symbolic link or another hard
// link (same device and inode).
int FragmentRunIsProtected(const FragmentRun* run, const void* path, int wide);

// Notes the file now at path as one this run wrote; a path that names no file is ignored.
void FragmentRunNoteWritten(FragmentRun* run, const void* path, int wide);

// 1 when the name path itself (not what a symbolic link leads to) is a file this run wrote.
int FragmentRunWrote(const FragmentRun* run, const void* path, int wide);

// The update-mode ending, then the records are freed. In update mode every held fragment is
// reopened and pointed at the others (after a stop or a failure of the run they reach their
// final paths as they are), so no fragment already written is lost; the ending's failures are
// reported where they happen and never change the run's result. Safe on a run whose begin
// failed or that was ended already.
void FragmentRunEnd(FragmentRun* run, SplitJob* job);
