#include "pdflib/file/pf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf_internal.h"
#include "pdflib/memory/mm.h"

namespace {

constexpr size_t kReasonChars = 200;
constexpr int kTempNameTries = 100;
// Links followed one after another before the path is taken as a loop (the system's own limit).
constexpr int kLinkHops = 40;
std::atomic<uint32_t> gTempCounter{0};

ErrorNumber Refuse(ErrorNumber code, const char* role, const std::string& shown, int error) {
  const std::string reason = PFSystemMessage(error, kReasonChars);
  ReportFileError(code, SRC_LINE_FILE, role, shown.c_str(), reason.c_str(), reason.c_str());
  return code;
}

// The descriptor a path names when it is one of the program's own (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N); -1 for any other path. Such an output is the caller's: it is
// written where the descriptor stands, as the shell opened it.
int InheritedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string start = prefix;
    if (path.compare(0, start.size(), start) != 0 || path.size() == start.size()) continue;
    long number = 0;
    for (size_t i = start.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9' || number > INT_MAX / 10) return -1;
      number = number * 10 + (path[i] - '0');
    }
    return static_cast<int>(number);
  }
  return -1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a chain of symbolic links leads to (it may not exist); errno ELOOP when it does not
// end.
bool FollowLinks(std::string* path) {
  for (int hop = 0; hop < kLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path->c_str(), target.data(), target.size());
    if (length < 0) return false;
    target.resize(static_cast<size_t>(length));
    *path = !target.empty() && target[0] == '/' ? target : FolderOf(*path) + target;
  }
  errno = ELOOP;
  return false;
}

PFFile NamedRecord(int fd, const char* role, const std::string& shown) {
  auto* file = static_cast<PFFile>(MMNewSmall(sizeof(PFFileRec), 1, SRC_LINE_FILE));
  if (file == nullptr) return nullptr;
  file->fd = fd;
  file->open = 1;
  PFNameFile(file, role, shown.c_str());
  return file;
}

ErrorNumber OpenInherited(PFTextOutput* output, int descriptor, const char* role) {
  const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Refuse(kErrIO, role, output->shown, errno);
  output->file = NamedRecord(fd, role, output->shown);
  if (output->file == nullptr) {
    ::close(fd);
    return kErrNoMemSmall;
  }
  output->inPlace = true;
  return 0;
}

// A new file beside the target, in the form a later run knows as a temporary file of ours.
ErrorNumber CreateTemp(PFTextOutput* output, const char* role) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    const std::string temp = FolderOf(output->target) + ".quorvex-" + std::to_string(::getpid()) +
                             "-" + std::to_string(gTempCounter.fetch_add(1)) + ".tmp";
    const ErrorNumber err = PFCreateFileForWritingNamed(temp.c_str(), 0, &output->file, role,
                                                        output->shown.c_str());
    if (err == 0) {
      output->temp = temp;
      return 0;
    }
    if (err != kErrFileExists) return err;
  }
  const char* text = "No free temporary name beside the file";
  ReportFileError(kErrFileExists, SRC_LINE_FILE, role, output->shown.c_str(), text, text);
  return kErrFileExists;
}

ErrorNumber OpenAppending(PFTextOutput* output, const char* role) {
  int fd = ::open(output->target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
  output->created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(output->target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return Refuse(kErrIO, role, output->shown, errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0) output->startSize = info.st_size;
  output->file = NamedRecord(fd, role, output->shown);
  if (output->file == nullptr) {
    ::close(fd);
    if (output->created) ::unlink(output->target.c_str());
    return kErrNoMemSmall;
  }
  return 0;
}

}  // namespace

ErrorNumber PFTextOutputOpen(PFTextOutput* output, const char* path, const char* role,
                             PFTextOutputWay way) {
  if (output == nullptr || path == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  output->shown = path;
  output->role = role;
  const std::string system = PFSystemPath(path, 0);
  if (const int descriptor = InheritedDescriptor(system); descriptor >= 0) {
    return OpenInherited(output, descriptor, role);
  }
  output->target = system;
  if (!FollowLinks(&output->target)) return Refuse(kErrIO, role, output->shown, errno);
  struct stat info {};
  const bool exists = ::stat(output->target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return Refuse(kErrIO, role, output->shown, errno);
  if (exists && S_ISDIR(info.st_mode)) return Refuse(kErrIO, role, output->shown, EISDIR);
  if (exists && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
    // Written where it is: a reader of the pipe is waited for while no stop is asked.
    output->inPlace = true;
    return PFOpenFileNamed(output->target.c_str(), &output->file, kPFWrite, 0, role, path);
  }
  if (exists && !S_ISREG(info.st_mode)) {
    return Refuse(kErrIO, role, output->shown, S_ISSOCK(info.st_mode) ? ENXIO : ENOTSUP);
  }
  if (way == PFTextOutputWay::kAppend) return OpenAppending(output, role);
  if (exists) {
    output->keepMode = true;
    output->mode = info.st_mode & 07777;
  }
  return CreateTemp(output, role);
}

ErrorNumber PFTextOutputFinish(PFTextOutput* output, bool cut, int64_t wholeBytes) {
  if (output == nullptr || output->inPlace) return 0;
  if (!output->temp.empty()) {
    const std::string temp = output->temp;
    output->temp.clear();
    if (cut && wholeBytes <= 0) {
      ::unlink(temp.c_str());  // no whole record: what was there stays
      return 0;
    }
    if (cut && ::truncate(temp.c_str(), wholeBytes) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      return Refuse(kErrIO, output->role, output->shown, error);
    }
    if (output->keepMode) ::chmod(temp.c_str(), output->mode);
    if (::rename(temp.c_str(), output->target.c_str()) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      return Refuse(kErrIO, output->role, output->shown, error);
    }
    return 0;
  }
  if (cut && !output->target.empty()) {
    if (output->created && wholeBytes <= 0) {
      ::unlink(output->target.c_str());
    } else {
      // Another writer may have appended meanwhile; cutting keeps what lay before our text.
      if (::truncate(output->target.c_str(), output->startSize + (wholeBytes > 0 ? wholeBytes : 0)) != 0) {
        return Refuse(kErrIO, output->role, output->shown, errno);
      }
    }
  }
  return 0;
}
