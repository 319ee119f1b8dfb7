/*
 * Finds files shipped beside the running program. The program folder comes from the /proc/self/exe
 * link, and each candidate folder, absolute or relative to it, is tried in order with stat. The
 * install-layout folders are macros that the build may set, with relative defaults otherwise.
 */
#include "platform/sys/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#ifndef QUORVEX_INSTALLED_DOC_FOLDER
#define QUORVEX_INSTALLED_DOC_FOLDER "../share/doc/quorvex"
#endif
#ifndef QUORVEX_INSTALLED_PLUGIN_FOLDER
#define QUORVEX_INSTALLED_PLUGIN_FOLDER "../lib/quorvex/plug_ins"
#endif
#ifndef QUORVEX_INSTALLED_MODULE_FOLDER
#define QUORVEX_INSTALLED_MODULE_FOLDER "../lib/quorvex"
#endif

const char* const kInstalledDocFolder = QUORVEX_INSTALLED_DOC_FOLDER;
const char* const kInstalledPlugInFolder = QUORVEX_INSTALLED_PLUGIN_FOLDER;
const char* const kInstalledModuleFolder = QUORVEX_INSTALLED_MODULE_FOLDER;

std::string PlatformProgramFolder() {
  char buffer[4096];
  // readlink adds no terminator and cuts long targets short; n counts the bytes it stored.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  const std::string exe(buffer, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program in the file system root gives "/" rather than an empty string.
  return slash == 0 ? "/" : exe.substr(0, slash);
}

namespace {
std::string InFolder(const std::string& programFolder, const char* folder, const std::string& name) {
  // With "/opt/q/bin" and "../lib/quorvex", the path is "/opt/q/bin/../lib/quorvex/" plus name.
  std::string path = folder[0] == '/'                  ? std::string(folder)
                     : std::string(folder) == "."      ? programFolder
                                                       : programFolder + "/" + folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}
}  // namespace

std::string PlatformFindProgramFile(const std::string& programFolder,
                                    std::initializer_list<const char*> folders,
                                    const std::string& name) {
  for (const char* folder : folders) {
    const std::string path = InFolder(programFolder, folder, name);
    struct stat st {};
    // Any existing entry counts, whether file or folder.
    if (stat(path.c_str(), &st) == 0) return path;
  }
  // With no folders given, the bare name comes back.
  return folders.size() == 0 ? name : InFolder(programFolder, *folders.begin(), name);
}
