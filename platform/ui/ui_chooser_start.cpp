/*
 * Chooses the folder a file or folder chooser opens at and keeps the last folder chosen in one
 * string guarded by a lock. Every path is first turned to forward slashes with trailing slashes
 * dropped. UIChooserStartFolder tries the field itself, then the field's folder, the remembered
 * folder and the home folder, in that order, and takes the first that exists as a directory; if
 * none does it falls back to "/". UIChooserRemember stores the folder that later calls use, and
 * UIChooserForget clears it.
 */
#include "platform/ui/ui_chooser_start.h"

#include <filesystem>
#include <mutex>

#include "platform/sys/user_dirs.h"

namespace {

namespace fs = std::filesystem;

std::mutex gLock;
std::string gLastChosen;

std::string Slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The text before the last separator ("/" for a path directly under the root); empty when
// there is none.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folder as an absolute path when it exists, else empty.
std::string ExistingFolder(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  // A missing path, a file, or an error while checking all give empty, so the caller moves on to
  // the next candidate.
  if (!fs::is_directory(folder, error)) return {};
  const fs::path absolute = fs::absolute(folder, error);
  if (error) return {};
  // lexically_normal drops "." and ".." parts without touching the disk, and the result is slashed
  // again.
  return Slashed(absolute.lexically_normal().string());
}

}  // namespace

std::string UIChooserStartFolder(const std::string& fieldPath) {
  const std::string field = Slashed(fieldPath);
  if (std::string found = ExistingFolder(field); !found.empty()) return found;
  // A field "/home/x/notes.txt" is not a directory, so this second try gives "/home/x" when that
  // folder exists.
  if (std::string found = ExistingFolder(FolderPart(field)); !found.empty()) return found;
  std::string last;
  {
    std::lock_guard<std::mutex> lock(gLock);
    last = gLastChosen;
  }
  if (std::string found = ExistingFolder(last); !found.empty()) return found;
  if (std::string found = ExistingFolder(PlatformHomeFolder()); !found.empty()) return found;
  return "/";
}

void UIChooserRemember(const std::string& path, bool isFolder) {
  const std::string clean = Slashed(path);
  std::string folder = isFolder ? clean : FolderPart(clean);
  // A file path with no separator has no folder, and the folder remembered before is kept.
  if (folder.empty()) return;
  std::lock_guard<std::mutex> lock(gLock);
  gLastChosen = std::move(folder);
}

void UIChooserForget() {
  std::lock_guard<std::mutex> lock(gLock);
  gLastChosen.clear();
}
