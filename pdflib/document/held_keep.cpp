// Keeping a held fragment's temporary file when it cannot be published.
#include <cerrno>
#include <string>

#include "pdflib/document/held.h"
#include "pdflib/document/held_internal.h"
#include "pdflib/file/pf.h"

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
    const int error = PFRenameNoReplace(held, kept);
    if (error == 0) return kept;
    if (error != EEXIST) break;
  }
  return held;
}

std::string DobDocHeldKeep(const char* tempPath) { return HeldKeepTemp(tempPath, 0); }
