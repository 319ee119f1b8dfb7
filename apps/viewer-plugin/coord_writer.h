// Writes the rectangle table as a coordinate file, one line per rectangle, in the format the
// splitter's reader reads.
#pragma once

#include <string>

#include "pdflib/coord/coord_rect.h"

// Longest line (without its CR LF) that the coordinate-file reader keeps whole.
constexpr int32_t kCoordinateLineMax = kCPLineBufferSize - 1;

// The line of one record, CR LF included: "unknown command\r\n" for a code neither the catalogue
// nor the reader knows.
std::string CoordinateFileLine(const CPCoordinateRect& record);

// Index of the first record whose line the reader would cut; -1 when every line fits.
int32_t CoordinateFileFirstLongLine(const CPCoordinateRect* table, int32_t count);

// 100 for a null table (nothing written); else 0, or the error of the first line the stream
// layer failed to write (nothing after it is written). The file name and the two flags are not
// written: the option commands are rectangles of the table like any other.
ErrorNumber CoordinateFileWrite(SBStream stream, const CPCoordinateRect* table, int32_t count,
                                const char16_t* fileName, int32_t zero, int32_t includeAll,
                                int32_t skipHeader);
