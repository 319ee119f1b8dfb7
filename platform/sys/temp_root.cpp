#include "platform/sys/temp_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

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
    const std::string name = nextName();
    if (!IsPlainName(name)) {
      SetWhy(whyOut, "\"" + name + "\" cannot name a job folder.");
      break;
    }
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
