// Path and folder functions; '\' and '/' are both separators.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pdflib/file/pf.h"
#include "pdflib/util/util.h"

namespace {
bool IsSeparator(char16_t ch) { return ch == '\\' || ch == '/'; }

template <typename Char>
int ParentFolder(const Char* path, Char* folderOut) {
  size_t length = TextLength(path);
  if (length == 0) return 0;
  // The last character does not count, so that a trailing separator is skipped.
  size_t end = length - 1;
  size_t found = end;
  for (size_t i = end; i-- > 0;) {
    if (IsSeparator(path[i])) {
      found = i;
      break;
    }
  }
  if (found == end) return 0;
  for (size_t i = 0; i <= found; ++i) folderOut[i] = path[i];
  folderOut[found + 1] = 0;
  return 1;
}
}  // namespace

// Returns a pointer into path just after the last separator. A path ending in a separator yields
// an empty name.
const char* GetBaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return base;
}

const char16_t* GetBaseNameWide(const char16_t* path) {
  const char16_t* base = path;
  for (const char16_t* p = path; *p != 0; ++p) {
    if (IsSeparator(*p)) base = p + 1;
  }
  return base;
}

// Both widths append '\'. The buffer needs room for two more units, and an empty path gets a
// separator.
void AppendPathSeparator(void* path, int wide) {
  if (wide) {
    auto* text = static_cast<char16_t*>(path);
    size_t n = TextLength(text);
    if (n > 0 && IsSeparator(text[n - 1])) return;
    text[n] = u'\\';
    text[n + 1] = 0;
  } else {
    auto* text = static_cast<char*>(path);
    size_t n = std::strlen(text);
    if (n > 0 && IsSeparator(static_cast<unsigned char>(text[n - 1]))) return;
    text[n] = '\\';
    text[n + 1] = '\0';
  }
}

// wide chooses char16_t or char, and folderOut must be of the same width.
int GetParentFolder(const void* path, void* folderOut, int wide) {
  if (wide) return ParentFolder(static_cast<const char16_t*>(path), static_cast<char16_t*>(folderOut));
  return ParentFolder(static_cast<const char*>(path), static_cast<char*>(folderOut));
}

// Creates the parent folder of path, so a path ending in a separator creates the folder it names.
// If mkdir fails other than for an existing folder, the parent's parent is created recursively and
// mkdir is tried once more. Success and an existing folder both return 1. The units+2 char16_t
// buffer holds at least 2·(units+2) bytes, enough for either width.
int CreateFolderPath(const void* path, int wide) {
  size_t units = wide ? TextLength(static_cast<const char16_t*>(path)) : std::strlen(static_cast<const char*>(path));
  // Room for the parent folder in either width.
  std::u16string buffer(units + 2, u'\0');
  void* folder = buffer.data();
  if (!GetParentFolder(path, folder, wide)) return 0;
  std::string target = PFSystemPath(folder, wide);
  if (::mkdir(target.c_str(), 0777) == 0 || errno == EEXIST) return 1;
  if (!CreateFolderPath(folder, wide)) return 0;
  return (::mkdir(target.c_str(), 0777) == 0 || errno == EEXIST) ? 1 : 0;
}

void StripTrailingSeparator(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\')) path[n - 1] = '\0';
}

// For example, "a/b/c/" becomes "a/b/". A path with no separator is left as it is, minus any
// trailing separator.
void CutToParentFolder(char* path) {
  StripTrailingSeparator(path);
  char* last = nullptr;
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') last = p;
  }
  if (last != nullptr) last[1] = '\0';
}

size_t WideLength(const char16_t* text) { return TextLength(text); }

// Counts bytes, not counting the terminator.
size_t WideByteLength(const char16_t* text) { return 2 * TextLength(text); }

// Returns destination, not its end, unlike CopyString.
char16_t* WideCopy(char16_t* destination, const char16_t* source) {
  size_t n = TextLength(source);
  std::memmove(destination, source, (n + 1) * sizeof(char16_t));
  return destination;
}

char16_t* WideAppend(char16_t* destination, const char16_t* source) {
  WideCopy(destination + TextLength(destination), source);
  return destination;
}

// Units compare as unsigned 16-bit values. A string that is a prefix of the other sorts first,
// because its zero is smaller.
int WideCompare(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// An empty pattern matches at the start of text. The match test runs before the end test, so a
// match right at the end is still found. Returns null when the pattern is absent.
const char16_t* WideFindString(const char16_t* text, const char16_t* pattern) {
  size_t n = TextLength(pattern);
  for (const char16_t* p = text;; ++p) {
    size_t i = 0;
    while (i < n && p[i] == pattern[i]) ++i;
    if (i == n) return p;
    if (*p == 0) return nullptr;
  }
}

// A leading '-' gets "./" so a shell does not read the word as an option. Words made only of the
// listed characters pass as they are; any other word is wrapped in single quotes, with each inner
// quote written as '\''. For example, it's becomes 'it'\''s', and an empty path becomes ''.
std::string ShellWord(const std::string& path) {
  std::string word = !path.empty() && path[0] == '-' ? "./" + path : path;
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./+,:@%=-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}
