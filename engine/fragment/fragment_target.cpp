// Target paths of fragments and the confinement of names from documents and watched folders.
#include "engine/fragment/fragment_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "pdflib/errors/report.h"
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
        ReportPath(kErrDirNotCreated, kTextFolderNotCreated, walked);
        return kErrDirNotCreated;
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

namespace {

template <typename Char>
bool IsLetter(Char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Control characters (TAB, CR, LF, NUL, DEL and the rest below the blank); bytes of UTF-8
// sequences are none.
template <typename Char>
bool IsControl(Char ch) {
  const auto code = static_cast<std::make_unsigned_t<Char>>(ch);
  return code < 32 || code == 127;
}

// True when the name, read as a path, would climb out of the folder it is put into: a ".."
// component, a leading separator (a path from the root) or a drive prefix.
template <typename Char>
bool Climbs(const Char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  if (IsLetter(name[0]) && name[1] == ':') return true;
  const Char* component = name;
  for (const Char* p = name;; ++p) {
    const bool end = *p == 0 || *p == '/' || *p == '\\';
    if (!end) continue;
    if (p - component == 2 && component[0] == '.' && component[1] == '.') return true;
    if (*p == 0) return false;
    component = p + 1;
  }
}

// name as one file name: separators, the colon of a drive prefix and control characters
// become '_'; a name that is empty or only dots before its ".pdf" extension (any case) is
// "untitled" with that extension. name has room for the longer result (13 characters).
template <typename Char>
void Flatten(Char* name) {
  for (Char* p = name; *p != 0; ++p) {
    if (*p == '/' || *p == '\\' || IsControl(*p)) *p = '_';
  }
  if (IsLetter(name[0]) && name[1] == ':') name[1] = '_';
  size_t stem = std::char_traits<Char>::length(name);
  if (stem >= 4 && name[stem - 4] == '.' && (name[stem - 3] | 0x20) == 'p' &&
      (name[stem - 2] | 0x20) == 'd' && (name[stem - 1] | 0x20) == 'f') {
    stem -= 4;
  }
  for (size_t i = 0; i < stem; ++i) {
    if (name[i] != '.') return;
  }
  Char extension[5] = {};
  std::copy(name + stem, name + std::char_traits<Char>::length(name) + 1, extension);
  const char* untitled = "untitled";
  size_t at = 0;
  for (; untitled[at] != 0; ++at) name[at] = static_cast<Char>(untitled[at]);
  std::copy(extension, extension + std::char_traits<Char>::length(extension) + 1, name + at);
}

}  // namespace

ErrorNumber FragmentPlaceDocumentName(const char* folder, void* name, int wide, void* pathOut,
                                      int32_t pathBytes) {
  if (name == nullptr || pathOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string given = Narrow(name, wide);
  bool climbs = false;
  if (wide) {
    climbs = Climbs(static_cast<const char16_t*>(name));
    Flatten(static_cast<char16_t*>(name));
  } else {
    climbs = Climbs(static_cast<const char*>(name));
    Flatten(static_cast<char*>(name));
  }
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

ErrorNumber FragmentMakeFolders(const char* folder, const char* failureText) {
  const std::string text = folder != nullptr ? folder : "";
  std::string walked;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && !IsSeparator(text[at])) continue;
    walked = text.substr(0, at);
    // The root, and the empty text between two separators, are there already.
    if (walked.empty() || IsSeparator(walked.back())) continue;
    const std::string system = SystemForm(walked);
    struct stat info {};
    if (::stat(system.c_str(), &info) == 0) continue;
    if (errno != ENOENT || (::mkdir(system.c_str(), 0777) != 0 && errno != EEXIST)) {
      ReportPath(kErrDirNotCreated, failureText, walked);
      return kErrDirNotCreated;
    }
  }
  return 0;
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
