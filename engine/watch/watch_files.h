// File work of a watched folder: finding inputs and moving them without ever replacing a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A search of one folder: the names that matched when it started, taken one by one.
struct WatchSearch {
  bool open = false;
  std::vector<std::string> names;
  size_t next = 0;
  int folderError = 0;  // errno of a folder that could not be read when the search started
};

// 1 when name matches pattern ('*' and '?'), without regard to ASCII case.
int WatchPatternMatches(const char* pattern, const char* name);

// Starts a search of folder for pattern (sorted names of plain files; a FIFO, a device, a
// link or a folder is never an input). A folder that cannot be read gives an empty search with
// its errno in folderError.
void WatchSearchStart(WatchSearch* search, const std::string& folder, const char* pattern);
// The next name that is still a plain file, or false when there is none.
bool WatchSearchNext(WatchSearch* search, const std::string& folder, std::string* nameOut);
void WatchSearchClose(WatchSearch* search);

// A file modified in the last two seconds is still being written: it waits for a later pass.
inline constexpr int64_t kWatchInUseMs = 2000;
bool WatchFileInUse(const std::string& path);

// folder + name: a '/' between them unless folder ends in '/' or '\'.
std::string WatchJoin(const std::string& folder, const std::string& name);

// The k-th name tried for a move: the name itself for k = 1, else "_k" before a ".pdf" (any case)
// extension or at the end.
std::string WatchNumberedName(const std::string& name, int32_t k);

// Moves source into folder under name, numbered until a free name is found; never replaces a
// file. Across file systems the file is copied, synced, published under its name, then the
// source deleted. 0 and the final path, or the errno of the failure and the path whose move
// failed (so that a report names the real destination).
int WatchMoveNumbered(const std::string& source, const std::string& folder,
                      const std::string& name, std::string* finalPathOut);

// Makes folder and any missing folder above it (as the output folder is made). 0 once it is a
// folder, else the errno that keeps it from being one (ENOTDIR when a file stands in its place).
int WatchMakeFolder(const std::string& folder);
