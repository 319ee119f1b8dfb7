// One line of a control file: page ranges separated by commas, a TAB, the fragment's file name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

// Longest line of a control file, and the room its reader allocates.
inline constexpr int32_t kControlFileLineChars = 799998;
inline constexpr int32_t kControlFileLineBuffer = 800005;
// Longest file name of a line; the name buffers of the front ends hold 260 bytes.
inline constexpr int32_t kControlFileNameChars = 259;

// Pages first to last, counted from 1.
struct ControlFileRange {
  int32_t first;
  int32_t last;
};

struct ControlFileLine {
  std::vector<ControlFileRange> ranges;  // in the order written; a page may come twice
  std::string name;                     // without the blanks and quotes around it
  std::string badRange;                 // kPageOutside: the range as written
};

enum class ControlLineStatus {
  kOk,
  kMalformed,       // a range that does not read, or no TAB
  kPageOutside,     // a page below 1 or above the page count, or a range that ends before it starts
  kNameTooLong,     // kControlFileNameChars + 1 characters or more
  kEmptyName,       // nothing but blanks and quotes after the TAB
  kNoRange,         // only commas before the TAB
};

// Reads a line (as the line reader gives it: leading white space and comments gone). A range is
// "a-b" or "a" with optional white space and sign before each number, none between the first
// number and its hyphen; ranges follow one another after a comma (or directly). Ranges are
// checked against pageCount: 1 <= a <= b <= pageCount.
ControlLineStatus SplitByControlFileParseLine(const char* text, int32_t pageCount,
                                              ControlFileLine* lineOut);
