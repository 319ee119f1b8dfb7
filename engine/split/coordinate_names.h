// Helpers of the coordinate-file split's names.
#pragma once

#include <cstdint>
#include <string>

// The file name of path (after its last '/' or '\') without a ".pdf" extension of any case.
std::string CoordinateSourceBaseName(const char* path);

// out (units units, terminator included) := text (UTF-8) as UTF-16, cut to fit at a whole
// character.
void CoordinateWidenName(const char* text, char16_t* out, int32_t units);

// Units of a terminated UTF-16 text, at most limit.
int32_t CoordinateNameLength(const char16_t* text, int32_t limit);
