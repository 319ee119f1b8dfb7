// Moving a held fragment's temporary file to its final path without the navigation update.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "pdflib/document/held_internal.h"
#include "pdflib/document/save_target.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"

namespace {

void ReportMoveFailure(int error, const void* path, uint32_t wide) {
  const std::string message = std::generic_category().message(error);
  ReportErrorDetailed(kErrIO, nullptr, SRC_LINE_FILE, message.c_str(), path, nullptr, nullptr,
                      nullptr, nullptr, static_cast<int>(wide));
}

// Copies every byte of from into the existing file to; the errno of a failure, else 0.
int CopyFileBytes(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[65536];
  while (error == 0) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno != EINTR) error = errno;
      } else {
        done += put;
      }
    }
  }
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  return error;
}

}  // namespace
ErrorNumber HeldMoveToFinal(const void* tempPath, const void* finalPath, uint32_t wide) {
  if (tempPath == nullptr || finalPath == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string held = PFSystemPath(tempPath, static_cast<int>(wide));
  // A missing folder is made, as a save makes it; when that fails the preparation reports why.
  CreateFolderPath(finalPath, static_cast<int>(wide));
  SaveTarget target;
  ErrorNumber err = SaveTargetPrepare(&target, finalPath, static_cast<int>(wide));
  if (err != 0) {
    SaveTargetRelease(&target);
    return err;
  }
  // The held file takes the place of the empty file prepared beside the target.
  bool renamed = ::rename(held.c_str(), target.tempSystemPath.c_str()) == 0;
  if (!renamed) {
    const int error = errno == EXDEV ? CopyFileBytes(held, target.tempSystemPath) : errno;
    if (error != 0) {
      ReportMoveFailure(error, finalPath, wide);
      SaveTargetRelease(&target);
      return kErrIO;
    }
  }
  const std::string moved = target.tempSystemPath;
  err = SaveTargetCommit(&target);
  if (err != 0) {
    // The only copy must not be deleted with the prepared file: it goes back where it was, or
    // stays beside the target when even that fails.
    if (renamed) {
      ::rename(moved.c_str(), held.c_str());
      target.tempSystemPath.clear();
    }
    SaveTargetRelease(&target);
    return err;
  }
  SaveTargetRelease(&target);
  if (!renamed) ::unlink(held.c_str());
  return 0;
}
