// Parts of the platform-file layer shared by its own sources and the status log.
#pragma once

#include <string>

#include "pdflib/file/pf.h"

struct PFFileRec {
  int fd;
  uint32_t open;  // 1 while open
  SBStream ownerStream;
  uint32_t counting;  // 1: no descriptor; writes only move the position (PFOpenCountingFile)
  int64_t position;   // a counting file's position and size
};

// Writes all count bytes (short writes are continued). No report: 100, 413, or 403 when the
// system fails or stops making progress.
ErrorNumber PFWriteUnreported(PFFile file, int32_t count, const void* buffer);

// From now on every write goes at the file's end as it is at that moment (O_APPEND), so that
// writers in other processes never write over each other. No report: 100, 413, or 403.
ErrorNumber PFSetAppendOnly(PFFile file);
