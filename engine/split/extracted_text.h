// The extracted-text file of the coordinate-file split: for every fragment one line with the
// pieces of text its first page gave, its file name and its page count, as UTF-16LE without a
// byte-order mark.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "pdflib/coord/coord_rect.h"
#include "pdflib/file/pf.h"

// What the page loop tells the writer.
enum : int32_t {
  CoordinateTextEventStart = 7001,  // a page opens (or, in single-fragment mode, renames) one
  CoordinateTextEventEnd = 7005,    // a fragment was written: its name, its page count, CR LF
};

// One run's text output. The written flag belongs to the run, so two runs at the same time never
// see each other's; the separator is process-wide (see below).
struct CoordinateTextFile {
  SBStream stream;  // a buffered output stream; null: the run writes no extracted text
  int32_t written;  // 1 once a piece was written since the last start event
};

// Writes what event asks for (see the enumeration) from the records of the page just gathered.
// number is the fragment's page count for the end event (the page index for the start event, not
// used). fragmentName is the name the fragment writer finally used. Without a file (or without a
// stream in it) nothing happens and 0 is returned; a failed write returns its number at once,
// what was written before it staying in the file.
ErrorNumber SplitByCoordinateFileWriteText(int32_t event, const CPCoordinateRect* records,
                                           int32_t count, CoordinateTextFile* file,
                                           const char16_t* fragmentName, int32_t number);

// The same rules for 8-bit text: texts are taken as single-byte strings (the low byte of a
// parameter's units), the separator is its low byte and the line end two bytes. Nothing in the
// system calls it.
ErrorNumber SplitByCoordinateFileWriteTextNarrow(int32_t event, const CPCoordinateRect* records,
                                                 int32_t count, CoordinateTextFile* file,
                                                 const char* fragmentName, int32_t number);

// The separator of the pieces: "," at load; every "extractseparatorchar" record a writer meets
// replaces it for the rest of the process (an empty parameter leaves no separator at all). It is
// read and set under a lock, so concurrent runs see one whole value.
char16_t SplitByCoordinateFileSeparator();  // 0 when the separator is empty
void SplitByCoordinateFileSetSeparator(char16_t separator);  // 0 makes it empty
