// Small enumerations carried by a job record.
#pragma once

#include <cstdint>

// What a job runs.
using SplitJobKind = uint32_t;
enum : SplitJobKind {
  JobKindWatch = 101,  // a watched folder
  JobKindSplit = 102,  // one split or one text extraction
};

// What a watched folder does with each input.
using WatchMode = uint32_t;
enum : WatchMode {
  WatchModeSinglePages = 301,
  WatchModeControlFile = 302,     // each input is a control file naming its PDF on line 1
  WatchModeCoordinateFile = 303,  // each input is split with the job's coordinate file
};

// What happens when a fragment's file name is taken. 0 is read as 1; 3 as 2, except that a
// file that cannot be deleted ends the fragment.
using NamingType = uint32_t;
enum : NamingType {
  NamingAddSuffix = 1,  // keep the file; try "_1", "_2", ... before the ".pdf" extension
  NamingOverwrite = 2,  // delete the file and take its name
};
