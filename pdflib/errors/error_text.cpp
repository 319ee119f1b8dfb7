/*
 * Maps an error number to the English sentence shown in reports. The numbers are grouped by
 * hundreds or thousands of the area that raises them: general parameters, streams and atoms,
 * files, memory, parsing, the cross-reference table, documents, objects, pages, content parsing,
 * compression, and page updates. GetErrorText searches the table in order and copies the first
 * matching text, or a fixed fallback, into the caller's buffer; the reporter passes a 300-byte
 * buffer for this.
 */
#include <cstring>

#include "pdflib/errors/report.h"

namespace {

// One row pairs an error number with its message; the text is a static string that is copied,
// never handed out.
struct ErrorTextEntry {
  ErrorNumber code;
  const char* text;
};

// Rows need no order because the lookup scans them all, but a number should appear only once,
// since only its first row is ever reached. Gaps are allowed: 11003, for example, has no row.
constexpr ErrorTextEntry kErrorTextTable[] = {
    {100, "Null parameter passed to function"},
    {101, "Bad parameter passed to function"},
    {102, "A routine was unsuccessful"},
    {103, "Not implemented yet."},
    {104, "User pressed cancel."},
    {105, "Bad command line."},
    {106, "Too many tokens in command line."},
    {107, "Rectangle in coordinate is irregular."},
    {108, "Control file is malformed."},
    {300, "Cannot free a null stream."},
    {301, "Stream is null"},
    {302, "Cannot make an atom for a null name."},
    {303, "Bad atom"},
    {304, "Bad atom heap."},
    {305, "Atom no found."},
    {306, "Reached limit for number of atoms."},
    {307, "Stream is missing data."},
    {308, "Stream is missing length in dict."},
    {400, "Cannot free a null pf path."},
    {401, "Bad open flags."},
    {402, "No such volume."},
    {403, "IO Error"},
    {404, "Bad filename."},
    {405, "Too many files are open."},
    {406, "File not found."},
    {407, "File is already open for writing."},
    {408, "File is locked."},
    {409, "Directory not found."},
    {410, "Directory could not be created."},
    {411, "File access denied."},
    {412, "Platform specific file error."},
    {413, "File not open"},
    {414, "PFFile pointer is null."},
    {415, "Error setting file position."},
    {416, "End of file"},
    {417, "Bad file reference"},
    {418, "Hit end of file before all data could be read."},
    {419, "File already exists"},
    {500, "Out of memory for a small block."},
    {501, "Out of memory for a large array"},
    {502, "Out of memory to allocate a heap."},
    {503, "Out of memory"},
    {600, "Smaller memory pointer is zero."},
    {601, "Internal heap is corrupt"},
    {602, "MM Memory is not initialized"},
    {700, "File is missing StartXRef.  Probably corrupt or not PDF."},
    {701, "XRef table errror.  File may be corrupt."},
    {702, "Malformed object"},
    {703, "Buffer is too small."},
    {704, "Bad dictionary."},
    {705, "Bad array"},
    {706, "Dict key was not a name."},
    {707, "Just read end of stream from dictionary."},
    {708, "Just read end of array"},
    {800, "XRef internal error"},
    {900, "DobDoc is null"},
    {901, "Cannot free null DobDoc."},
    {902, "Bad trailer dictionary.  File may be corrupt."},
    {903, "DDFunnel is already connected"},
    {904, "DDFunnel is not connected"},
    {905, "Info dict for trailer must be indirect."},
    {906,
     "Too many holded documents for updating navigatinal elements.  No more documents will be "
     "updated."},
    {10000, "DobName expected"},
    {10001, "DobStream expected"},
    {10002, "DobString expected"},
    {10003, "DobBoolean expected"},
    {10004, "DobString is corrupt"},
    {10005, "DobDict expected"},
    {10006, "DobArray expected"},
    {10007, "DobInt expected"},
    {10008, "Dob number expected"},
    {10009, "DobDict is corrupt"},
    {10010, "DobStream expected"},
    {10011, "DobArray is corrupt"},
    {10012, "Got an unexpected indirect object."},
    {10013, "Bad root.  File may be corrupt."},
    {10014, "Don't know where to put indirect object after reading it"},
    {10015, "String is too large."},
    {10016, "Copy limit passed: the object is too large or too deeply nested."},
    {11000, "Pages root is malformed."},
    {11001, "Pages tree is malformed"},
    {11002, "Page has invalid media box"},
    {11004, "Cannot free a null dsPage"},
    {11005, "Page has invalid resources dictionary."},
    {11006, "Page is not in range of input pages."},
    {12000, "CPBuffering went haywire"},
    {12001, "Page contents array is empty"},
    {12002, "Token is too long for buffer"},
    {12003, "Token stack is full.  There is probably a drawing command that is not understood."},
    {12004, "Bad drawing token.  There is a drawing command that is not understood."},
    {12005, "Bad string token.  There is a drawing command that is not understood."},
    {12006, "Bad operands for token.  There is a drawing command that is not understood."},
    {12007, "CPTokenStackUnderflow.  There is a drawing command that is not understood."},
    {12008, "Graphics state overflow"},
    {12009, "Could not parse page contents"},
    {13000, "Cannot free null sfStream."},
    {13001, "SFStream is null."},
    {13002, "ZLib error (probably from bad compressed data)"},
    {13003, "ZLib.dll is the wrong version."},
    {13004, "ZLib is out of memory."},
    {13005, "Compression type not supported."},
    {14000, "Too many pages to update.  No more pages will be updated."},
};

// Keeps the row count fixed at 102, so adding or removing a row without updating this number stops
// the build.
static_assert(sizeof(kErrorTextTable) / sizeof(kErrorTextTable[0]) == 102);

// Returned for any number without a row, including 0 and unlisted values such as 11003.
constexpr const char* kUnknownErrorText = "Unknown error.";

}  // namespace

// textOut must hold the chosen text and its terminator, so the buffer has to be at least as long
// as the longest row plus one byte; a null buffer makes the call do nothing.
void GetErrorText(ErrorNumber code, char* textOut) {
  if (textOut == nullptr) return;
  const char* text = kUnknownErrorText;
  // A linear scan over 102 rows: for example, 416 stops at "End of file", while 11003 goes through
  // every row and leaves the fallback text.
  for (const auto& entry : kErrorTextTable) {
    if (entry.code == code) {
      text = entry.text;
      break;
    }
  }
  // The copy is unbounded, so the caller's buffer size is the only limit on the text written.
  std::strcpy(textOut, text);
}
