// The naming loop and the publishing of a whole fragment under its chosen name.
#include "engine/fragment/fragment_naming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"

namespace {

size_t TextBytes(const void* text, int wide) {
  return wide ? (WideLength(static_cast<const char16_t*>(text)) + 1) * sizeof(char16_t)
              : std::strlen(static_cast<const char*>(text)) + 1;
}
void ReportOnPath(ErrorNumber code, const char* text, const void* path, int wide) {
  ReportErrorDetailed(code, nullptr, SRC_LINE_FILE, text, path, nullptr, nullptr, nullptr,
                      nullptr, wide);
}

void ReportSystem(int error, const void* path, int wide) {
  const std::string message = std::generic_category().message(error);
  ReportOnPath(kErrIO, message.c_str(), path, wide);
}

// Longest file name (one path component) the system takes, in bytes.
constexpr size_t kNameMaxBytes = NAME_MAX;
// A name without a ".pdf" extension keeps a last "." part this long when it is cut.
constexpr size_t kKeptExtensionUnits = 16;

size_t SystemBytes(const std::string& text) { return text.size(); }
size_t SystemBytes(const std::u16string& text) { return PlatformUtf16ToUtf8(text).size(); }

// Removes the last character: a whole UTF-8 sequence, or a whole surrogate pair.
void DropLastCharacter(std::string* text) {
  while (!text->empty() && (static_cast<unsigned char>(text->back()) & 0xC0) == 0x80) {
    text->pop_back();
  }
  if (!text->empty()) text->pop_back();
}
void DropLastCharacter(std::u16string* text) {
  if (text->empty()) return;
  const char16_t last = text->back();
  text->pop_back();
  if (last >= 0xDC00 && last <= 0xDFFF && !text->empty() && text->back() >= 0xD800 &&
      text->back() <= 0xDBFF) {
    text->pop_back();
  }
}

template <typename Char>
bool IsPdfExtension(const std::basic_string<Char>& name) {
  if (name.size() < 4) return false;
  const Char* end = name.data() + name.size() - 4;
  return end[0] == '.' && (end[1] | 0x20) == 'p' && (end[2] | 0x20) == 'd' &&
         (end[3] | 0x20) == 'f';
}

// base with the suffix inserted before a ".pdf" extension (at the end when there is none), as
// PFInsertBeforeExtension does; a file name the system would refuse as too long is cut at a
// character boundary before its extension so that it fits with the suffix. False when even
// the extension and the suffix do not fit.
template <typename Char>
bool SuffixedName(const Char* base, const std::string& suffixText,
                  std::basic_string<Char>* out) {
  const std::basic_string<Char> text(base);
  const std::basic_string<Char> separators{Char('/'), Char('\\')};
  const size_t slash = text.find_last_of(separators);
  const size_t start = slash == std::basic_string<Char>::npos ? 0 : slash + 1;
  const std::basic_string<Char> name = text.substr(start);
  const std::basic_string<Char> suffix(suffixText.begin(), suffixText.end());
  std::basic_string<Char> stem = name;
  std::basic_string<Char> tail;
  bool suffixLast = true;
  if (IsPdfExtension(name)) {
    stem = name.substr(0, name.size() - 4);
    tail = name.substr(name.size() - 4);
    suffixLast = false;
  } else if (const size_t dot = name.rfind(Char('.'));
             dot != std::basic_string<Char>::npos && dot > 0 &&
             name.size() - dot <= kKeptExtensionUnits) {
    stem = name.substr(0, dot);
    tail = name.substr(dot);
  }
  if (SystemBytes(stem) + SystemBytes(tail) + suffixText.size() > kNameMaxBytes) {
    while (!stem.empty() &&
           SystemBytes(stem) + SystemBytes(tail) + suffixText.size() > kNameMaxBytes) {
      DropLastCharacter(&stem);
    }
    if (stem.empty()) return false;
  }
  *out = text.substr(0, start) + stem + (suffixLast ? tail + suffix : suffix + tail);
  return true;
}

// target->path := base with the suffix of number, cut to the system's name limit; false when
// it does not fit.
bool MakeCandidate(FragmentTarget* target, uint32_t number) {
  char suffix[16] = {};
  if (number > 0) FragmentSuffixText(number, suffix, sizeof suffix);
  const void* text = nullptr;
  size_t bytes = 0;
  std::u16string wideName;
  std::string narrowName;
  if (target->wide) {
    if (!SuffixedName(reinterpret_cast<const char16_t*>(target->base), suffix, &wideName)) {
      return false;
    }
    text = wideName.c_str();
    bytes = (wideName.size() + 1) * sizeof(char16_t);
  } else {
    if (!SuffixedName(reinterpret_cast<const char*>(target->base), suffix, &narrowName)) {
      return false;
    }
    text = narrowName.c_str();
    bytes = narrowName.size() + 1;
  }
  if (bytes > sizeof target->path) return false;
  std::memcpy(target->path, text, bytes);
  return true;
}

enum class Candidate { kFree, kTaken, kReplaceable, kFailed };

Candidate Examine(const FragmentTarget& target, const FragmentRun* run) {
  const int wide = target.wide;
  const bool held = run != nullptr && run->held != nullptr &&
                    DobDocHeldListFind(run->held, target.path, static_cast<uint32_t>(wide));
  const std::string system = PFSystemPath(target.path, wide);
  struct stat info {};
  if (::lstat(system.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      ReportSystem(errno, target.path, wide);
      return Candidate::kFailed;
    }
    return held ? Candidate::kTaken : Candidate::kFree;
  }
  // Only a plain file is replaced: a folder, a link or a device (a pipe would block the
  // writer) is a name that cannot be deleted. So is a read-only file, the run's own source
  // or control file under any of its names, and a fragment this run wrote or holds.
  if (held || FragmentRunWrote(run, target.path, wide)) return Candidate::kTaken;
  if (!S_ISREG(info.st_mode)) return Candidate::kTaken;
  if (::access(system.c_str(), W_OK) != 0) return Candidate::kTaken;
  if (FragmentRunIsProtected(run, target.path, wide)) return Candidate::kTaken;
  return Candidate::kReplaceable;
}

}  // namespace

ErrorNumber FragmentNameCopy(const std::string& name, size_t room, char* nameOut, int32_t size) {
  if (name.size() + 1 + room > static_cast<size_t>(size)) {
    ReportErrorDetailedAnsi(kErrBadFilename, nullptr, SRC_LINE_FILE,
                            "Path of the fragment is too long", name.c_str(), nullptr, nullptr,
                            nullptr, nullptr);
    return kErrBadFilename;
  }
  std::memcpy(nameOut, name.c_str(), name.size() + 1);
  return 0;
}

void FragmentSuffixText(uint32_t number, char* textOut, int32_t size) {
  if (textOut == nullptr || size <= 0) return;
  std::snprintf(textOut, static_cast<size_t>(size), "_%lu", static_cast<unsigned long>(number));
}

void FragmentSuffixTextWide(uint32_t number, char16_t* textOut, int32_t units) {
  if (textOut == nullptr || units <= 0) return;
  char narrow[16];
  FragmentSuffixText(number, narrow, sizeof narrow);
  int32_t i = 0;
  for (; i + 1 < units && narrow[i] != 0; ++i) textOut[i] = static_cast<char16_t>(narrow[i]);
  textOut[i] = 0;
}

ErrorNumber FragmentTargetInit(FragmentTarget* target, const void* path, int wide,
                               NamingType namingType) {
  if (target == nullptr || path == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  target->wide = wide ? 1 : 0;
  target->namingType = namingType;
  target->number = 0;
  target->replace = 0;
  target->exclusive = 0;
  const size_t bytes = TextBytes(path, target->wide);
  if (bytes > sizeof target->base) {
    ReportOnPath(kErrBadFilename, "Path of the fragment is too long", path, target->wide);
    return kErrBadFilename;
  }
  std::memcpy(target->base, path, bytes);
  std::memcpy(target->path, path, bytes);
  return 0;
}

ErrorNumber FragmentChooseName(FragmentTarget* target, const FragmentRun* run,
                               uint32_t firstNumber) {
  if (target == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // 0 is read as "add a suffix", 3 as "overwrite" that ends where a file cannot be replaced.
  const bool overwrite = target->namingType == 2 || target->namingType == 3;
  const bool strict = target->namingType == 3;
  for (uint32_t number = firstNumber; number <= kFragmentMaxSuffix; ++number) {
    if (!MakeCandidate(target, number)) {
      ReportOnPath(kErrBadFilename, "Path of the fragment is too long", target->base,
                   target->wide);
      return kErrBadFilename;
    }
    const Candidate candidate = Examine(*target, run);
    if (candidate == Candidate::kFailed) return kErrIO;
    if (candidate == Candidate::kFree || (overwrite && candidate == Candidate::kReplaceable)) {
      target->number = number;
      target->replace = candidate == Candidate::kReplaceable ? 1 : 0;
      return 0;
    }
    if (overwrite && strict) {
      ReportOnPath(kErrIO, kTextAccessDenied, target->path, target->wide);
      return kErrIO;
    }
  }
  ReportOnPath(kErrFileExists, kTextFileExists, target->base, target->wide);
  return kErrFileExists;
}

ErrorNumber FragmentPublish(FragmentTarget* target, FragmentRun* run,
                            const char* tempSystemPath) {
  if (target == nullptr || tempSystemPath == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  for (;;) {
    const std::string final = PFSystemPath(target->path, target->wide);
    int error = 0;
    if (target->replace) {
      // The file may have changed since the name was chosen; the source is never replaced.
      if (FragmentRunIsProtected(run, target->path, target->wide)) {
        ReportOnPath(kErrAccessDenied, kTextWouldReplaceSource, target->path, target->wide);
        return kErrAccessDenied;
      }
      if (::rename(tempSystemPath, final.c_str()) != 0) error = errno;
    } else {
      error = PFRenameNoReplace(tempSystemPath, final);
    }
    if (error == 0) {
      FragmentRunNoteWritten(run, target->path, target->wide);
      return 0;
    }
    if (error != EEXIST || target->replace) {
      ReportSystem(error, target->path, target->wide);
      return kErrIO;
    }
    if (target->exclusive) {
      ReportOnPath(kErrFileExists, kTextFileExists, target->path, target->wide);
      return kErrFileExists;
    }
    // Another file took the name while the fragment was written: the naming goes on.
    if (ErrorNumber err = FragmentChooseName(target, run, target->number + 1)) return err;
  }
}
