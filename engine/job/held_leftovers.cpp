/*
 * Lists this process's job folders below the per-user temporary root, renames each held fragment
 * in them to its kept form, and records a count per folder where any was renamed; the text
 * function turns those records into one message.
 */
#include "engine/job/held_leftovers.h"

#include <dirent.h>
#include <unistd.h>

#include "pdflib/document/held.h"
#include "platform/sys/temp_root.h"

namespace {

// Every entry name of folder, "." and ".." included; empty when the folder cannot be opened.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

}  // namespace

std::vector<SplitJobKeptFragments> SplitJobKeepHeldFragments() {
  std::vector<SplitJobKeptFragments> kept;
  const std::string root = PlatformTempRootPath(PlatformSystemTempFolder(), ::geteuid()) + "/";
  const std::string ours = PlatformJobFolderName(::getpid(), "");
  // Only folders whose names begin with this process's job-folder prefix are visited.
  for (const std::string& name : Names(root)) {
    if (name.compare(0, ours.size(), ours) != 0) continue;
    SplitJobKeptFragments record{root + name + "/", 0};
    for (const std::string& file : Names(record.folder)) {
      if (DobDocHeldIsTempName(file.c_str()) == 0) continue;
      const std::string held = record.folder + file;
      // A fragment counts only when the keep call returns a path other than the held one.
      if (DobDocHeldKeep(held.c_str()) != held) ++record.count;
    }
    if (record.count > 0) kept.push_back(record);
  }
  return kept;
}

std::string SplitJobKeptFragmentsText(const std::vector<SplitJobKeptFragments>& kept) {
  if (kept.empty()) return "";
  std::string text = kTextEndedAtOnceKept;
  for (size_t i = 0; i < kept.size(); ++i) {
    // The first record follows the leading text after a space, later ones after "; ".
    text += (i == 0 ? " " : "; ") + std::to_string(kept[i].count) + " in " + kept[i].folder;
  }
  return text;
}
