// Confinement check of names from untrusted text.
#include "pdflib/file/pf_confine.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "pdflib/file/pf.h"

namespace {

template <typename Char>
bool IsSeparator(Char c) {
  return c == '\\' || c == '/';
}

template <typename Char>
bool IsAsciiLetter(Char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <typename Char>
int Confine(const Char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  // "C:" or "C:name" would name another drive's folder.
  if (IsAsciiLetter(name[0]) && name[1] == ':') return 0;
  const Char* component = name;
  // Walks to each separator or terminator; component marks where the current part began, so p -
  // component is that part's length.
  for (const Char* p = name;; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    const auto length = p - component;
    // An empty part means a leading, trailing or doubled separator: "a//b" stops here at the
    // second slash.
    if (length == 0) return 0;
    // Only exactly "." or ".." is refused; "..." and ".x" pass.
    if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.'))) return 0;
    if (*p == 0) return 1;
    component = p + 1;
  }
}

// Control characters (TAB, CR, LF, NUL, DEL and the rest below the blank); bytes of UTF-8
// sequences are none.
template <typename Char>
bool IsControl(Char ch) {
  // Widening through the unsigned type keeps bytes of 128 and above from reading as negative, so
  // they never count as control.
  const auto code = static_cast<std::make_unsigned_t<Char>>(ch);
  return code < 32 || code == 127;
}

template <typename Char>
int ClimbsOut(const Char* name) {
  if (IsSeparator(name[0])) return 1;
  if (IsAsciiLetter(name[0]) && name[1] == ':') return 1;
  const Char* component = name;
  for (const Char* p = name;; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    // Only a part of exactly two dots climbs: "a/../b" gives 1, "a/.../b" gives 0.
    if (p - component == 2 && component[0] == '.' && component[1] == '.') return 1;
    if (*p == 0) return 0;
    component = p + 1;
  }
}

template <typename Char>
void Flatten(Char* name) {
  for (Char* p = name; *p != 0; ++p) {
    if (IsSeparator(*p) || IsControl(*p)) *p = '_';
  }
  if (IsAsciiLetter(name[0]) && name[1] == ':') name[1] = '_';
  // Zeroed so it reads as an empty extension when the strip call leaves it untouched.
  Char extension[5] = {};
  PFStripPdfExtension(name, extension, sizeof(Char) == 2 ? 1 : 0);
  size_t stem = std::char_traits<Char>::length(name);
  // all_of is true on an empty range, so an empty stem becomes "untitled" as well as one such as
  // "..".
  if (std::all_of(name, name + stem, [](Char ch) { return ch == '.'; })) {
    static constexpr char kUntitled[] = "untitled";
    stem = static_cast<size_t>(std::copy(kUntitled, kUntitled + sizeof kUntitled - 1, name) - name);
  }
  // Copies the extension with its terminator after the stem: "untitled" plus ".pdf" needs 13
  // characters.
  std::copy(extension, extension + std::char_traits<Char>::length(extension) + 1, name + stem);
}

template <typename Char>
int Unhide(Char* name) {
  if (name[0] != '.') return 0;
  // A name that is not one file name yet is unhidden once PFFlattenName has made it one.
  for (const Char* p = name; *p != 0; ++p) {
    if (IsSeparator(*p) || IsControl(*p)) return 0;
  }
  name[0] = '_';
  return 1;
}

}  // namespace

int PFUnhideName(void* name, int wide) {
  if (name == nullptr) return 0;
  // wide chooses between reading the buffer as char16_t or as char.
  if (wide) return Unhide(static_cast<char16_t*>(name));
  return Unhide(static_cast<char*>(name));
}

int PFNameClimbsOut(const void* name, int wide) {
  if (name == nullptr) return 0;
  if (wide) return ClimbsOut(static_cast<const char16_t*>(name));
  return ClimbsOut(static_cast<const char*>(name));
}

void PFFlattenName(void* name, int wide) {
  if (name == nullptr) return;
  if (wide) {
    Flatten(static_cast<char16_t*>(name));
  } else {
    Flatten(static_cast<char*>(name));
  }
}

// There is no null check here because Confine itself returns 0 for a null name.
int PFConfineName(const void* name, int wide) {
  if (wide) return Confine(static_cast<const char16_t*>(name));
  return Confine(static_cast<const char*>(name));
}
