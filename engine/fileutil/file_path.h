// File and path utilities of the engine: a path object with existence tests, a unique-name
// rule, move, delete, copy and size; a stream object over stdio streams; a folder test, a file
// test and a temporary-file maker. Failures are errno values (0 = success) or, where a throw
// flag is set, a thrown int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr size_t kFilePathSize = 260;  // with the terminator

struct FilePath {
  char text[kFilePathSize] = {};

  FilePath() = default;
  // A text of 260 bytes or more is cut at a whole character; FilePathFits tells beforehand.
  explicit FilePath(const char* source);
  FilePath(const FilePath& other) = default;
  FilePath& operator=(const FilePath& other) = default;
  FilePath& operator=(const char* source);
};

// 1 when the text fits a FilePath whole.
int FilePathFits(const char* text);
const char* FilePathText(const FilePath& path);

// '*' matches any run of bytes and '?' one byte; ignoreCase folds ASCII letters only.
bool WildcardMatches(const char* pattern, const char* name, bool ignoreCase);

// 1 when a file or folder matches; '*' and '?' are wildcards in the last component only. An
// empty path gives 0. Never throws.
int FilePathExists(const FilePath& path, int throwFlag);
int FilePathIsFile(const FilePath& path);    // 0 for a folder or a missing path
int FilePathIsFolder(const FilePath& path);  // 0 for a file or a missing path
// When the path exists, a number from 1 goes before the last "." of its file name (at its end
// without one) until the name is free: report.pdf, report1.pdf, report2.pdf. 0, or
// ENAMETOOLONG (the path unchanged) when the result would not fit.
int FilePathMakeUnique(FilePath* path);
int FilePathEquals(const FilePath& a, const FilePath& b);  // case-sensitive
int FilePathIsEmpty(const FilePath& path);
// Size in bytes; 0 when the file cannot be opened for reading.
int64_t FilePathGetSize(const FilePath& path);
// A rename that never replaces (EEXIST); across file systems a copy, then the source deleted.
int FilePathMove(const FilePath& source, const FilePath& destination);
int FilePathDelete(const FilePath& path);
// Replaces the destination: the copy is written beside it and renamed over it when whole.
int FilePathCopy(const FilePath& source, const FilePath& destination);
// A stdio stream on the path with the caller's mode; null on failure.
std::FILE* FilePathOpenStream(const FilePath& path, const char* mode);

// A stream that closes itself.
class PathFile {
 public:
  PathFile() = default;
  virtual ~PathFile();
  PathFile(const PathFile&) = delete;
  PathFile& operator=(const PathFile&) = delete;
  std::FILE* handle = nullptr;
};

// Opens the stream (closing one already open); when that fails and throwFlag is set, throws
// the int -3. Returns the stream or null.
std::FILE* PathFileOpen(PathFile* file, const FilePath& path, const char* mode, int throwFlag);
// The same with the path text of any object that has a PathText() method.
template <typename HasPathText>
std::FILE* PathFileOpenFrom(PathFile* file, const HasPathText& object, const char* mode,
                            int throwFlag) {
  return PathFileOpen(file, FilePath(object.PathText()), mode, throwFlag);
}
void PathFileClose(PathFile* file);

struct FileBuffer {
  void* block = nullptr;
};
// Allocates size bytes (freeing a block already held); throws the int -1 when that fails.
void FileBufferAllocate(FileBuffer* buffer, size_t size);
void FileBufferFree(FileBuffer* buffer);

// Non-zero when path is an existing folder; 0 for null or empty.
int FolderExists(const char* path);
// Non-zero when a file or folder matches (wildcards as FilePathExists); with filesOnly 1, 0
// when the first match (in name order) is a folder. 0 for null or empty.
int PathExists(const char* path, int filesOnly);
// Creates "<prefix, first 3 characters><4 hex digits>.tmp" exclusively in the per-user
// temporary root; pathOut (kFilePathSize bytes) gets its path. Returns the number in the name,
// 0 on failure.
uint32_t MakeTempFileName(const char* prefix, char* pathOut);
void ZeroBytes(void* start, size_t count);
