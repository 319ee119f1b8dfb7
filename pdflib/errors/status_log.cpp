// The status log. It is opened for appending and each record goes to it in one write, so the
// records of other processes writing the same log land after ours, never over them. One lock
// keeps open, close and write apart, since workers write while the main thread may close.
#include <mutex>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/errors/status_log_internal.h"
#include "pdflib/file/pf_internal.h"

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
  {
    const std::lock_guard<std::recursive_mutex> gate(ReportGate());
    std::lock_guard<std::mutex> lock(gStatusLogLock);
    if (gStatusLogFile == nullptr) return 0;
    result = WriteRecord(record);
  }
  if (result != 0) {
    tReportingLogFailure = true;
    ReportError(result, __LINE__, __FILE__);
    tReportingLogFailure = false;
  }
  return result;
}

ErrorNumber OpenStatusLog(const char* path) {
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return kErrNullParameter;
  }
  ErrorNumber result = PFCreateFileFromPath(path, 1, 0);
  if (result != 0 && result != kErrFileExists) return result;
  PFFile file = nullptr;
  result = PFOpenFile(path, &file, kPFReadShared | kPFWriteShared, 0);
  if (result != 0) return result;
  // Appending, not a position taken once: another process may be writing the same log.
  result = PFSetAppendOnly(file);
  if (result != 0) ReportError(result, __LINE__, __FILE__);
  if (result == 0) result = PFSetPos(file, 0, kPFFromEnd);
  if (result != 0) {
    PFCloseFile(file);
    return result;
  }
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
