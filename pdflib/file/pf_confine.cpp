// Confinement check of names from untrusted text.
#include "pdflib/file/pf_confine.h"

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
  for (const Char* p = name;; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    const auto length = p - component;
    if (length == 0) return 0;
    if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.'))) return 0;
    if (*p == 0) return 1;
    component = p + 1;
  }
}

}  // namespace

int PFConfineName(const void* name, int wide) {
  if (wide) return Confine(static_cast<const char16_t*>(name));
  return Confine(static_cast<const char*>(name));
}
