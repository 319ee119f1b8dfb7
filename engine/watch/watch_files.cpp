/*
 * Finds inputs in a watched folder and moves them without ever replacing a file. A search takes a
 * sorted snapshot of matching plain-file names when it starts and checks each name again as it
 * hands it out, since files can vanish between passes. A move tries numbered names in turn with a
 * no-replace rename. Across file systems the file is copied to a hidden temporary beside the
 * target and synced, then hard-linked under its name, so an existing name is never overwritten.
 */
#include "engine/watch/watch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "engine/fileutil/file_path.h"
#include "engine/fragment/fragment_target.h"
#include "pdflib/file/pf.h"

namespace {

// The most numbered names a move tries before it gives up.
constexpr int32_t kMaxNumberedNames = 100000;

// ASCII-only lowering that does not depend on the locale.
int Lower(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

// lstat, not stat: a symbolic link is never taken as a plain file, even when its target is one.
bool IsPlainFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ToSystem(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Copies from into a new hidden file beside to, synced; 0 and its path, or errno.
int CopyToTemporary(const std::string& from, const std::string& to, std::string* tempOut) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const size_t cut = to.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string(".") : to.substr(0, cut);
  int result = 0;
  std::string temp;
  int out = -1;
  // O_EXCL makes each name new. A taken name (EEXIST) moves on to the next of at most 100 tries;
  // any other failure stops at once.
  for (int tries = 0; tries < 100 && out < 0; ++tries) {
    temp = folder + "/.quorvex-move-" + std::to_string(getpid()) + "-" + std::to_string(tries);
    out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    result = errno;
    close(in);
    return result;
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    // An interrupted read is retried, and 0 means the end of the source.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = errno;
      break;
    }
    if (got == 0) break;
    ssize_t done = 0;
    while (done < got) {
      const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        result = errno;
        break;
      }
      done += put;
    }
    if (result != 0) break;
  }
  struct stat info;
  // The copy gets the source's permission bits; a failing fchmod does not fail the copy.
  if (result == 0 && fstat(in, &info) == 0) fchmod(out, info.st_mode & 07777);
  // Synced before it is published, so the data is on disk before the file has its name.
  if (result == 0 && fsync(out) != 0) result = errno;
  close(in);
  if (close(out) != 0 && result == 0) result = errno;
  // A failed copy leaves no partial temporary behind.
  if (result != 0) {
    unlink(temp.c_str());
    return result;
  }
  *tempOut = temp;
  return 0;
}

}  // namespace

int WatchPatternMatches(const char* pattern, const char* name) {
  return WildcardMatches(pattern, name, true) ? 1 : 0;
}

void WatchSearchStart(WatchSearch* search, const std::string& folder, const char* pattern) {
  search->open = true;
  search->names.clear();
  search->next = 0;
  search->folderError = 0;
  DIR* dir = opendir(ToSystem(folder).c_str());
  if (dir == nullptr) {
    search->folderError = errno;
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (WatchPatternMatches(pattern, name.c_str()) == 0) continue;
    if (!IsPlainFile(ToSystem(WatchJoin(folder, name)))) continue;
    search->names.push_back(name);
  }
  closedir(dir);
  // Sorted byte-wise, so inputs are taken in name order whatever order the directory lists them
  // in.
  std::sort(search->names.begin(), search->names.end());
}

bool WatchSearchNext(WatchSearch* search, const std::string& folder, std::string* nameOut) {
  while (search->next < search->names.size()) {
    const std::string& name = search->names[search->next++];
    // Checked again, because a name from the snapshot may have been removed or replaced since the
    // search started.
    if (IsPlainFile(ToSystem(WatchJoin(folder, name)))) {
      *nameOut = name;
      return true;
    }
  }
  return false;
}

void WatchSearchClose(WatchSearch* search) {
  search->open = false;
  search->names.clear();
  search->next = 0;
}

bool WatchFileInUse(const std::string& path) {
  struct stat info;
  if (lstat(ToSystem(path).c_str(), &info) != 0) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t modified =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  const int64_t current = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  // A time in the future (a clock set back) counts as in use only for the same two seconds.
  const int64_t age = current - modified;
  return age < kWatchInUseMs && age > -kWatchInUseMs;
}

std::string WatchJoin(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// "Scan.PDF" with k 3 gives "Scan_3.PDF"; "notes" with k 2 gives "notes_2".
std::string WatchNumberedName(const std::string& name, int32_t k) {
  if (k <= 1) return name;
  std::string number(1, '_');
  number += std::to_string(k);
  if (name.size() >= 4) {
    std::string end = name.substr(name.size() - 4);
    for (char& ch : end) ch = static_cast<char>(Lower(static_cast<unsigned char>(ch)));
    if (end == ".pdf") {
      return name.substr(0, name.size() - 4) + number + name.substr(name.size() - 4);
    }
  }
  return name + number;
}

int WatchMoveNumbered(const std::string& source, const std::string& folder,
                      const std::string& name, std::string* finalPathOut) {
  const std::string from = ToSystem(source);
  std::string temp;  // the copy of a move across file systems, once made
  int result = EEXIST;
  for (int32_t k = 1; k <= kMaxNumberedNames; ++k) {
    const std::string target = WatchJoin(folder, WatchNumberedName(name, k));
    const std::string to = ToSystem(target);
    // Set on every try, so after a failure it names the last destination tried.
    if (finalPathOut != nullptr) *finalPathOut = target;
    if (temp.empty()) {
      // Only a cross-device failure leads to the copy, which is made once; later numbers only try
      // linking that copy under the next name.
      result = PFRenameNoReplace(from, to);
      if (result == EXDEV) {
        result = CopyToTemporary(from, to, &temp);
        if (result != 0) return result;
      }
    }
    if (!temp.empty()) {
      // Published under its name only now that it is whole; the name is never replaced.
      result = link(temp.c_str(), to.c_str()) == 0 ? 0 : errno;
      if (result == 0) {
        unlink(temp.c_str());
        unlink(from.c_str());
      }
    }
    if (result == 0) return 0;
    // Any error other than EEXIST ends the tries; running out of all 100000 names returns EEXIST.
    if (result != EEXIST) break;
  }
  if (!temp.empty()) unlink(temp.c_str());
  return result;
}

int WatchMakeFolder(const std::string& folder) {
  std::string path = ToSystem(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return ENOENT;
  if (const int error = FragmentMakeFoldersQuietly(path, nullptr); error != 0) return error;
  struct stat info;
  // Making the folders may succeed while a file stands at the path, so the result is checked here.
  if (stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}
