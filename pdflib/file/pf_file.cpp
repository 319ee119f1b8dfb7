// Open files over POSIX descriptors.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf_internal.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"

namespace {

constexpr size_t kOpenMessageChars = 598;
constexpr size_t kCreateMessageChars = 198;

bool ValidOpenFlags(uint32_t flags) {
  if (flags == 0 || (flags & ~0xFu) != 0) return false;
  if ((flags & kPFRead) && (flags & kPFReadShared)) return false;
  if ((flags & kPFWrite) && (flags & kPFWriteShared)) return false;
  return true;
}

// 0 when the file can be used; otherwise reports and returns the number.
ErrorNumber CheckFile(PFFile file, int32_t line) {
  if (file == nullptr) {
    ReportError(kErrNullParameter, line, __FILE__);
    return kErrNullParameter;
  }
  if (file->open != 1) {
    ReportError(kErrFileNotOpen, line, __FILE__);
    return kErrFileNotOpen;
  }
  return 0;
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// How long one look waits before it asks again whether a stop came.
constexpr int kWaitLookMs = 50;

// A copy of text from the tracked allocator; null for null or no memory.
char* TrackedCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(MMTrackedMalloc(length + 1, SRC_LINE_FILE));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

PFFile NewFileRecord(int fd) {
  auto* file = static_cast<PFFile>(MMNewSmall(sizeof(PFFileRec), 1, __LINE__, __FILE__));
  if (file == nullptr) return nullptr;
  file->fd = fd;
  file->open = 1;
  return file;
}

void FreeFileRecord(PFFile file) {
  file->open = 0;
  MMTrackedFree(file->shownPath);
  MMTrackedFree(file->whole);
  MMFreeSmall(file);
}

// Waits until fd is ready for events (or says its other end has gone); 104 once a stop is
// asked, 0 when ready.
ErrorNumber WaitReady(int fd, short events) {
  for (;;) {
    if (PFWaitIsStopped()) return kErrUserCancel;
    struct pollfd look {fd, events, 0};
    const int ready = ::poll(&look, 1, kWaitLookMs);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return 0;  // the read or write that follows says why
  }
}

// Reads what cannot be read twice into memory. A pipe or FIFO whose writer has not come yet is
// waited for (a FIFO opened without blocking reads as ended before then). 0, or the errno of
// the failure (EFBIG: more than kPFWholeLargest bytes; -1: a stop was asked).
int ReadWhole(PFFile file) {
  int64_t capacity = 0;
  int64_t length = 0;
  unsigned char* bytes = nullptr;
  for (;;) {
    if (WaitReady(file->fd, POLLIN) != 0) {
      MMTrackedFree(bytes);
      return -1;
    }
    if (length == capacity) {
      if (capacity > kPFWholeLargest) {
        MMTrackedFree(bytes);
        return EFBIG;
      }
      const int64_t grown = capacity == 0 ? 64 * 1024 : capacity * 2;
      auto* larger = static_cast<unsigned char*>(
          MMTrackedMalloc(static_cast<size_t>(grown), SRC_LINE_FILE));
      if (larger == nullptr) {
        MMTrackedFree(bytes);
        return ENOMEM;
      }
      if (length > 0) std::memcpy(larger, bytes, static_cast<size_t>(length));
      MMTrackedFree(bytes);
      bytes = larger;
      capacity = grown;
    }
    const ssize_t count = ::read(file->fd, bytes + length, static_cast<size_t>(capacity - length));
    if (count > 0) {
      length += count;
      continue;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count < 0) {
      const int error = errno;
      MMTrackedFree(bytes);
      return error;
    }
    break;  // the end
  }
  if (length > kPFWholeLargest) {
    MMTrackedFree(bytes);
    return EFBIG;
  }
  file->whole = bytes != nullptr ? bytes : static_cast<unsigned char*>(MMTrackedMalloc(1, SRC_LINE_FILE));
  file->wholeLength = length;
  file->position = 0;
  return file->whole != nullptr ? 0 : ENOMEM;
}

// The report of an open that failed, naming the file when it is named.
ErrorNumber ReportOpenFailure(const void* path, int wide, const char* role, const char* shown,
                              int error, size_t messageChars, int32_t line) {
  const std::string message = PFSystemMessage(error, messageChars);
  if (role != nullptr) {
    ReportFileError(kErrIO, line, __FILE__, role, shown, message.c_str(), message.c_str());
  } else {
    ReportErrorDetailed(kErrIO, nullptr, line, __FILE__, message.c_str(), path, nullptr, nullptr,
                        nullptr, nullptr, wide);
  }
  return kErrIO;
}

// Opens for writing without blocking: a FIFO without a reader is waited for (ENXIO until one
// comes). -1 with errno, or with errno 0 after a stop.
int OpenForWriting(const std::string& path, int access) {
  for (;;) {
    const int fd = OpenRetrying(path, access | O_NONBLOCK);
    if (fd >= 0 || errno != ENXIO) return fd;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    if (PFWaitIsStopped()) {
      errno = 0;
      return -1;
    }
    ::poll(nullptr, 0, kWaitLookMs);
  }
}

}  // namespace

ErrorNumber PFReportFileFailure(PFFile file, ErrorNumber code, int error, int32_t line) {
  const std::string reason = PFSystemMessage(error, kCreateMessageChars);
  if (file != nullptr && file->role != nullptr) {
    ReportFileError(code, line, __FILE__, file->role, file->shownPath != nullptr ? file->shownPath : "",
                    reason.c_str(), reason.c_str());
  } else {
    ReportWriteFailure(code, line, __FILE__, reason.c_str());
  }
  return code;
}

void PFNameFile(PFFile file, const char* role, const char* shownPath) {
  if (file == nullptr) return;
  MMTrackedFree(file->shownPath);
  file->shownPath = TrackedCopy(shownPath);
  file->role = file->shownPath != nullptr ? role : nullptr;
}

std::string PFFileRole(PFFile file) {
  return file != nullptr && file->role != nullptr ? file->role : "";
}

std::string PFFileShownPath(PFFile file) {
  return file != nullptr && file->role != nullptr && file->shownPath != nullptr ? file->shownPath
                                                                                : "";
}

ErrorNumber PFOpenFile(const void* path, PFFile* fileOut, uint32_t flags, int wide) {
  return PFOpenFileNamed(path, fileOut, flags, wide, nullptr, nullptr);
}

ErrorNumber PFOpenFileNamed(const void* path, PFFile* fileOut, uint32_t flags, int wide,
                            const char* role, const char* shownPath) {
  if (path == nullptr || fileOut == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  if (!ValidOpenFlags(flags)) {
    ReportWarning(kErrBadOpenFlags, __LINE__, __FILE__);
    return kErrBadOpenFlags;
  }
  // Sharing has no meaning here: the bits only select the access.
  const bool reading = (flags & (kPFRead | kPFReadShared)) != 0;
  const bool writing = (flags & (kPFWrite | kPFWriteShared)) != 0;
  const int access = reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  const std::string pathText = PFPathText(path, wide);
  const std::string shown = shownPath != nullptr ? shownPath : pathText;
  if (LogIsOpen()) LogWriteString((pathText + "\r\n").c_str());

  // Never blocking: a FIFO opened for reading does not wait for its writer here, one opened
  // for writing is waited for while no stop is asked.
  const std::string systemPath = PFSystemPath(path, wide);
  int fd = writing ? OpenForWriting(systemPath, access) : OpenRetrying(systemPath, access | O_NONBLOCK);
  int error = fd < 0 ? errno : 0;
  if (fd < 0 && error == 0) return kErrUserCancel;  // the stop is the job's to tell
  struct stat status {};
  if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    // A folder is not a file to read or write.
    ::close(fd);
    fd = -1;
    error = EISDIR;
  }
  if (fd < 0) {
    ReportOpenFailure(path, wide, role, shown.c_str(), error, kOpenMessageChars, __LINE__);
    LogWriteString("Error\r\n");
    LogWriteString(PFSystemMessage(error, kOpenMessageChars).c_str());
    LogWriteString("\r\n");
    return kErrIO;
  }
  const bool seekable = S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
  if (seekable) {
    // Only waits on pipes and devices are done by hand; a file blocks as files do.
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode >= 0) ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
  }
  PFFile file = NewFileRecord(fd);
  if (file == nullptr) {
    ::close(fd);
    return kErrNoMemSmall;
  }
  if (role != nullptr) PFNameFile(file, role, shown.c_str());
  file->waits = seekable ? 0 : 1;
  if (!seekable && !writing) {
    // What cannot seek cannot be read twice: it is held whole, as a file would be read.
    const int failed = ReadWhole(file);
    if (failed != 0) {
      ::close(file->fd);
      FreeFileRecord(file);
      if (failed < 0) return kErrUserCancel;  // the stop is the job's to tell
      if (failed == EFBIG) {
        const char* text = "A pipe or device is read whole into memory, and this one holds 1 GB or more";
        if (role != nullptr) {
          ReportFileError(kErrPlatformFile, __LINE__, __FILE__, role, shown.c_str(), text, text);
        } else {
          ReportErrorDetailedAnsi(kErrPlatformFile, nullptr, __LINE__, __FILE__, text,
                                  shown.c_str(), nullptr, nullptr, nullptr, nullptr);
        }
        return kErrPlatformFile;
      }
      return ReportOpenFailure(path, wide, role, shown.c_str(), failed, kOpenMessageChars,
                               __LINE__);
    }
    ::close(file->fd);
    file->fd = -1;
    file->waits = 0;
  }
  *fileOut = file;
  return 0;
}

ErrorNumber PFOpenCountingFile(PFFile* fileOut) {
  if (fileOut == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  auto* file = static_cast<PFFile>(MMNewSmall(sizeof(PFFileRec), 1, __LINE__, __FILE__));
  if (file == nullptr) return kErrNoMemSmall;
  file->fd = -1;
  file->open = 1;
  file->ownerStream = nullptr;
  file->counting = 1;
  file->position = 0;
  *fileOut = file;
  return 0;
}

ErrorNumber PFCreateFileFromPath(const void* path, int quiet, int wide) {
  return PFCreateFileFromPathNamed(path, quiet, wide, nullptr, nullptr);
}

ErrorNumber PFCreateFileFromPathNamed(const void* path, int quiet, int wide, const char* role,
                                      const char* shownPath) {
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  const std::string pathText = PFPathText(path, wide);
  const std::string shown = shownPath != nullptr ? shownPath : pathText;
  LogPrintf("\r\nPFCreateFileFromPath(%s)\r\n", pathText.c_str());
  const int fd = OpenRetrying(PFSystemPath(path, wide), O_RDONLY | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  const int error = errno;
  if (error == EEXIST) {
    if (!quiet) {
      ReportErrorDetailedAnsi(kErrFileExists, nullptr, __LINE__, __FILE__,
                              "Tried to create a file that already exists", shown.c_str(),
                              nullptr, nullptr, nullptr, nullptr);
    }
    return kErrFileExists;
  }
  return ReportOpenFailure(path, wide, role, shown.c_str(), error, kCreateMessageChars, __LINE__);
}

ErrorNumber PFCreateFileForWriting(const void* path, int wide, PFFile* fileOut) {
  return PFCreateFileForWritingNamed(path, wide, fileOut, nullptr, nullptr);
}

ErrorNumber PFCreateFileForWritingNamed(const void* path, int wide, PFFile* fileOut,
                                        const char* role, const char* shownPath) {
  if (path == nullptr || fileOut == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  *fileOut = nullptr;
  const std::string pathText = PFPathText(path, wide);
  const std::string shown = shownPath != nullptr ? shownPath : pathText;
  if (LogIsOpen()) LogPrintf("\r\nPFCreateFileFromPath(%s)\r\n", pathText.c_str());
  const int fd = OpenRetrying(PFSystemPath(path, wide), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) return kErrFileExists;
    return ReportOpenFailure(path, wide, role, shown.c_str(), error, kCreateMessageChars,
                             __LINE__);
  }
  PFFile file = NewFileRecord(fd);
  if (file == nullptr) {
    // The caller never learns the name was taken: the empty file goes again.
    ::close(fd);
    ::unlink(PFSystemPath(path, wide).c_str());
    return kErrNoMemSmall;
  }
  if (role != nullptr) PFNameFile(file, role, shown.c_str());
  *fileOut = file;
  return 0;
}

ErrorNumber PFCreateNewFile(const char* path) { return PFCreateFileFromPath(path, 0, 0); }

namespace {

// The checks and the retried system call every read shares; offset: where to read, none for the
// file's own position.
ErrorNumber ReadSome(PFFile file, std::optional<int64_t> offset, int32_t* countInOut,
                     void* buffer) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  if (countInOut == nullptr || (buffer == nullptr && *countInOut > 0)) {
    ReportError(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  const bool badOffset = offset && *offset < 0;
  if (*countInOut < 0 || badOffset) {
    ReportError(badOffset ? kErrIO : kErrBadParameter, __LINE__, __FILE__);
    return badOffset ? kErrIO : kErrBadParameter;
  }
  if (file->counting) return kErrEofBeforeData;
  if (file->whole != nullptr) {
    const int64_t at = offset ? *offset : file->position;
    const int64_t left = at < file->wholeLength ? file->wholeLength - at : 0;
    if (left == 0) return kErrEofBeforeData;
    const int32_t count = left < *countInOut ? static_cast<int32_t>(left) : *countInOut;
    std::memcpy(buffer, file->whole + at, static_cast<size_t>(count));
    if (!offset) file->position += count;
    *countInOut = count;
    return 0;
  }
  const auto size = static_cast<size_t>(*countInOut);
  ssize_t count;
  do {
    count = offset ? ::pread(file->fd, buffer, size, static_cast<off_t>(*offset))
                   : ::read(file->fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return PFReportFileFailure(file, kErrIO, errno, __LINE__);
  if (count == 0) return kErrEofBeforeData;
  *countInOut = static_cast<int32_t>(count);
  return 0;
}

}  // namespace

ErrorNumber PFRead(PFFile file, int32_t* countInOut, void* buffer) {
  return ReadSome(file, std::nullopt, countInOut, buffer);
}

ErrorNumber PFReadAt(PFFile file, int64_t offset, int32_t* countInOut, void* buffer) {
  return ReadSome(file, offset, countInOut, buffer);
}

ErrorNumber PFWriteUnreported(PFFile file, int32_t count, const void* buffer) {
  if (file == nullptr) return kErrNullParameter;
  if (file->open != 1) return kErrFileNotOpen;
  if (count < 0) return kErrBadParameter;
  if (count > 0 && buffer == nullptr) return kErrNullParameter;
  if (file->counting) {
    file->position += count;
    return 0;
  }
  if (file->whole != nullptr) {
    errno = EBADF;  // held for reading only
    return kErrIO;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  size_t left = static_cast<size_t>(count);
  while (left > 0) {
    const ssize_t written = ::write(file->fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN && file->waits) {
      // A pipe without room: its reader is waited for while no stop is asked.
      if (WaitReady(file->fd, POLLOUT) != 0) return kErrUserCancel;
      continue;
    }
    // A write that fails or makes no progress must never pass for a complete one. errno keeps
    // the system's reason for the report.
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return kErrIO;
    }
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

ErrorNumber PFWrite(PFFile file, int32_t count, const void* buffer) {
  const ErrorNumber result = PFWriteUnreported(file, count, buffer);
  if (result == kErrIO) {
    // A full disk or a file-size limit: the system's words say which.
    PFReportFileFailure(file, result, errno, __LINE__);
  } else if (result != 0 && result != kErrUserCancel) {  // a stop is the job's to tell
    ReportError(result, __LINE__, __FILE__);
  }
  return result;
}

ErrorNumber PFSetPos(PFFile file, int64_t offset, int32_t mode) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  const int whence = mode == kPFFromCurrent ? SEEK_CUR : mode == kPFFromEnd ? SEEK_END : SEEK_SET;
  if (file->counting) {
    // Only the position moves; the size is where the writes reached.
    const int64_t base = whence == SEEK_SET ? 0 : file->position;
    if (base + offset < 0) return PFReportFileFailure(file, kErrIO, EINVAL, __LINE__);
    file->position = base + offset;
    return 0;
  }
  if (file->whole != nullptr) {
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? file->position
                                              : file->wholeLength;
    if (base + offset < 0) return PFReportFileFailure(file, kErrIO, EINVAL, __LINE__);
    file->position = base + offset;
    return 0;
  }
  // The system refuses a resulting position below 0, so -1 is never taken as a place to go.
  if (::lseek(file->fd, static_cast<off_t>(offset), whence) < 0) {
    return PFReportFileFailure(file, kErrIO, errno, __LINE__);
  }
  return 0;
}

ErrorNumber PFGetPos(PFFile file, int64_t* positionOut) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  if (positionOut == nullptr) {
    ReportError(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  if (file->counting || file->whole != nullptr) {
    *positionOut = file->position;
    return 0;
  }
  const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
  if (position < 0) {
    *positionOut = -1;
    return PFReportFileFailure(file, kErrIO, errno, __LINE__);
  }
  *positionOut = position;
  return 0;
}

ErrorNumber PFGetSize(PFFile file, int64_t* sizeOut) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  if (sizeOut == nullptr) {
    ReportError(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  if (file->counting) {
    *sizeOut = file->position;
    return 0;
  }
  if (file->whole != nullptr) {
    *sizeOut = file->wholeLength;
    return 0;
  }
  struct stat status {};
  if (fstat(file->fd, &status) != 0) {
    *sizeOut = -1;
    return PFReportFileFailure(file, kErrIO, errno, __LINE__);
  }
  *sizeOut = status.st_size;
  return 0;
}

ErrorNumber PFCloseFile(PFFile file) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  // On Linux the descriptor is gone after close whatever it returns; EINTR is not a failure.
  const bool failed = file->fd >= 0 && !file->counting && ::close(file->fd) != 0 && errno != EINTR;
  const int error = errno;
  file->open = 0;
  // A file system that writes late (a network one) says only here that the disk is full.
  if (failed) PFReportFileFailure(file, kErrIO, error, __LINE__);
  FreeFileRecord(file);
  return failed ? ErrorNumber{kErrIO} : ErrorNumber{0};
}

ErrorNumber PFDeleteFile(const char* path) {
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  ::unlink(PFSystemPath(path, 0).c_str());
  return 0;
}

void PFSetOwnerStream(PFFile file, SBStream stream) {
  if (file != nullptr) file->ownerStream = stream;
}

int PFIsBadFile(PFFile file) { return file == nullptr ? 1 : 0; }
