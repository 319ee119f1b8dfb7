// Path and message texts as the system and the reports need them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdflib/file/pf_internal.h"
#include "platform/text/utf8.h"

namespace {

// strerror_r comes in two forms (XSI returns int, GNU returns the text); both are handled.
[[maybe_unused]] const char* MessageOf(int result, const char* buffer) {
  return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* MessageOf(const char* result, const char*) { return result; }

}  // namespace

std::string PFPathText(const void* path, int wide) {
  if (path == nullptr) return {};
  if (wide) return PlatformUtf16ToUtf8(static_cast<const char16_t*>(path));
  return static_cast<const char*>(path);
}

std::string PFSystemPath(const void* path, int wide) {
  std::string text = PFPathText(path, wide);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

int PFRenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a link is made only where no name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string PFSystemMessage(int error, size_t maxChars) {
  char buffer[1024];
  buffer[0] = '\0';
  const char* message = MessageOf(strerror_r(error, buffer, sizeof buffer), buffer);
  std::string text;
  if (message != nullptr && message[0] != '\0') {
    text = message;
  } else {
    char fallback[48];
    std::snprintf(fallback, sizeof fallback, "Unknown error %d", error);
    text = fallback;
  }
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}
