// The settings record of a watched folder. It is stored byte for byte in the registry, so its
// layout is fixed: six text fields, then three 32-bit integers (1572 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kWatchedFolderTextSize = 260;  // with the terminator

struct WatchedFolderSettings {
  char inputFolder[kWatchedFolderTextSize];
  char busyFolder[kWatchedFolderTextSize];
  char outputFolder[kWatchedFolderTextSize];
  char doneFolder[kWatchedFolderTextSize];
  char errorFolder[kWatchedFolderTextSize];
  char suffix[kWatchedFolderTextSize];  // between the base name and the number of a page
  int32_t placement;   // 0: one subfolder per input; 1: fragments straight into the output folder
  int32_t namingType;  // NamingType 1 or 2
  int32_t updateMode;  // 1: update mode
};
