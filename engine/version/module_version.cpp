/*
 * Keeps one process-wide module version, packed into a single 64-bit atomic word, with a separate
 * flag that says whether it was ever set. SetModuleVersion stores the word and then raises the
 * flag. GetModuleVersion unpacks the four 16-bit fields only after it sees the flag.
 * FormatModuleVersion and FormatModuleVersionString turn those values into text.
 */
#include "engine/version/module_version.h"

#include <atomic>
#include <cstdio>

namespace {
// The four numbers in one word, so that a reader on another thread never sees half a version.
std::atomic<uint64_t> gModuleVersion{0};
// Raised only after the word is stored, so a reader that sees true also sees the whole version.
std::atomic<bool> gModuleVersionSet{false};
}  // namespace

void SetModuleVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision) {
  gModuleVersion.store((uint64_t{major} << 48) | (uint64_t{minor} << 32) |
                       (uint64_t{build} << 16) | revision);
  gModuleVersionSet.store(true);
}

void GetModuleVersion(int32_t* majorOut, int32_t* minorOut, int32_t* buildOut,
                      int32_t* revisionOut) {
  if (!gModuleVersionSet.load()) return;
  const uint64_t version = gModuleVersion.load();
  if (majorOut != nullptr) *majorOut = static_cast<int32_t>((version >> 48) & 0xFFFF);
  if (minorOut != nullptr) *minorOut = static_cast<int32_t>((version >> 32) & 0xFFFF);
  if (buildOut != nullptr) *buildOut = static_cast<int32_t>((version >> 16) & 0xFFFF);
  if (revisionOut != nullptr) *revisionOut = static_cast<int32_t>(version & 0xFFFF);
}

void FormatModuleVersion(char* textOut, int32_t style) {
  if (textOut == nullptr) return;
  textOut[0] = '\0';
  // These zeros stay when no version was set, because GetModuleVersion then writes nothing.
  int32_t major = 0, minor = 0, build = 0, revision = 0;
  GetModuleVersion(&major, &minor, &build, &revision);
  const int a = major, b = minor, c = build, d = revision;
  if (style == kVersionStyleShort) {
    if (build != 0) {
      std::snprintf(textOut, kModuleVersionTextSize, "%d.%d.%d", a, b, c);
    } else {
      std::snprintf(textOut, kModuleVersionTextSize, "%d.%d", a, b);
    }
  } else if (style == kVersionStyleRevision) {
    if (build != 0) {
      std::snprintf(textOut, kModuleVersionTextSize, "%d.%d.%d [%d]", a, b, c, d);
    } else {
      std::snprintf(textOut, kModuleVersionTextSize, "%d.%d [%d]", a, b, d);
    }
  } else {
    std::snprintf(textOut, kModuleVersionTextSize, "%d.%d.%d.%d", a, b, c, d);
  }
}

std::string FormatModuleVersionString(int32_t style) {
  char text[kModuleVersionTextSize];
  FormatModuleVersion(text, style);
  return text;
}
