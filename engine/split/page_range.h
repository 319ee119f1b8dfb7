// Page-range extraction: one run of pages of the source into one named file. It is the
// command-line program's last act: at its end the program is asked to end.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"

// What an output path that names a folder is told: the extraction writes one file.
inline constexpr const char* kTextRangeNeedsFileName =
    "A page range is written to one file: give a file name, not a folder";
// What a page range that reaches past the document is told, with the range and the page count.
inline constexpr const char* kTextPagesOutside = "Pages outside the document";

// 1 when outputPath names a folder, which a page range cannot be written to: it ends in '/' or
// '\', its last component is "." or "..", or it is an existing folder (or a link to one).
int PageRangeOutputIsFolder(const char* outputPath);

// Starts the extraction on a worker thread and never waits. firstPage is 0-based. Returns 0
// once the job runs; 503 when no job or thread can be made (or the temporary folder's failure
// number), 404 for paths that do not fit a job's 260-byte fields and, reported before anything
// is made, for an output that names a folder.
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
