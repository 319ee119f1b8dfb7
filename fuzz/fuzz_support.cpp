/*
 * Backs the helpers declared in the header. Temporary files come from mkstemp and go into a list
 * that one exit handler unlinks. Each run's input is written over such a file by FuzzWriteInput
 * and reopened as a library stream by FuzzStreamOfInput. FuzzInitOnce and FuzzAbortOnLeak bracket
 * a run with the count of tracked blocks.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"

namespace {

// Never destroyed, so that the removal at exit still finds it whatever else ends before.
std::vector<std::string>& FilesToRemove() {
  // Heap-allocated and never freed, so the list outlives static destruction while the exit handler
  // walks it.
  static auto* files = new std::vector<std::string>;
  return *files;
}

void RemoveFiles() {
  for (const std::string& path : FilesToRemove()) unlink(path.c_str());
}

}  // namespace

void FuzzInitOnce() {
  static const bool initialised = [] {
    MMLeakInit();
    gSilentMode = 1;
    return true;
  }();
  (void)initialised;
}

std::string FuzzMakeTempFile(const char* purpose) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" +
                     purpose + "-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) std::abort();
  close(fd);
  // Registered only when the list is still empty, that is for the first file made, so RemoveFiles
  // runs once at exit however many files there are.
  if (FilesToRemove().empty()) std::atexit(RemoveFiles);
  FilesToRemove().push_back(name);
  return name;
}

bool FuzzWriteInput(const std::string& path, const uint8_t* data, size_t size) {
  // There is no O_CREAT, so the file must already exist, as FuzzMakeTempFile leaves it; O_TRUNC
  // drops any longer input of an earlier run.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    // An error or a zero-byte write ends the loop; the short count then makes the result false.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  return written == size;
}

SBStream FuzzStreamOfInput(const std::string& path, const uint8_t* data, size_t size) {
  if (!FuzzWriteInput(path, data, size)) return nullptr;
  PFFile file = nullptr;
  if (PFOpenFile(path.c_str(), &file, kPFRead, 0) != 0) return nullptr;
  SBStream stream = nullptr;
  if (SBOpenStream(file, &stream) != 0) {
    PFCloseFile(file);
    return nullptr;
  }
  return stream;
}

void FuzzAbortOnLeak(int32_t blocksBefore) {
  if (MMGetBlockCount() != blocksBefore) std::abort();
}
