// Developer diagnostics kept beside the control-file split; no split calls them.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "pdflib/object/dob_object.h"

// Remembers the job and a copy of its output folder when a control-file split starts.
void SplitByControlFileRememberJob(const SplitJob* job, const char* outputFolder);

// Guard: when the remembered job's output folder no longer equals the copy, reports error 0 with
// "destFolderPath is corrupt" and the folder. 1 when the guard fired, else 0.
int SplitByControlFileCheckFolder();

// Timing check: reads, clears the loaded-object pointer of and writes back cross-reference entry
// 1 of the document 500000 times, then shows "total time to destroy xref table= %ld"
// (milliseconds) as a warning. Returns the elapsed milliseconds.
int32_t SplitByControlFileTimeXrefClear(DobDoc document);
