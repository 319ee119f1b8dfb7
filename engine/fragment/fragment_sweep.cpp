// Sweeping a fragment folder of what killed runs left there, once per folder and process.
#include "engine/fragment/fragment_sweep.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "pdflib/document/save_target.h"
#include "pdflib/file/pf.h"
#include "platform/sys/temp_root.h"

namespace {

std::mutex gSweptLock;
// The folders swept, with their links resolved: every split of the process (or of the loaded
// library) shares them.
std::set<std::string> gSwept;

// The folder part of a system path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// True the first time the folder is met. Without memory to note it the folder is not swept: a
// sweep is a tidying, never needed for a fragment to be written.
bool FirstVisit(const std::string& resolved) {
  const std::lock_guard<std::mutex> lock(gSweptLock);
  try {
    return gSwept.insert(resolved).second;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void FragmentSweepFolderOnce(const void* targetPath, int wide) {
  if (targetPath == nullptr) return;
  const std::string folder = FolderOf(PFSystemPath(targetPath, wide));
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return;
  if (!FirstVisit(resolved)) return;
  PlatformRemoveEndedProcessFiles(resolved, SaveTargetTempOwner);
}
