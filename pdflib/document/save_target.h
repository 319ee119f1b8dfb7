// Where a save writes: a new file beside the target that takes the target's name only once it
// is complete, so a failed save never leaves a partial file and never harms an existing one.
// Internal to the document module.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>

#include "pdflib/file/pf.h"

struct SaveTarget {
  const void* path = nullptr;  // the final path as the caller gave it
  int wide = 0;
  PFPath tempPath = nullptr;   // the temporary file, in the caller's width
  std::string finalSystemPath;
  std::string tempSystemPath;
  bool keepMode = false;       // an existing file's permissions carry over
  unsigned int mode = 0;
  PFFile file = nullptr;       // the temporary file left open for writing (SaveTargetPrepareOpen)
};

// Refuses a target that exists but cannot be written (403, reported) and creates a new empty
// temporary file in the target's folder.
ErrorNumber SaveTargetPrepare(SaveTarget* target, const void* path, int wide);
// As SaveTargetPrepare, and the temporary file stays open for writing in target->file: the
// caller takes it (and sets the field to null) or SaveTargetRelease closes it.
ErrorNumber SaveTargetPrepareOpen(SaveTarget* target, const void* path, int wide);
// Moves the temporary file to the final name (403 reported when the system refuses).
ErrorNumber SaveTargetCommit(SaveTarget* target);
// Deletes the temporary file; also frees the path. Safe to call after a commit.
void SaveTargetRelease(SaveTarget* target);

// The process whose temporary file a name in a target's folder is (".quorvex-<pid>-<n>.tmp", as
// this module names them), or 0 for any other name: a run killed while it wrote leaves one, and
// a later run may remove it once that process has ended.
pid_t SaveTargetTempOwner(const char* name);

// Held while a save publishes a file, begins or deletes its temporary file, and while a held
// fragment is kept: DobDocEndSavesAtOnce takes it for good, so what it finds stays as it is.
std::recursive_mutex& SaveTargetPublishLock();
