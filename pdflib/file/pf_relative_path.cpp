// The path of one file relative to the folder of another.
#include <algorithm>
#include <cstring>
#include <string>

#include "pdflib/file/pf.h"
#include "platform/text/utf8.h"

namespace {

// The inputs are cut to these counts: narrow text in bytes before conversion, wide text in units.
constexpr size_t kMaxNarrowChars = 659;
constexpr size_t kMaxWideChars = 1023;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Only ASCII A–Z and the units 0xC0 to 0xDE, except 0xD7, are moved up by 32. Every other unit
// must match exactly.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// Null gives an empty text. Narrow input is read as UTF-8.
std::u16string Widen(const void* path, int wide) {
  if (path == nullptr) return {};
  if (wide) {
    const auto* text = static_cast<const char16_t*>(path);
    size_t length = 0;
    while (length < kMaxWideChars && text[length] != u'\0') ++length;
    return std::u16string(text, length);
  }
  const auto* text = static_cast<const char*>(path);
  return PlatformUtf8ToUtf16(std::string_view(text, strnlen(text, kMaxNarrowChars)));
}

bool SameFolderName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Walks base one folder at a time and drops each folder that target starts with too. The part of
// base after its last separator is the file name and is never compared. For example, with target
// "C:/a/b/x.pdf" and base "C:/a/c/y.pdf", "C:" and "a" match but "c" does not. The "c/" left in
// base then gives one "../", so the result is "../b/x.pdf".
std::u16string RelativePath(const std::u16string& target, const std::u16string& base) {
  size_t t = 0;
  size_t b = 0;
  while (true) {
    size_t separator = b;
    while (separator < base.size() && !IsSeparator(base[separator])) ++separator;
    if (separator == base.size()) return target.substr(t);  // every folder of base is shared
    const size_t length = separator - b;
    // The folder in target must be followed by a separator at the same length, so a base folder
    // "doc" does not match a target folder "docs".
    const bool match = t + length < target.size() && IsSeparator(target[t + length]) &&
                       SameFolderName(std::u16string_view(target).substr(t, length),
                                      std::u16string_view(base).substr(b, length));
    if (!match) break;
    t += length + 1;
    b = separator + 1;
  }
  // One step up, with that folder's own separator, for every folder of base left.
  std::u16string result;
  for (size_t i = b; i < base.size(); ++i) {
    if (IsSeparator(base[i])) {
      result += u"..";
      result += base[i];
    }
  }
  return result + target.substr(t);
}

}  // namespace

// A null wideOut does nothing. The result is cut to kPFRelativePathUnits - 1 units and is always
// ended with a terminator.
void PFMakeRelativePath(char16_t* wideOut, const void* target, const void* base, int targetWide,
                        int baseWide) {
  if (wideOut == nullptr) return;
  // Both inputs are copied first: wideOut may be target itself.
  const std::u16string result = RelativePath(Widen(target, targetWide), Widen(base, baseWide));
  const size_t count = std::min(result.size(), static_cast<size_t>(kPFRelativePathUnits) - 1);
  std::copy_n(result.data(), count, wideOut);
  wideOut[count] = u'\0';
}
