// The status log. It is opened for appending and each record goes to it in one write, so the
// records of other processes writing the same log land after ours, never over them. One lock
// keeps open, close and write apart, since workers write while the main thread may close.
#include <cerrno>
#include <mutex>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/errors/status_log_internal.h"
#include "pdflib/file/pf_internal.h"
#include "pdflib/file/pf_output.h"

namespace {

std::mutex gStatusLogLock;
PFFile gStatusLogFile = nullptr;  // under gStatusLogLock; open while not null

// Set while this thread reports its own failed log write.
thread_local bool tReportingLogFailure = false;

ErrorNumber WriteRecord(std::string_view piece) {
  while (!piece.empty()) {
    const size_t chunk = piece.size() < (1u << 30) ? piece.size() : (1u << 30);
    ErrorNumber result =
        PFWriteUnreported(gStatusLogFile, static_cast<int32_t>(chunk), piece.data());
    if (result != 0) return result;
    piece.remove_prefix(chunk);
  }
  return 0;
}

}  // namespace

std::recursive_mutex& ReportGate() {
  static std::recursive_mutex gate;
  return gate;
}

void ReportsHoldForTheEnd() { ReportGate().lock(); }

ErrorNumber WriteStatusLogPieces(std::initializer_list<std::string_view> pieces) {
  if (tReportingLogFailure) return 0;
  std::string record;
  for (std::string_view piece : pieces) record += piece;
  ErrorNumber result = 0;
  int error = 0;
  std::string role;
  std::string path;
  {
    const std::lock_guard<std::recursive_mutex> gate(ReportGate());
    std::lock_guard<std::mutex> lock(gStatusLogLock);
    if (gStatusLogFile == nullptr) return 0;
    result = WriteRecord(record);
    error = errno;
    if (result != 0) {
      role = PFFileRole(gStatusLogFile);
      path = PFFileShownPath(gStatusLogFile);
    }
  }
  if (result != 0) {
    // Named as the log, with the system's reason (the log may be closed by now).
    tReportingLogFailure = true;
    const std::string reason = PFSystemMessage(error, 200);
    if (!role.empty()) {
      ReportFileError(result, __LINE__, __FILE__, role.c_str(), path.c_str(), reason.c_str(),
                      reason.c_str());
    } else {
      ReportError(result, __LINE__, __FILE__);
    }
    tReportingLogFailure = false;
  }
  return result;
}

ErrorNumber OpenStatusLog(const char* path) {
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  // Appended to where it is: a link's target, a pipe or a device in place, made when missing.
  // A file is opened for appending, not at a position taken once: another process may be
  // writing the same log.
  PFTextOutput place;
  const ErrorNumber result =
      PFTextOutputOpen(&place, path, kTextStatusLogLabel, PFTextOutputWay::kAppend);
  if (result != 0) return result;
  PFFile file = place.file;
  PFFile previous;
  {
    std::lock_guard<std::mutex> lock(gStatusLogLock);
    previous = gStatusLogFile;
    gStatusLogFile = file;
  }
  // A second open replaces the first log rather than leaking its descriptor.
  if (previous != nullptr) PFCloseFile(previous);
  return 0;
}

ErrorNumber WriteStatusLog(const char* text) {
  if (text == nullptr) return 0;
  return WriteStatusLogPieces({std::string_view(text)});
}

ErrorNumber CloseStatusLog() {
  PFFile file;
  {
    std::lock_guard<std::mutex> lock(gStatusLogLock);
    file = gStatusLogFile;
    gStatusLogFile = nullptr;
  }
  if (file != nullptr) PFCloseFile(file);
  return 0;
}
