// Copying start arguments into a job.
#include "engine/split/split_text.h"

#include <cstring>

#include "engine/watch/watched_folder.h"
#include "pdflib/errors/report.h"
#include "platform/ui/ui.h"

int SplitTextFitsJob(const char* text, const char* role) {
  if (text == nullptr || std::strlen(text) < kSplitJobTextSize) return 1;
  ReportFileError(kErrBadFilename, SRC_LINE_FILE, role, text, "Path is too long",
                  "Path is too long");
  return 0;
}

void SplitCopyJobText(char (&field)[kSplitJobTextSize], const char* text) {
  field[0] = '\0';
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  if (length >= kSplitJobTextSize) return;
  std::memcpy(field, text, length + 1);
}

int SplitChooseOutputFolder(std::string* folderOut) {
  // No field of its own: the browser opens where the person last chose a file or folder (the
  // files just chosen for this split), not in the process's current folder.
  char folder[kWatchedFolderTextSize] = {};
  if (!WatchedFolderBrowse(nullptr, folder)) return 0;
  *folderOut = folder;
  return 1;
}
