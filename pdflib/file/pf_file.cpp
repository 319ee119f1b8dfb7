// Open files over POSIX descriptors.
#include <cerrno>
#include <fcntl.h>
#include <optional>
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

}  // namespace

ErrorNumber PFOpenFile(const void* path, PFFile* fileOut, uint32_t flags, int wide) {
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
  if (LogIsOpen()) LogWriteString((PFPathText(path, wide) + "\r\n").c_str());

  int fd = OpenRetrying(PFSystemPath(path, wide), access);
  int error = fd < 0 ? errno : 0;
  struct stat status {};
  if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    // A folder is not a file to read or write.
    ::close(fd);
    fd = -1;
    error = EISDIR;
  }
  if (fd < 0) {
    const std::string message = PFSystemMessage(error, kOpenMessageChars);
    ReportErrorDetailed(kErrIO, nullptr, __LINE__, __FILE__, message.c_str(), path, nullptr,
                        nullptr, nullptr, nullptr, wide);
    LogWriteString("Error\r\n");
    LogWriteString(message.c_str());
    LogWriteString("\r\n");
    return kErrIO;
  }
  auto* file = static_cast<PFFile>(MMNewSmall(sizeof(PFFileRec), 1, __LINE__, __FILE__));
  if (file == nullptr) {
    ::close(fd);
    return kErrNoMemSmall;
  }
  file->fd = fd;
  file->open = 1;
  file->ownerStream = nullptr;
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
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  const std::string pathText = PFPathText(path, wide);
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
                              "Tried to create a file that already exists", pathText.c_str(),
                              nullptr, nullptr, nullptr, nullptr);
    }
    return kErrFileExists;
  }
  const std::string message = PFSystemMessage(error, kCreateMessageChars);
  ReportErrorDetailed(kErrIO, nullptr, __LINE__, __FILE__, message.c_str(), path, nullptr, nullptr,
                      nullptr, nullptr, wide);
  return kErrIO;
}

ErrorNumber PFCreateFileForWriting(const void* path, int wide, PFFile* fileOut) {
  if (path == nullptr || fileOut == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  *fileOut = nullptr;
  if (LogIsOpen()) LogPrintf("\r\nPFCreateFileFromPath(%s)\r\n", PFPathText(path, wide).c_str());
  const int fd = OpenRetrying(PFSystemPath(path, wide), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) return kErrFileExists;
    const std::string message = PFSystemMessage(error, kCreateMessageChars);
    ReportErrorDetailed(kErrIO, nullptr, __LINE__, __FILE__, message.c_str(), path, nullptr,
                        nullptr, nullptr, nullptr, wide);
    return kErrIO;
  }
  auto* file = static_cast<PFFile>(MMNewSmall(sizeof(PFFileRec), 1, __LINE__, __FILE__));
  if (file == nullptr) {
    // The caller never learns the name was taken: the empty file goes again.
    ::close(fd);
    ::unlink(PFSystemPath(path, wide).c_str());
    return kErrNoMemSmall;
  }
  file->fd = fd;
  file->open = 1;
  file->ownerStream = nullptr;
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
  const auto size = static_cast<size_t>(*countInOut);
  ssize_t count;
  do {
    count = offset ? ::pread(file->fd, buffer, size, static_cast<off_t>(*offset))
                   : ::read(file->fd, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    ReportError(kErrIO, __LINE__, __FILE__);
    return kErrIO;
  }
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
  const auto* bytes = static_cast<const char*>(buffer);
  size_t left = static_cast<size_t>(count);
  while (left > 0) {
    const ssize_t written = ::write(file->fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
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

ErrorNumber PFSetAppendOnly(PFFile file) {
  if (file == nullptr) return kErrNullParameter;
  if (file->open != 1 || file->counting) return kErrFileNotOpen;
  const int flags = ::fcntl(file->fd, F_GETFL);
  if (flags < 0 || ::fcntl(file->fd, F_SETFL, flags | O_APPEND) != 0) return kErrIO;
  return 0;
}

ErrorNumber PFWrite(PFFile file, int32_t count, const void* buffer) {
  const ErrorNumber result = PFWriteUnreported(file, count, buffer);
  if (result == kErrIO) {
    // A full disk or a file-size limit: the system's words say which.
    const std::string reason = PFSystemMessage(errno, kCreateMessageChars);
    ReportWriteFailure(result, __LINE__, __FILE__, reason.c_str());
  } else if (result != 0) {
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
    if (base + offset < 0) {
      ReportError(kErrIO, __LINE__, __FILE__);
      return kErrIO;
    }
    file->position = base + offset;
    return 0;
  }
  // The system refuses a resulting position below 0, so -1 is never taken as a place to go.
  if (::lseek(file->fd, static_cast<off_t>(offset), whence) < 0) {
    ReportError(kErrIO, __LINE__, __FILE__);
    return kErrIO;
  }
  return 0;
}

ErrorNumber PFGetPos(PFFile file, int64_t* positionOut) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  if (positionOut == nullptr) {
    ReportError(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  if (file->counting) {
    *positionOut = file->position;
    return 0;
  }
  const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
  if (position < 0) {
    *positionOut = -1;
    ReportError(kErrIO, __LINE__, __FILE__);
    return kErrIO;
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
  struct stat status {};
  if (fstat(file->fd, &status) != 0) {
    *sizeOut = -1;
    ReportError(kErrIO, __LINE__, __FILE__);
    return kErrIO;
  }
  *sizeOut = status.st_size;
  return 0;
}

ErrorNumber PFCloseFile(PFFile file) {
  if (ErrorNumber result = CheckFile(file, __LINE__)) return result;
  // On Linux the descriptor is gone after close whatever it returns; EINTR is not a failure.
  const bool failed = !file->counting && ::close(file->fd) != 0 && errno != EINTR;
  const int error = errno;
  file->open = 0;
  MMFreeSmall(file);
  if (failed) {
    // A file system that writes late (a network one) says only here that the disk is full.
    ReportWriteFailure(kErrIO, __LINE__, __FILE__, PFSystemMessage(error, kCreateMessageChars).c_str());
    return kErrIO;
  }
  return 0;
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
