// Pieces of the object parser shared between its source files.
#pragma once

#include "pdflib/parser/parser.h"

// Longest literal or hexadecimal string kept; one byte more gives 10015.
constexpr int32_t kOPMaxStringLength = 262142;
// Longest name text kept; further bytes are read and dropped.
constexpr int32_t kOPMaxNameLength = 298;

// Each starts after the opening delimiter ('(', '/', or '<' whose following byte, the first
// character of the hexadecimal string, is firstChar).
ErrorNumber OPParseLiteralString(SBStream stream, MMHeap heap, DobObject* valueOut,
                                 DobDoc document);
ErrorNumber OPParseHexString(SBStream stream, unsigned char firstChar, MMHeap heap,
                             DobObject* valueOut, DobDoc document);
ErrorNumber OPParseName(SBStream stream, DobObject* valueOut);
