// Copying start arguments into a job.
#include "engine/split/split_text.h"

#include <unistd.h>

#include <cstring>

#include "engine/watch/watched_folder.h"
#include "pdflib/errors/report.h"
#include "platform/ui/ui.h"

int SplitTextFitsJob(const char* text) {
  if (text == nullptr || std::strlen(text) < kSplitJobTextSize) return 1;
  ReportErrorDetailedAnsi(kErrBadFilename, nullptr, SRC_LINE_FILE, "Path is too long", text,
                          nullptr, nullptr, nullptr, nullptr);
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
  char folder[kWatchedFolderTextSize] = {};
  if (getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
  if (!WatchedFolderBrowse(nullptr, folder)) return 0;
  *folderOut = folder;
  return 1;
}
