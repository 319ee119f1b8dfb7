/*
 * Finds the user guide relative to the running program, for a --help text, and says whether it is
 * there.
 */
#include "apps/common/usage_guide.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/sys/program_files.h"

std::string UsageGuidePath(std::initializer_list<const char*> folders, const char* name) {
  const std::string found = PlatformFindProgramFile(PlatformProgramFolder(), folders, name);
  // For example, "/opt/q/bin/../gui/g.pdf" becomes "/opt/q/gui/g.pdf".
  return std::filesystem::path(found).lexically_normal().string();
}

std::string UsageUserGuideLine() {
  // The build tree keeps the guide beside the windowed program.
  const std::string path = UsageGuidePath({kInstalledDocFolder, "../gui"}, "Quorvex_User_Guide.pdf");
  struct stat st {};
  // A successful stat means the file is present.
  if (stat(path.c_str(), &st) == 0) return "User guide: " + path + "\n";
  return std::string("User guide: none found; installed, it is in ") + kInstalledDocFolder +
         "/ from the program's folder\n";
}
