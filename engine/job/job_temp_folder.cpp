#include "engine/job/job_temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "pdflib/document/held.h"
#include "pdflib/errors/report.h"
#include "platform/sys/temp_root.h"

JobFolderNames::JobFolderNames(time_t seconds)
    : generator_(static_cast<std::minstd_rand::result_type>(seconds)) {}

std::string JobFolderNames::Next() {
  unsigned draws[4];
  for (unsigned& draw : draws) draw = static_cast<unsigned>(generator_() & 0xFFu);
  char name[9];
  std::snprintf(name, sizeof name, "%02x%02x%02x%02x", draws[3], draws[2], draws[1], draws[0]);
  return name;
}

namespace {

// The first job of a run below a root clears the folders that runs which have ended left there
// (a program killed while its jobs ran never removed them); later jobs do not look again.
void RemoveEndedJobFoldersOnce(const std::string& root) {
  static std::mutex lock;
  static std::set<std::string> cleared;
  std::lock_guard<std::mutex> guard(lock);
  // The held fragments of an update-mode run go with its folder; a fragment kept because it
  // could not be published (a report named it) has another form of name, and keeps its folder.
  if (cleared.insert(root).second) {
    PlatformRemoveEndedJobFolders(root, [](const char* name) {
      return DobDocHeldIsTempName(name) != 0;
    });
  }
}

}  // namespace

ErrorNumber SplitJobMakeTempFolder(time_t seconds, int32_t maxTries, char* folderOut,
                                   size_t size) {
  if (folderOut == nullptr || size == 0) return kErrNullParameter;
  folderOut[0] = '\0';
  std::string root;
  std::string why;
  ErrorNumber result = PlatformTempRoot(&root, &why);
  const size_t nameAndSeparator = PlatformJobFolderName(getpid(), "00000000").size() + 1;
  if (result == kErrNone && root.size() + nameAndSeparator >= size) {
    why = "The temporary folder path is too long for a job folder.";
    result = kErrBadFilename;
  }
  std::string folder;
  if (result == kErrNone) {
    RemoveEndedJobFoldersOnce(root);
    JobFolderNames names(seconds);
    result = PlatformCreateJobFolder(root, [&names] { return names.Next(); }, maxTries, &folder,
                                     &why);
  }
  if (result != kErrNone) {
    // Named as the file that failed, so that the last line never blames the input.
    const std::string where = root.empty() ? PlatformSystemTempFolder() : root;
    std::string reason = why;
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    ReportFileError(result, SRC_LINE_FILE, kTextTempFolderLabel, where.c_str(), why.c_str(),
                    reason.c_str());
    return result;
  }
  std::memcpy(folderOut, folder.c_str(), folder.size() + 1);
  return kErrNone;
}
