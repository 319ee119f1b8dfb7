// The naming rules of fragments: which path a fragment takes when its name is taken, and how
// the finished file takes that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/job/job_kinds.h"
#include "core/types.h"

// Most suffix numbers tried for one fragment before the naming gives up (419).
inline constexpr uint32_t kFragmentMaxSuffix = 100000;

inline constexpr const char* kTextAccessDenied = "Access denied on file";
inline constexpr const char* kTextFileExists = "Tried to create a file that already exists";
inline constexpr const char* kTextWouldReplaceSource =
    "A fragment may not replace the file being split";

struct FragmentTarget {
  int wide;
  NamingType namingType;
  uint32_t number;  // 0: the plain name; n: "_n" inserted before a ".pdf" extension
  int replace;      // 1: the file at path is replaced once the fragment is whole
  int exclusive;    // 1: a name taken before the fragment is whole is refused (419)
  alignas(char16_t) unsigned char base[kFragmentPathBytes];  // the target as built
  alignas(char16_t) unsigned char path[kFragmentPathBytes];  // the target chosen
};

// base and path := path (narrow, or UTF-16 when wide is 1); number, replace and exclusive 0.
ErrorNumber FragmentTargetInit(FragmentTarget* target, const void* path, int wide,
                               NamingType namingType);

// The naming loop from suffix number firstNumber on. A candidate is free when no file (nor a
// symbolic link) has its name and no fragment held in this run has it as its final path. A
// file name longer than the system takes (NAME_MAX bytes) is cut at a character boundary
// before its extension, so that it fits with the extension and the suffix.
// A taken candidate:
//  - NamingAddSuffix (and 0): the next number is tried;
//  - NamingOverwrite (and 3): an existing plain file this process may write, that is neither
//    one of the run's protected files nor one this run wrote or holds, is taken and replaced
//    once the fragment is whole (replace 1); any other taken candidate (held or written in this
//    run, read-only, protected, a folder, a link, a device) is "one that cannot be deleted":
//    NamingOverwrite tries the next number, 3 ends with 403 ("Access denied on file",
//    reported).
// Nothing is created or deleted here. A path the system cannot look at ends with 403; a name
// whose extension and suffix alone are too long with 404; more than kFragmentMaxSuffix numbers
// with 419 (reported).
ErrorNumber FragmentChooseName(FragmentTarget* target, const FragmentRun* run,
                               uint32_t firstNumber);

// A fragment name a caller built, copied with its terminator to nameOut when it fits size bytes
// with room bytes to spare; otherwise "Path of the fragment is too long" is reported with the
// name and 404 returned, nameOut untouched.
ErrorNumber FragmentNameCopy(const std::string& name, size_t room, char* nameOut, int32_t size);

// The suffix text of a number ("_n"), narrow and as UTF-16, for callers that insert it into a
// name of their own (PFInsertBeforeExtension).
void FragmentSuffixText(uint32_t number, char* textOut, int32_t size);
void FragmentSuffixTextWide(uint32_t number, char16_t* textOut, int32_t units);

// Moves the whole file at tempPath (a system path beside the target) to the target's chosen
// path: over the file there when replace is 1, else only when the name is still free. When
// another file took the name meanwhile, the naming loop goes on with the next number and the
// target's path changes (an exclusive target is refused with 419, "Tried to create a file that
// already exists"). The published file is noted in the run as one it wrote. On failure
// (reported) the file stays at tempPath.
ErrorNumber FragmentPublish(FragmentTarget* target, FragmentRun* run,
                            const char* tempSystemPath);
