// Text extraction: the text of a PDF's first page as reading lines, or of every page of a
// range as item listings under page headers, written to a UTF-16LE text file by a job on a
// worker thread of its own. The starts never wait for the job.
#pragma once

#include <cstdint>

#include "core/types.h"

// Starts the first-page form. 0 once the job runs; otherwise the reported failure (404 for a
// path beyond the job's 260 bytes, 503 when no job or thread can be made).
ErrorNumber TextExtractionStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputPath);

// Starts the range form for the 0-based pages firstPage to lastPage (inclusive); pages past
// the end of the document are left out. Results as TextExtractionStart.
ErrorNumber TextExtractionRangeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                     uint32_t shareSource, const char* outputPath,
                                     int32_t firstPage, int32_t lastPage);

// The worker threads (the job is the argument); both return 0. The job's `resultCode` gets
// the first failure, which has been reported where it occurred.
uint32_t TextExtractionWorker(void* job);
uint32_t TextExtractionRangeWorker(void* job);
