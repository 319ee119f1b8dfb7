// Locale-independent scanning of the number texts the parser and the cross-reference reader
// collect. They behave like the C library's "%ld", "%o" and "%lf" conversions on such texts,
// without depending on the process locale or on a terminator past the text.
#pragma once

#include <cstdint>

#include "core/types.h"

// White space as the C library's scanners skip it in the "C" locale.
int OPIsScanSpace(int ch);

// Like "%ld": leading white space, an optional sign, decimal digits. Returns 1 when at least
// one digit was found (valueOut saturates at the 64-bit range), else 0 and valueOut untouched.
// endOut (may be null) receives the first byte after the number.
int OPScanLong(const char* text, const char* textEnd, int64_t* valueOut, const char** endOut);

// The value clamped to the 32-bit range.
int32_t OPClampToInt32(int64_t value);

// Like "%o" with an optional sign: stops at the first byte that is not an octal digit; no digit
// gives 0.
int32_t OPScanOctal(const char* text, const char* textEnd);

// Like "%lf" followed by the 16.16 conversion: value * 65536 + 0.5 truncated toward zero,
// saturated. A text without a number gives 0.
Fixed OPScanFixed(const char* text, const char* textEnd);
