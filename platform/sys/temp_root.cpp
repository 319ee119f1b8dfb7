#include "platform/sys/temp_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/error_numbers.h"

namespace {

std::string SystemMessage(int error) { return std::system_category().message(error); }

// lstat of "link/" would follow the link, so the checks always see the bare name.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void SetWhy(std::string* whyOut, const std::string& text) {
  if (whyOut != nullptr) *whyOut = text;
}

// The root's own checks; st is what lstat found.
ErrorNumber CheckRootStatus(const std::string& root, const struct stat& st, uid_t uid,
                            std::string* whyOut) {
  const std::string quoted = "The temporary folder \"" + root + "\"";
  if (S_ISLNK(st.st_mode)) {
    SetWhy(whyOut, quoted + " is a symbolic link, not a folder.");
    return kErrAccessDenied;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetWhy(whyOut, quoted + " is not a folder.");
    return kErrAccessDenied;
  }
  if (st.st_uid != uid) {
    SetWhy(whyOut, quoted + " belongs to another user.");
    return kErrAccessDenied;
  }
  if ((st.st_mode & 077) != 0) {
    SetWhy(whyOut, quoted + " can be used by other users.");
    return kErrAccessDenied;
  }
  return kErrNone;
}

// Opens the checked root without following a link, and makes sure the folder opened is the one
// that was checked (nobody swapped it in between). Returns the descriptor or -1.
int OpenCheckedRoot(const std::string& rootPath, uid_t uid, ErrorNumber* errorOut,
                    std::string* whyOut) {
  const std::string root = WithoutTrailingSeparators(rootPath);
  struct stat before {};
  if (lstat(root.c_str(), &before) != 0) {
    const int error = errno;
    SetWhy(whyOut, "The temporary folder \"" + root + "\" cannot be read: " +
                       SystemMessage(error) + ".");
    *errorOut = kErrDirNotCreated;
    return -1;
  }
  if (ErrorNumber refused = CheckRootStatus(root, before, uid, whyOut); refused != kErrNone) {
    *errorOut = refused;
    return -1;
  }
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev ||
      opened.st_ino != before.st_ino) {
    if (fd >= 0) close(fd);
    SetWhy(whyOut, "The temporary folder \"" + root + "\" changed while it was checked.");
    *errorOut = kErrAccessDenied;
    return -1;
  }
  return fd;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The owner of a job folder named "<pid>-<lower-case hex>", or 0 for any other name.
pid_t JobFolderOwner(const std::string& name) {
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10 || dash + 1 == name.size()) return 0;
  long long pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Only a process the system no longer knows has ended; one it will not let us signal lives.
bool ProcessHasEnded(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The names in the folder open as folderFd that pass keep (listed through a duplicate, so that
// folderFd stays open for what the caller does with them).
std::vector<std::string> NamesIn(int folderFd, const std::function<bool(const char*)>& keep) {
  std::vector<std::string> names;
  const int listFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr && listFd >= 0) close(listFd);
  while (dir != nullptr) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (keep(entry->d_name)) names.push_back(entry->d_name);
  }
  if (dir != nullptr) closedir(dir);
  return names;
}

}  // namespace

std::string PlatformSystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return WithoutTrailingSeparators(tmp);
  return "/tmp";
}

std::string PlatformTempRootPath(const std::string& tempFolder, uid_t uid) {
  std::string base = WithoutTrailingSeparators(tempFolder);
  if (base != "/") base += '/';
  return base + kTempRootName + "-" + std::to_string(static_cast<unsigned long>(uid));
}

ErrorNumber PlatformTempRoot(std::string* rootOut, std::string* whyOut) {
  return PlatformTempRootFor(PlatformSystemTempFolder(), geteuid(), rootOut, whyOut);
}

ErrorNumber PlatformTempRootFor(const std::string& tempFolder, uid_t uid, std::string* rootOut,
                                std::string* whyOut) {
  if (rootOut == nullptr) return kErrNullParameter;
  rootOut->clear();
  const std::string root = PlatformTempRootPath(tempFolder, uid);
  if (mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    SetWhy(whyOut, "The temporary folder \"" + root + "\" cannot be created: " +
                       SystemMessage(error) + ".");
    return kErrDirNotCreated;
  }
  ErrorNumber result = kErrNone;
  const int fd = OpenCheckedRoot(root, uid, &result, whyOut);
  if (fd < 0) return result;
  close(fd);
  *rootOut = root + "/";
  SetWhy(whyOut, "");
  return kErrNone;
}

std::string PlatformJobFolderName(pid_t pid, const std::string& drawn) {
  return std::to_string(static_cast<long>(pid)) + "-" + drawn;
}

ErrorNumber PlatformCreateJobFolder(const std::string& root,
                                    const std::function<std::string()>& nextName,
                                    int32_t maxTries, std::string* folderOut,
                                    std::string* whyOut) {
  if (folderOut == nullptr || !nextName) return kErrNullParameter;
  folderOut->clear();
  ErrorNumber result = kErrNone;
  const int rootFd = OpenCheckedRoot(root, geteuid(), &result, whyOut);
  if (rootFd < 0) return result;
  const std::string base = WithoutTrailingSeparators(root) + "/";
  result = kErrDirNotCreated;
  SetWhy(whyOut, "No free name for a job folder in \"" + base + "\".");
  for (int32_t attempt = 0; attempt < maxTries; ++attempt) {
    const std::string drawn = nextName();
    if (!IsPlainName(drawn)) {
      SetWhy(whyOut, "\"" + drawn + "\" cannot name a job folder.");
      break;
    }
    const std::string name = PlatformJobFolderName(getpid(), drawn);
    if (mkdirat(rootFd, name.c_str(), 0700) == 0) {
      *folderOut = base + name + "/";
      SetWhy(whyOut, "");
      result = kErrNone;
      break;
    }
    const int error = errno;
    if (error == EEXIST) continue;  // another job has this name: draw the next one
    // Any other refusal (full disk, read-only file system) is not cured by another name.
    SetWhy(whyOut, "The job folder \"" + base + name + "\" cannot be created: " +
                       SystemMessage(error) + ".");
    break;
  }
  close(rootFd);
  return result;
}

namespace {

// The regular files of the job folder name (below rootFd) that leftOver accepts, removed
// without following any link: the folder is opened with O_NOFOLLOW, each entry looked at with
// fstatat(AT_SYMLINK_NOFOLLOW) and removed as a name.
void RemoveLeftOverFiles(int rootFd, const std::string& name,
                         const std::function<bool(const char* name)>& leftOver) {
  if (!leftOver) return;
  const int folderFd =
      openat(rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return;
  struct stat folder {};
  // Only a folder of our own: the root is private, so anything else was put there by hand.
  if (fstat(folderFd, &folder) != 0 || folder.st_uid != geteuid()) {
    close(folderFd);
    return;
  }
  const std::vector<std::string> files = NamesIn(folderFd, [&](const char* entry) {
    if (!IsPlainName(entry) || !leftOver(entry)) return false;
    struct stat info {};
    return fstatat(folderFd, entry, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  });
  for (const std::string& file : files) unlinkat(folderFd, file.c_str(), 0);
  close(folderFd);
}

}  // namespace

int PlatformRemoveEndedJobFolders(const std::string& root,
                                  const std::function<bool(const char* name)>& leftOver) {
  ErrorNumber refused = kErrNone;
  const int rootFd = OpenCheckedRoot(root, geteuid(), &refused, nullptr);
  if (rootFd < 0) return 0;
  const std::vector<std::string> ended = NamesIn(rootFd, [](const char* name) {
    const pid_t owner = JobFolderOwner(name);
    return owner != 0 && owner != getpid() && ProcessHasEnded(owner);
  });
  int removed = 0;
  for (const std::string& name : ended) {
    // rmdir takes only an empty folder and never follows a link (a link fails as ENOTDIR); the
    // owner is asked again right before, as another process may have been given its id since,
    // and its files go only then.
    if (!ProcessHasEnded(JobFolderOwner(name))) continue;
    RemoveLeftOverFiles(rootFd, name, leftOver);
    if (unlinkat(rootFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  }
  close(rootFd);
  return removed;
}

int PlatformRemoveEndedProcessFiles(const std::string& folder,
                                    const std::function<pid_t(const char* name)>& ownerOf) {
  if (!ownerOf) return 0;
  const int folderFd =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  const auto endedFile = [&](const std::string& name) {
    const pid_t owner = ownerOf(name.c_str());
    if (owner <= 0 || owner == getpid() || !ProcessHasEnded(owner)) return false;
    struct stat info {};
    return fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
  };
  const std::vector<std::string> ended =
      NamesIn(folderFd, [&](const char* name) { return endedFile(name); });
  int removed = 0;
  for (const std::string& name : ended) {
    // Asked again right before: the id may have been given to a new process meanwhile. unlinkat
    // removes the name itself, so a link put in the file's place leads nowhere.
    if (endedFile(name) && unlinkat(folderFd, name.c_str(), 0) == 0) ++removed;
  }
  close(folderFd);
  return removed;
}
