// Parts of the platform-file layer shared by its own sources and the status log.
#pragma once

#include <string>

#include "pdflib/file/pf.h"

struct PFFileRec {
  int fd;
  uint32_t open;  // 1 while open
  SBStream ownerStream;
  uint32_t counting;  // 1: no descriptor; writes only move the position (PFOpenCountingFile)
  int64_t position;   // a counting file's position and size; a whole file's position
  // How reports name the file: its role (a label of report.h, never freed) and the path a
  // person gave (a tracked copy; a temporary file carries the final name). Null: unnamed.
  const char* role;
  char* shownPath;
  // A file that cannot seek (a pipe, a device), read whole when it was opened for reading: its
  // bytes (tracked), served by every read and seek. Null for any other file.
  unsigned char* whole;
  int64_t wholeLength;
  // 1: the descriptor does not block (a pipe written in place): a write waits for room while
  // no stop is asked.
  uint32_t waits;
};

// Reports a failure of the system on file (errno value error) with the system's words, naming
// the file as it was named; an unnamed file's write and close failures name what the thread's
// ReportWritingScope says. Returns code.
ErrorNumber PFReportFileFailure(PFFile file, ErrorNumber code, int error, int32_t line);

// Writes all count bytes (short writes are continued). No report: 100, 413, or 403 when the
// system fails or stops making progress.
ErrorNumber PFWriteUnreported(PFFile file, int32_t count, const void* buffer);

