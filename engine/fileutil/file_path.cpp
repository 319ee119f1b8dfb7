/*
 * Provides the engine's file and path utilities on a POSIX system: fixed-size path values,
 * existence tests with wildcards in the last component, unique names, move, copy, delete, size,
 * self-closing stdio streams, heap blocks and exclusive temporary files. Every public function
 * first turns '\' into '/' through SystemPath, and the existence tests share FirstMatch. Copy and
 * move write through CopyBeside, which creates a temporary file next to the destination; the
 * caller then renames or links it into place, so the destination is never seen half written.
 * Errors come back as errno values passed through Low16.
 */
#include "engine/fileutil/file_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdflib/file/pf.h"
#include "platform/sys/temp_root.h"
#include "platform/text/utf8.h"

namespace {

// '\' and '/' both separate; the system takes '/'.
std::string SystemPath(const char* text) {
  std::string path = text != nullptr ? text : "";
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Keeps the low 16 bits, so that errno values fit the int the callers return.
int Low16(int error) { return error & 0xFFFF; }

// Copies at most size - 1 bytes without cutting a UTF-8 character.
void CopyCut(char* destination, const char* source, size_t size) {
  // size must be at least 1, since size - 1 is the limit. With FilePath's 260-byte text, at most
  // 259 bytes are copied, followed by the terminator.
  const size_t length = PlatformUtf8CutLength(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}

struct Match {
  bool found = false;
  bool isFolder = false;
};

// The first match of the path (in name order when the last component holds wildcards).
Match FirstMatch(const char* text) {
  Match match;
  // A null or empty path is reported as not found, so stat is never called with "".
  if (text == nullptr || text[0] == '\0') return match;
  const std::string path = SystemPath(text);
  const size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat info {};
  if (last.find_first_of("*?") == std::string::npos) {
    if (::stat(path.c_str(), &info) != 0) return match;
    match.found = true;
    match.isFolder = S_ISDIR(info.st_mode);
    return match;
  }
  // The folder to list: "*.pdf" lists ".", "/x*" lists "/", and "a/b*" lists "a".
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return match;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    // Every other entry, including names that begin with '.', can match a wildcard.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (WildcardMatches(last.c_str(), entry->d_name, false)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (names.empty()) return match;
  // Sorting by byte order makes "first match" the same from run to run, whatever order readdir
  // returns.
  std::sort(names.begin(), names.end());
  match.found = true;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  match.isFolder =
      ::stat((folder + "/" + names.front()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return match;
}

int CopyData(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    // The 64 KiB buffer is on the stack. A read of 0 means end of input. Reads and writes
    // interrupted by a signal are retried, and any other failure returns its errno.
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take fewer bytes than asked, so the loop goes on until the whole chunk is written.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

// Copies source into a new file beside destination; tempOut gets its name.
int CopyBeside(const std::string& source, const std::string& destination, std::string* tempOut) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat info {};
  if (::fstat(in, &info) != 0 || S_ISDIR(info.st_mode)) {
    // If fstat failed, info is still zero-filled, so S_ISDIR is false and errno is returned.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(in);
    return error;
  }
  // mkstemp replaces the six X's and creates the file exclusively with mode 0600. Because it sits
  // in the destination's folder, a later rename or link stays on one file system.
  std::string temp = destination + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = CopyData(in, out);
  // The source's permission bits, including setuid, setgid and sticky, replace the 0600 that
  // mkstemp gave.
  if (error == 0 && ::fchmod(out, info.st_mode & 07777) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  // On any failure the partial temporary file is removed, and tempOut is left untouched.
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  *tempOut = temp;
  return 0;
}

// Folds ASCII letters only, e.g. 'Q' (81) becomes 'q' (113). Bytes of 0x80 and above are
// unchanged.
int Lower(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

}  // namespace

// Iterative match with one back-track point for the last '*'.
bool WildcardMatches(const char* pattern, const char* name, bool ignoreCase) {
  const char* star = nullptr;
  const char* resume = nullptr;
  // Trace of "a*c" against "abbc": 'a' matches 'a'. '*' records the star and resumes at the first
  // 'b'. 'c' fails against 'b' twice, and each failure moves resume one byte on. Then 'c' matches
  // 'c' and the name ends, so the match succeeds.
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != '\0' &&
               (*pattern == '?' || *pattern == *name ||
                (ignoreCase && Lower(static_cast<unsigned char>(*pattern)) ==
                                   Lower(static_cast<unsigned char>(*name))))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FilePath::FilePath(const char* source) { *this = source; }

FilePath& FilePath::operator=(const char* source) {
  CopyCut(text, source != nullptr ? source : "", sizeof text);
  return *this;
}

// Fits only when strlen is at most 259, which leaves room for the terminator.
int FilePathFits(const char* text) { return text != nullptr && std::strlen(text) < kFilePathSize; }

const char* FilePathText(const FilePath& path) { return path.text; }

int FilePathExists(const FilePath& path, int /*throwFlag*/) {
  // throwFlag is ignored: a missing path gives 0 and never throws.
  return FirstMatch(path.text).found ? 1 : 0;
}

int FilePathIsFile(const FilePath& path) {
  const Match match = FirstMatch(path.text);
  return match.found && !match.isFolder ? 1 : 0;
}

int FilePathIsFolder(const FilePath& path) {
  const Match match = FirstMatch(path.text);
  return match.found && match.isFolder ? 1 : 0;
}

int FilePathMakeUnique(FilePath* path) {
  // Existence goes through PathExists, so wildcards in the last component count as matches.
  if (path == nullptr || !PathExists(path->text, 0)) return 0;
  const std::string text = path->text;
  const size_t nameStart = text.find_last_of("/\\") == std::string::npos
                               ? 0
                               : text.find_last_of("/\\") + 1;
  size_t dot = text.rfind('.');
  // A dot inside a folder name does not count. With "dir.v2/report" the number goes at the end,
  // giving "dir.v2/report1".
  if (dot == std::string::npos || dot < nameStart) dot = text.size();
  const std::string stem = text.substr(0, dot);
  const std::string extension = text.substr(dot);
  for (int number = 1; number < 1000000; ++number) {
    const std::string candidate = stem + std::to_string(number) + extension;
    // Candidates only grow longer as the number rises, so the first one that is too long ends the
    // search, and *path is left unchanged.
    if (candidate.size() >= kFilePathSize) return ENAMETOOLONG;
    if (!PathExists(candidate.c_str(), 0)) {
      *path = candidate.c_str();
      return 0;
    }
  }
  return EEXIST;
}

int FilePathEquals(const FilePath& a, const FilePath& b) {
  return std::strcmp(a.text, b.text) == 0 ? 1 : 0;
}

int FilePathIsEmpty(const FilePath& path) { return path.text[0] == '\0' ? 1 : 0; }

int64_t FilePathGetSize(const FilePath& path) {
  // The file is opened rather than stat'ed by name, so a symbolic link gives the size of its
  // target. A folder, device or pipe gives 0.
  const int fd = ::open(SystemPath(path.text).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  const int64_t size = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
  ::close(fd);
  return size;
}

int FilePathMove(const FilePath& source, const FilePath& destination) {
  const std::string from = SystemPath(source.text);
  const std::string to = SystemPath(destination.text);
  // EEXIST from the no-replace rename comes back as is.
  int error = PFRenameNoReplace(from, to);
  if (error == 0) return 0;
  if (error != EXDEV) return Low16(error);
  // Another file system: copy beside the destination, put it in place without replacing, then
  // delete the source.
  std::string temp;
  error = CopyBeside(from, to, &temp);
  if (error != 0) return Low16(error);
  // link fails with EEXIST when the destination already exists, so even the cross-file-system path
  // never replaces a file.
  if (::link(temp.c_str(), to.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return Low16(error);
  }
  ::unlink(temp.c_str());
  // If the source cannot be removed, the copy stays at the destination and the error is returned.
  if (::unlink(from.c_str()) != 0) return Low16(errno);
  return 0;
}

int FilePathDelete(const FilePath& path) {
  return ::unlink(SystemPath(path.text).c_str()) == 0 ? 0 : Low16(errno);
}

int FilePathCopy(const FilePath& source, const FilePath& destination) {
  const std::string to = SystemPath(destination.text);
  std::string temp;
  int error = CopyBeside(SystemPath(source.text), to, &temp);
  if (error != 0) return Low16(error);
  // rename replaces an existing destination in one step, so readers see either the old file or the
  // whole copy.
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return Low16(error);
  }
  return 0;
}

std::FILE* FilePathOpenStream(const FilePath& path, const char* mode) {
  if (mode == nullptr) return nullptr;
  return std::fopen(SystemPath(path.text).c_str(), mode);
}

// Closing in the destructor releases a stream left open on every exit path, including a thrown -3.
PathFile::~PathFile() { PathFileClose(this); }

std::FILE* PathFileOpen(PathFile* file, const FilePath& path, const char* mode, int throwFlag) {
  if (file == nullptr) return nullptr;
  // Any stream already held is closed first, so reopening does not leak it.
  PathFileClose(file);
  file->handle = FilePathOpenStream(path, mode);
  if (file->handle == nullptr && throwFlag != 0) throw -3;
  return file->handle;
}

void PathFileClose(PathFile* file) {
  if (file == nullptr || file->handle == nullptr) return;
  std::fclose(file->handle);
  file->handle = nullptr;
}

void FileBufferAllocate(FileBuffer* buffer, size_t size) {
  if (buffer == nullptr) return;
  FileBufferFree(buffer);
  // A size of 0 is allocated as 1 byte, so a null block always means the allocation failed.
  buffer->block = std::malloc(size > 0 ? size : 1);
  if (buffer->block == nullptr) throw -1;
}

void FileBufferFree(FileBuffer* buffer) {
  if (buffer == nullptr) return;
  std::free(buffer->block);
  buffer->block = nullptr;
}

int FolderExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  struct stat info {};
  // Unlike PathExists, no wildcards are used; stat follows links.
  return ::stat(SystemPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int PathExists(const char* path, int filesOnly) {
  const Match match = FirstMatch(path);
  if (!match.found) return 0;
  // Only the value 1 filters out folders; any other value behaves like 0.
  if (filesOnly == 1 && match.isFolder) return 0;
  return 1;
}

uint32_t MakeTempFileName(const char* prefix, char* pathOut) {
  if (pathOut == nullptr) return 0;
  pathOut[0] = '\0';
  std::string head = prefix != nullptr ? prefix : "";
  if (head.find_first_of("/\\") != std::string::npos) return 0;  // a name, never a path
  head = head.substr(0, 3);
  std::string root;
  if (PlatformTempRoot(&root, nullptr) != 0) return 0;
  std::random_device seed;
  // number is in 1..0xFFFF. Stepping with number % 0xFFFF + 1 goes round the whole range, e.g.
  // 0xFFFE, 0xFFFF, 1, 2, so the 0xFFFF tries visit each number once.
  uint32_t number = seed() % 0xFFFF + 1;
  for (int tries = 0; tries < 0xFFFF; ++tries, number = number % 0xFFFF + 1) {
    char name[16];
    // Four digits always: a number below 0x1000 is written with leading zeros.
    std::snprintf(name, sizeof name, "%04X.tmp", static_cast<unsigned>(number));
    const std::string path = root + head + name;
    if (path.size() >= kFilePathSize) return 0;
    // O_EXCL makes creation fail with EEXIST when the name is taken, so two callers never get the
    // same file. The file is left empty and is readable only by its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      // path.size() was checked to be below kFilePathSize, so the copy plus terminator fits a
      // kFilePathSize buffer.
      std::memcpy(pathOut, path.c_str(), path.size() + 1);
      return number;
    }
    // A taken name moves on to the next number; any other error ends the attempt with 0.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

void ZeroBytes(void* start, size_t count) {
  if (start != nullptr && count > 0) std::memset(start, 0, count);
}
