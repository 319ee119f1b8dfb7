// Where a program's --help says the user guides are: found as Help finds them, relative to the
// running program.
#pragma once

#include <initializer_list>
#include <string>

// The path, in normal form, of the guide named name in the first of folders (absolute, or
// relative to the running program's folder) that holds it; the first folder's path when none.
std::string UsageGuidePath(std::initializer_list<const char*> folders, const char* name);

// The user guide's line of a --help text: "User guide: PATH\n" with the guide of an installed
// tree, else of the build tree (beside the windowed program), or, when neither is there, where
// an installed program keeps it.
std::string UsageUserGuideLine();
