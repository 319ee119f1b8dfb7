// What every fuzz target needs around the code it drives: the library set up once per
// process, the temporary files an input goes through, and the check that a run left no
// tracked memory behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdflib/stream/sb.h"

// Once per process: tracked memory (every allocation fails until it is on) and silent reports,
// so that no run waits on a dialog.
void FuzzInitOnce();

// A new empty file in $TMPDIR (or /tmp) whose name starts with purpose; it is removed when the
// process exits. The process ends when no file can be made.
std::string FuzzMakeTempFile(const char* purpose);

// The input written over the file at path; false when not all of it could be written.
bool FuzzWriteInput(const std::string& path, const uint8_t* data, size_t size);

// The input written over the file at path and opened for reading as a stream, which owns the
// file; null when the write or either open fails. Writing takes no tracked memory, so a count
// of tracked blocks taken before this call holds for the run.
SBStream FuzzStreamOfInput(const std::string& path, const uint8_t* data, size_t size);

// Ends the process when the number of tracked blocks is no longer blocksBefore: memory a run
// leaves behind is a leak of the code under test.
void FuzzAbortOnLeak(int32_t blocksBefore);
