// Page-range extraction: one run of pages of the source into one named file. It is the
// command-line program's last act: at its end the program is asked to end.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Starts the extraction on a worker thread and never waits. firstPage is 0-based. Returns 0
// once the job runs; 503 when no job or thread can be made (or the temporary folder's failure
// number), 404 for paths that do not fit a job's 260-byte fields.
ErrorNumber ExtractPageRangeStart(const char* inputPath, uint32_t shareSource,
                                  const char* outputPath, int32_t firstPage, int32_t pageCount,
                                  UIModule instance, UIWindow parent, uint32_t updateMode);

// The page-range loop: the job's firstPage and pageCount, which must lie inside the source
// (11006 otherwise), into outputPath. Outside update mode an existing file there is refused
// (419) and left alone; in update mode it is replaced only by the finished fragment, and never
// when it is the source.
ErrorNumber ExtractPageRangeRun(DobDoc source, const char* outputPath, SplitJob* job);

// The worker thread of ExtractPageRangeStart; its argument is the job.
uint32_t ExtractPageRangeWorker(void* job);
