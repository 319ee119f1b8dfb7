// Keeping a held fragment's temporary file when it cannot be published.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pdflib/document/held_internal.h"
#include "pdflib/file/pf.h"

namespace {

// 0, or the errno of the failure (EEXIST: the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a link is made only where no name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

std::string HeldKeepTemp(const void* tempPath, uint32_t wide) {
  const std::string held = PFSystemPath(tempPath, static_cast<int>(wide));
  const size_t slash = held.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : held.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? held : held.substr(slash + 1);
  // A watched folder holds the fragments of many runs in one job folder: a kept name may be
  // taken already.
  for (int n = 0; n < 100; ++n) {
    const std::string kept =
        folder + kHeldKeptPrefix + (n == 0 ? "" : std::to_string(n) + "-") + name;
    const int error = RenameNoReplace(held, kept);
    if (error == 0) return kept;
    if (error != EEXIST) break;
  }
  return held;
}
