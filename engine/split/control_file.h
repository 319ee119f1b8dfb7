// Split by control file: each line of a text file names the pages of one fragment and its file
// name; the fragments go into an output folder or, in full-path mode, where their names point.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

// Texts of the control-file loop.
inline constexpr const char* kTextOpeningControlFile = "Opening control file";
inline constexpr const char* kTextReadingControlLine = "Reading line of control file";
inline constexpr const char* kTextOpeningFileForFragment = "Opening file for new fragment";
inline constexpr const char* kTextHoldingFragmentPath = "Holding fragment path";
inline constexpr const char* kTextDirectoryNotCreated = "Directory could not be created.";
inline constexpr const char* kTextNameUsedEarlier =
    "File name already used by an earlier line of the control file";

// Asks for the source ("Choose a PDF file"; its cancel or failure is returned), the control file
// ("Choose a tab delimited database"; cancel returns 0) and, unless fullPath is set, the output
// folder (cancel returns 0); then starts with share 0 and deleteExisting 0. With fullPath the
// output folder is empty: the control file's names are used as they stand.
ErrorNumber SplitByControlFileInteractive(UIModule instance, UIWindow parent, uint32_t fullPath,
                                          uint32_t appendFlag, uint32_t updateMode);

// Starts the split on a worker thread. outputFolder may be empty (full-path mode). An existing
// target is always replaced, once its new file is whole; deleteExisting adds nothing to that.
// A name that an earlier line of the same run used takes the next "_N" instead (one warning
// names the line), and the missing folders of a name are made.
// Returns 0 once the job runs, or, where the starts wait (automation server), the job's result;
// without a job, why none could be made (503 or the temporary folder's failure). Paths that do
// not fit a job's 260-byte fields are refused (404).
ErrorNumber SplitByControlFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                    uint32_t shareSource, const char* controlPath,
                                    const char* outputFolder, uint32_t deleteExisting,
                                    uint32_t appendFlag, uint32_t updateMode);

// The loop over the remaining lines of controlFile; the worker and watched folders (mode 302)
// run it. Every line's pages must lie in the source (1 <= a <= b <= page count); a line that
// does not read is reported (108) and ends the run with 102, the fragments of earlier lines
// staying written. Names stay inside outputFolder, except in a split job whose output folder is
// empty (full-path mode), where a name is taken as it stands. The fragments of a stopped run are
// kept.
ErrorNumber SplitByControlFileRun(DobDoc source, SBStream controlFile, const char* outputFolder,
                                  SplitJob* job);

// The worker thread of SplitByControlFileStart; its argument is the job.
uint32_t SplitByControlFileWorker(void* job);
