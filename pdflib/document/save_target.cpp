// Temporary files beside a save's target, and the rename that publishes them.
#include "pdflib/document/save_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "pdflib/document/doc_save.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"

namespace {

// Names are tried one after another until one is free; another process may hold some.
constexpr int kTempNameTries = 100;
// Shared by all threads: fetch_add gives each attempt its own serial, so threads of one process
// never try the same name, and the pid in the name keeps processes apart.
std::atomic<uint32_t> gTempCounter{0};
constexpr std::string_view kTempPrefix = ".quorvex-";
constexpr std::string_view kTempSuffix = ".tmp";

// The temporary files being written, under SaveTargetPublishLock.
std::vector<std::string>& LiveTemps() {
  // A function-local static exists on first use, whatever the order of static initialization; it
  // is touched only under SaveTargetPublishLock.
  static std::vector<std::string> temps;
  return temps;
}

void ForgetLiveTemp(const std::string& path) {
  std::vector<std::string>& temps = LiveTemps();
  // Order does not matter, so a match is overwritten by the last entry and the vector shrinks by
  // one; only the first match goes, and an unlisted path is ignored.
  for (size_t i = 0; i < temps.size(); ++i) {
    if (temps[i] == path) {
      temps[i] = temps.back();
      temps.pop_back();
      return;
    }
  }
}

// What the next commit of this thread deletes with its rename (DobDocSaveAlsoRemoves).
thread_local const std::string* tAlsoRemove = nullptr;

// A decimal number as std::to_string writes it (no sign, no leading zero), at most maxDigits
// digits; false for any other text.
bool ReadPlainNumber(std::string_view text, size_t maxDigits, uint64_t* valueOut) {
  // Only the exact text std::to_string writes passes: "07" fails, "0" passes, and "123" with
  // maxDigits 2 fails on length. Ten digits at most also keeps the uint64_t value from
  // overflowing.
  if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0')) {
    return false;
  }
  uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
  }
  *valueOut = value;
  return true;
}

// The target's folder (with its separator) followed by a short hidden name of our own.
template <typename Char>
std::basic_string<Char> TempName(const Char* path, uint32_t serial) {
  std::basic_string<Char> text(path, TextLength(path));
  // Either slash counts as a separator; without one the name stands alone, relative to the current
  // folder. For "out/a.pdf", serial 7 and pid 1234, the text is "out/" then the prefix, "1234-7"
  // and the suffix.
  const size_t cut = text.find_last_of(std::basic_string<Char>{Char('/'), Char('\\')});
  text.resize(cut == std::basic_string<Char>::npos ? 0 : cut + 1);
  const std::string name = std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(serial) + std::string(kTempSuffix);
  // The generated name is ASCII, so widening each char keeps it the same in both widths.
  for (char ch : name) text.push_back(static_cast<Char>(ch));
  return text;
}

void ReportSystemFailure(int error, const SaveTarget& target) {
  const std::string message = std::generic_category().message(error);
  ReportFileError(kErrIO, SRC_LINE_FILE, kTextOutputLabel,
                  PFPathText(target.path, target.wide).c_str(), message.c_str(), message.c_str());
}

// An existing target is replaced only when it could have been written in place; a pipe or a
// device never is (a rename would put a file in its place).
ErrorNumber CheckExistingTarget(SaveTarget* target) {
  struct stat info {};
  // A target that cannot be stat'ed counts as absent: nothing is checked and keepMode stays false.
  if (::stat(target->finalSystemPath.c_str(), &info) != 0) return 0;
  const std::string shown = PFPathText(target->path, target->wide);
  if (!S_ISREG(info.st_mode)) {
    const std::string reason = "Not a regular file";
    ReportFileError(kErrFileExists, SRC_LINE_FILE, kTextOutputLabel, shown.c_str(),
                    "Tried to create a file that already exists", reason.c_str());
    return kErrFileExists;
  }
  // Opening the existing file for writing shows the save could have written over it in place; the
  // probe is closed at once.
  PFFile probe = nullptr;
  ErrorNumber err = PFOpenFileNamed(target->path, &probe, kPFWrite, target->wide,
                                    kTextOutputLabel, shown.c_str());
  if (err != 0) return err;
  PFCloseFile(probe);
  target->keepMode = true;
  // Only the permission bits, including setuid, setgid and sticky, are kept for SaveTargetCommit
  // to set on the temporary file.
  target->mode = info.st_mode & 07777;
  return 0;
}

ErrorNumber CreateTempFile(SaveTarget* target, bool keepOpen) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    // A fresh serial per attempt, so a name held by another process is not tried twice.
    const uint32_t serial = gTempCounter.fetch_add(1);
    PFPath path =
        target->wide
            ? PFCreatePath(TempName(static_cast<const char16_t*>(target->path), serial).c_str(),
                           1, SRC_LINE_FILE)
            : PFCreatePath(TempName(static_cast<const char*>(target->path), serial).c_str(), 0,
                           SRC_LINE_FILE);
    if (path == nullptr) return kErrBadFilename;
    // Made and recorded in one step: an end at once finds every file begun.
    const std::lock_guard<std::recursive_mutex> lock(SaveTargetPublishLock());
    // A failure names the file being made, never the temporary name.
    const std::string shown = PFPathText(target->path, target->wide);
    // keepOpen decides whether the new file stays open in target->file, as SaveTargetPrepareOpen
    // wants.
    const ErrorNumber err =
        keepOpen ? PFCreateFileForWritingNamed(path, target->wide, &target->file,
                                               kTextOutputLabel, shown.c_str())
                 : PFCreateFileFromPathNamed(path, 1, target->wide, kTextOutputLabel,
                                             shown.c_str());
    if (err == 0) {
      target->tempPath = path;
      target->tempSystemPath = PFSystemPath(path, target->wide);
      LiveTemps().push_back(target->tempSystemPath);
      return 0;
    }
    PFDestroyPath(path);
    // Only a name clash moves on to the next serial; any other failure ends the loop with that
    // error.
    if (err != kErrFileExists) return err;
  }
  // Reached only when all 100 tried names were taken.
  ReportFileError(kErrFileExists, SRC_LINE_FILE, kTextOutputLabel,
                  PFPathText(target->path, target->wide).c_str(),
                  "No free temporary name beside the file.", "No free temporary name beside the file");
  return kErrFileExists;
}

}  // namespace

ErrorNumber SaveTargetPrepare(SaveTarget* target, const void* path, int wide) {
  // The pointer is stored as given, so the caller's path must outlive the target.
  target->path = path;
  target->wide = wide;
  target->finalSystemPath = PFSystemPath(path, wide);
  ErrorNumber err = CheckExistingTarget(target);
  if (err == 0) err = CreateTempFile(target, false);
  return err;
}

ErrorNumber SaveTargetPrepareOpen(SaveTarget* target, const void* path, int wide) {
  target->path = path;
  target->wide = wide;
  target->finalSystemPath = PFSystemPath(path, wide);
  ErrorNumber err = CheckExistingTarget(target);
  if (err == 0) err = CreateTempFile(target, true);
  return err;
}

ErrorNumber SaveTargetCommit(SaveTarget* target) {
  // Set before the rename, so the file appears under the final name already carrying the old
  // permissions.
  if (target->keepMode) ::chmod(target->tempSystemPath.c_str(), target->mode);
  int error = 0;
  {
    const std::lock_guard<std::recursive_mutex> lock(SaveTargetPublishLock());
    // One rename replaces the target, so the final name never shows a partial file; the lock keeps
    // it apart from DobDocEndSavesAtOnce deleting the live temporary files.
    if (::rename(target->tempSystemPath.c_str(), target->finalSystemPath.c_str()) != 0) {
      error = errno;
    } else {
      ForgetLiveTemp(target->tempSystemPath);
      // The extra deletion happens only after a successful rename, and clearing the pointer limits
      // it to this one commit.
      if (tAlsoRemove != nullptr) ::unlink(tAlsoRemove->c_str());
      tAlsoRemove = nullptr;
    }
  }
  if (error != 0) {
    ReportSystemFailure(error, *target);
    return kErrIO;
  }
  // Cleared so a later SaveTargetRelease does not unlink the file now carrying the final name.
  target->tempSystemPath.clear();
  return 0;
}

void SaveTargetRelease(SaveTarget* target) {
  if (target->file != nullptr) PFCloseFile(target->file);
  target->file = nullptr;
  if (!target->tempSystemPath.empty()) {
    const std::lock_guard<std::recursive_mutex> lock(SaveTargetPublishLock());
    ::unlink(target->tempSystemPath.c_str());
    ForgetLiveTemp(target->tempSystemPath);
  }
  target->tempSystemPath.clear();
  if (target->tempPath != nullptr) PFDestroyPath(target->tempPath);
  target->tempPath = nullptr;
}

pid_t SaveTargetTempOwner(const char* name) {
  if (name == nullptr) return 0;
  std::string_view text = name;
  // The name must be longer than prefix plus suffix and carry both; for example prefix, "4321-0",
  // suffix gives 4321.
  if (text.size() <= kTempPrefix.size() + kTempSuffix.size() ||
      text.substr(0, kTempPrefix.size()) != kTempPrefix ||
      text.substr(text.size() - kTempSuffix.size()) != kTempSuffix) {
    return 0;
  }
  text = text.substr(kTempPrefix.size(), text.size() - kTempPrefix.size() - kTempSuffix.size());
  // The first dash splits pid from serial; a second dash lands in the serial text and fails its
  // digit check.
  const size_t dash = text.find('-');
  uint64_t pid = 0;
  uint64_t serial = 0;
  if (dash == std::string_view::npos || !ReadPlainNumber(text.substr(0, dash), 10, &pid) ||
      !ReadPlainNumber(text.substr(dash + 1), 10, &serial)) {
    return 0;
  }
  // The pid must be positive and fit an int, the serial must fit the uint32_t counter.
  if (pid == 0 || pid > INT_MAX || serial > UINT32_MAX) return 0;
  return static_cast<pid_t>(pid);
}

std::recursive_mutex& SaveTargetPublishLock() {
  static std::recursive_mutex lock;
  return lock;
}

void DobDocEndSavesAtOnce() {
  // Never unlocked: later saves on other threads block, so no temporary file is recorded or
  // renamed after the list is emptied.
  SaveTargetPublishLock().lock();  // for good
  for (const std::string& path : LiveTemps()) ::unlink(path.c_str());
  LiveTemps().clear();
}

// Each instance saves the previous pointer and its destructor restores it, so nested scopes give
// back the outer request; the object must outlive the commit, since tAlsoRemove points at path_.
DobDocSaveAlsoRemoves::DobDocSaveAlsoRemoves(std::string path)
    : path_(std::move(path)), before_(tAlsoRemove) {
  tAlsoRemove = &path_;
}

DobDocSaveAlsoRemoves::~DobDocSaveAlsoRemoves() { tAlsoRemove = before_; }
