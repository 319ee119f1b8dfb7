// Files a program ships beside itself: found relative to the running program, never under a
// prefix fixed at build time, so that the build tree, ~/.local and /usr all work.
#pragma once

#include <initializer_list>
#include <string>

// Where an installed tree keeps the user guides, the viewer's plug-ins and the programs' modules
// (the graphical back end), relative to the folder of the installed programs (set by the build
// from its install layout).
extern const char* const kInstalledDocFolder;
extern const char* const kInstalledPlugInFolder;
extern const char* const kInstalledModuleFolder;

// The folder of the running program (no trailing '/'); "." when it cannot be read.
std::string PlatformProgramFolder();

// The path of name in the first of folders that holds it; each folder is absolute or relative
// to programFolder ("." is programFolder itself). When none holds it, the first folder's path.
std::string PlatformFindProgramFile(const std::string& programFolder,
                                    std::initializer_list<const char*> folders,
                                    const std::string& name);
