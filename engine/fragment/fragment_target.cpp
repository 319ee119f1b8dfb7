// Target paths of fragments and the confinement of names from documents and watched folders.
#include "engine/fragment/fragment_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_confine.h"
#include "platform/text/utf8.h"

namespace {

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

std::string Narrow(const void* text, int wide) {
  if (!wide) return static_cast<const char*>(text);
  const auto* units = static_cast<const char16_t*>(text);
  size_t length = 0;
  while (units[length] != 0) ++length;
  return PlatformUtf16ToUtf8(std::u16string_view(units, length));
}

std::string SystemForm(std::string text) {
  for (char& ch : text) {
    if (ch == '\\') ch = '/';
  }
  return text;
}

void ReportPath(ErrorNumber code, const char* text, const std::string& path) {
  ReportErrorDetailedAnsi(code, nullptr, SRC_LINE_FILE, text, path.c_str(), nullptr, nullptr,
                          nullptr, nullptr);
}

// A folder of the output that the system would not make: named, with the system's reason.
ErrorNumber ReportFolderNotMade(const char* text, const std::string& folder, int error) {
  const std::string reason = PFSystemMessage(error, 200);
  ReportFileError(kErrDirNotCreated, SRC_LINE_FILE, kTextOutputLabel, folder.c_str(),
                  (std::string(text) + " " + reason).c_str(), reason.c_str());
  return kErrDirNotCreated;
}

// Writes text (UTF-8) into out in the caller's width; false when it does not fit.
bool Store(const std::string& text, int wide, void* out, int32_t bytes) {
  if (out == nullptr || bytes <= 0) return false;
  if (wide) {
    const std::u16string units = PlatformUtf8ToUtf16(text);
    if ((units.size() + 1) * sizeof(char16_t) > static_cast<size_t>(bytes)) return false;
    std::memcpy(out, units.c_str(), (units.size() + 1) * sizeof(char16_t));
    return true;
  }
  if (text.size() + 1 > static_cast<size_t>(bytes)) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// The folder as written, with its separator; empty for the current folder.
std::string FolderPrefix(const char* folder) {
  std::string prefix = folder != nullptr ? folder : "";
  if (!prefix.empty() && !IsSeparator(prefix.back())) prefix.push_back('/');
  return prefix;
}

// The folder with symbolic links resolved; empty when it does not exist.
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

bool LiesInside(const std::string& resolved, const std::string& root) {
  if (resolved == root) return true;
  if (root == "/") return !resolved.empty() && resolved[0] == '/';
  return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
         resolved[root.size()] == '/';
}

// Makes (when asked) and checks each folder that name's components name below prefix; a folder
// that leads outside is reported.
ErrorNumber CheckFolders(const std::string& prefix, const std::string& name,
                         const std::string& root, int makeFolders) {
  std::string walked = prefix;
  size_t start = 0;
  for (size_t at = 0; at < name.size(); ++at) {
    if (!IsSeparator(name[at])) continue;
    walked += name.substr(start, at - start);
    start = at + 1;
    const std::string system = SystemForm(walked);
    struct stat info {};
    if (::lstat(system.c_str(), &info) != 0) {
      // A folder that is missing holds nothing yet: without making it the file cannot be made
      // either, and that creation reports the failure.
      if (errno != ENOENT || !makeFolders) return 0;
      if (::mkdir(system.c_str(), 0777) != 0 && errno != EEXIST) {
        return ReportFolderNotMade(kTextFolderNotCreated, walked, errno);
      }
    }
    // A folder that is a symbolic link (made by anyone) must still lead inside.
    if (!LiesInside(Resolved(system), root)) {
      ReportPath(kErrBadFilename, kTextNameLeavesFolder, walked);
      return kErrBadFilename;
    }
    walked.push_back('/');
  }
  return 0;
}

}  // namespace

ErrorNumber FragmentJoinPath(const char* folder, const void* name, int wide, void* pathOut,
                             int32_t pathBytes) {
  if (name == nullptr || pathOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string path = FolderPrefix(folder) + Narrow(name, wide);
  if (!Store(path, wide, pathOut, pathBytes)) {
    ReportPath(kErrBadFilename, "Path of the fragment is too long", path);
    return kErrBadFilename;
  }
  return 0;
}

ErrorNumber FragmentConfineTarget(const char* folder, const void* name, int wide,
                                  int makeFolders, void* pathOut, int32_t pathBytes) {
  if (name == nullptr || pathOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string text = Narrow(name, wide);
  if (PFConfineName(name, wide) != 1) {
    ReportPath(kErrBadFilename, kTextNameLeavesFolder, text);
    return kErrBadFilename;
  }
  const std::string prefix = FolderPrefix(folder);
  const std::string root = Resolved(prefix.empty() ? "." : SystemForm(prefix));
  if (root.empty()) {
    ReportPath(kErrDirNotFound, "Output folder not found", prefix);
    return kErrDirNotFound;
  }
  if (ErrorNumber err = FragmentJoinPath(folder, name, wide, pathOut, pathBytes)) return err;
  return CheckFolders(prefix, text, root, makeFolders);
}

ErrorNumber FragmentPlaceDocumentName(const char* folder, void* name, int wide, void* pathOut,
                                      int32_t pathBytes) {
  if (name == nullptr || pathOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string given = Narrow(name, wide);
  const bool climbs = PFNameClimbsOut(name, wide) != 0;
  PFFlattenName(name, wide);
  // A name that had to be made one file name is not the name as written, whoever wrote it:
  // it never starts with a dot either. One that was already one file name keeps its own
  // first character, since a coordinate file's own parameters are taken as typed.
  if (Narrow(name, wide) != given) PFUnhideName(name, wide);
  if (climbs) {
    // Flattened, it stays in the folder all the same; what it tried is worth a word.
    const std::string warning =
        std::string(kTextNameLeavesFolder) + ": " + given + ", written as " + Narrow(name, wide);
    ShowWarningNoOwner(warning.c_str());
  }
  return FragmentConfineTarget(folder, name, wide, 1, pathOut, pathBytes);
}

ErrorNumber FragmentMakeOutputFolder(const char* folder) {
  return FragmentMakeFolders(folder, kTextFolderNotCreated);
}

int FragmentMakeFoldersQuietly(const std::string& folder, std::string* failedOut) {
  for (size_t at = 0; at <= folder.size(); ++at) {
    if (at < folder.size() && !IsSeparator(folder[at])) continue;
    const std::string walked = folder.substr(0, at);
    // The root, and the empty text between two separators, are there already.
    if (walked.empty() || IsSeparator(walked.back())) continue;
    const std::string system = SystemForm(walked);
    struct stat info {};
    int error = 0;
    if (::stat(system.c_str(), &info) != 0) {
      error = errno;
      if (error == ENOENT) error = ::mkdir(system.c_str(), 0777) != 0 ? errno : 0;
      // A dangling link, or a name made meanwhile: what stands there now decides.
      if (error == EEXIST) error = ::stat(system.c_str(), &info) != 0 ? errno : 0;
    }
    // The folder itself must be one (a file there holds no fragments); a file above it makes
    // the next component's mkdir fail with the system's own reason.
    const bool isLast = folder.find_first_not_of("/\\", at) == std::string::npos;
    if (error == 0 && isLast && ::stat(system.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      error = ENOTDIR;
    }
    if (error != 0) {
      if (failedOut != nullptr) *failedOut = walked;
      return error;
    }
  }
  return 0;
}

ErrorNumber FragmentMakeFolders(const char* folder, const char* failureText) {
  std::string failed;
  const int error = FragmentMakeFoldersQuietly(folder != nullptr ? folder : "", &failed);
  if (error == 0) return 0;
  return ReportFolderNotMade(failureText, failed, error);
}

ErrorNumber FragmentMakeFolderOf(const char* path) {
  const std::string text = path != nullptr ? path : "";
  const size_t cut = text.find_last_of("/\\");
  if (cut == std::string::npos) return 0;
  return FragmentMakeOutputFolder(text.substr(0, cut + 1).c_str());
}

ErrorNumber SplitByCoordinateFileMakeFolders(void* path, const void* name, int wide,
                                             int32_t pathBytes) {
  if (path == nullptr || name == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string folder = Narrow(path, wide);
  return FragmentConfineTarget(folder.c_str(), name, wide, 1, path, pathBytes);
}
