// The version of the running module as text. There is no version resource: each deliverable
// sets its version once at start (ModuleVersionSetFromBuild), from the build's project version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sets the module's version (major, minor, build, revision), each at most 65535.
void SetModuleVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision);

// Gives the version set; without one the four values are left untouched.
void GetModuleVersion(int32_t* majorOut, int32_t* minorOut, int32_t* buildOut,
                      int32_t* revisionOut);

// Styles of FormatModuleVersion.
inline constexpr int32_t kVersionStyleShort = 3;     // "2.1" or "2.1.3"
inline constexpr int32_t kVersionStyleRevision = 4;  // "2.1 [15]" or "2.1.3 [15]"

// Longest text with its terminator ("65535.65535.65535.65535").
inline constexpr size_t kModuleVersionTextSize = 26;

// The version in a style (any other style: all four numbers); textOut holds
// kModuleVersionTextSize bytes. Without a version set the numbers are 0 ("0.0").
void FormatModuleVersion(char* textOut, int32_t style);
std::string FormatModuleVersionString(int32_t style);

// The project version the build was made from. CMake gives the definitions to every target
// that links the engine, so each deliverable compiles its own copy of this.
#ifndef QUORVEX_VERSION_MAJOR
#define QUORVEX_VERSION_MAJOR 0
#endif
#ifndef QUORVEX_VERSION_MINOR
#define QUORVEX_VERSION_MINOR 0
#endif
#ifndef QUORVEX_VERSION_PATCH
#define QUORVEX_VERSION_PATCH 0
#endif
#ifndef QUORVEX_VERSION_TWEAK
#define QUORVEX_VERSION_TWEAK 0
#endif

// What a deliverable calls at start: major.minor.patch.tweak become major, minor, build and
// revision.
inline void ModuleVersionSetFromBuild() {
  // "+ 0" makes a part CMake left empty (no tweak) a 0.
  SetModuleVersion(QUORVEX_VERSION_MAJOR + 0, QUORVEX_VERSION_MINOR + 0,
                   QUORVEX_VERSION_PATCH + 0, QUORVEX_VERSION_TWEAK + 0);
}
