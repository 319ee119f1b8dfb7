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

// Passes over white space and comments from *ch, the byte in hand, on; *ch receives the first
// byte after them. *sawComment (when given) is set when a comment was passed over.
ErrorNumber OPSkipWhiteAndComments(SBStream stream, unsigned char* ch, bool* sawComment);

// Longest search for "endstream" after a stream's data when its /Length cannot be trusted.
constexpr int64_t kOPMaxStreamScan = 32 * 1024 * 1024;

// Does "endstream" (after at most a few blanks and line ends) follow length bytes of data?
// Moves the stream.
bool OPStreamLengthFits(SBStream stream, int64_t dataOffset, int64_t length);
// The data's length up to the first "endstream" (its line end excluded), searched at most
// kOPMaxStreamScan bytes; 102 when none is found. Moves the stream.
ErrorNumber OPScanStreamLength(SBStream stream, int64_t dataOffset, int64_t* lengthOut);
