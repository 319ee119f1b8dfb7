// Text outputs a person names (the text tools' files, a coordinate split's text file, the status
// log): the one rule of how each kind of node there is written.
//
// - A regular file, or a new name, is replaced: the text goes to a new file beside it that takes
//   its name once written. A symbolic link keeps being the link: its target is replaced so.
// - A pipe (FIFO), a character device, and the program's own standard output or error
//   (/dev/stdout, /dev/fd/N) are written in place: never renamed over, cut or removed.
// - Appending (the status log, a coordinate split's text file) writes in place at the end of
//   the file (a link's target), making it when missing.
// A text cut by a failure keeps only its whole records (the caller marks where each ends), and
// a new file that holds none is removed; a replaced file then stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "pdflib/file/pf.h"

enum class PFTextOutputWay { kReplace, kAppend };

struct PFTextOutput {
  PFFile file = nullptr;  // open for writing and named; the caller hands it on (a stream)
  const char* role = nullptr;  // how reports name it
  std::string shown;      // the path as it was given
  std::string target;     // the file that takes the text (a link's target), as the system names it
  std::string temp;       // the new file beside the target while replacing; else empty
  bool inPlace = false;   // a pipe, a device, an inherited descriptor: written as it is
  bool created = false;   // appending: the file did not exist before
  int64_t startSize = 0;  // appending: its size before this run's text
  bool keepMode = false;  // replacing a file: its permissions carry over
  unsigned int mode = 0;
};

// Opens path for writing as the rule says, with every failure reported naming "<role>: path"
// and the system's reason. A folder, a socket and a block device are refused (403).
ErrorNumber PFTextOutputOpen(PFTextOutput* output, const char* path, const char* role,
                             PFTextOutputWay way);

// After output->file was closed: publishes the text. cut: a failure cut it, so that only the
// first wholeBytes bytes this run wrote are whole records. Returns 0, or the reported failure of
// the publishing rename. Also safe when the open failed.
ErrorNumber PFTextOutputFinish(PFTextOutput* output, bool cut, int64_t wholeBytes);
