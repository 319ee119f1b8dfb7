// Coordinate files (".crd"): one command per line, a keyword, a rectangle in points and a text
// parameter. The reader turns a file into an array of command records plus four options.
#pragma once

#include "core/types.h"
#include "pdflib/file/pf.h"

// Room of the three texts of a record, in UTF-16 units with the terminator.
constexpr int32_t kCPRectTextUnits = 4000;
// foundText receives at most this many bytes of text (then two zero bytes).
constexpr int32_t kCPFoundTextMaxBytes = 7989;
// Room of the names a coordinate file can carry (extracted-text file name, fragment name).
constexpr int32_t kCPNameUnits = 330;
// A list-file path holds at most this many UTF-16 units.
constexpr int32_t kCPListPathMaxUnits = 329;
// Line buffer of the reader (at most one less characters of a line are kept).
constexpr int32_t kCPLineBufferSize = 998;
// Keyword buffer; a longer first token is an unknown keyword.
constexpr int32_t kCPKeywordBufferSize = 900;

// One command of a coordinate file.
struct CPCoordinateRect {
  int32_t code;  // 501..549; 0 for a line that holds no command
  Fixed left;
  Fixed top;
  Fixed right;
  Fixed bottom;
  char16_t parameter[kCPRectTextUnits];  // 501 also keeps the page before's text here
  int32_t number1;
  int32_t number2;
  char16_t foundText[kCPRectTextUnits];  // the rectangle's text on the current page
  int32_t foundLength;                   // bytes of foundText, without the terminator
  char16_t previousText[kCPRectTextUnits];
  int32_t found;  // the page-wide or line search found the parameter
};

// Command codes.
enum : int32_t {
  kCPCmdSplitOnTextChange = 501,
  kCPCmdSplitOnTextChangeAfterString = 502,
  kCPCmdSplitOnTextChangeAfterStringOnly = 503,
  kCPCmdIncludeInSingleFragmentIfTextPresent = 504,
  kCPCmdIncludeIfTextIsPresent = 505,
  kCPCmdIncludeIfTextContainedInBox = 506,
  kCPCmdIncludeIfTextChangeAfterString = 507,
  kCPCmdExcludeIfTextIsPresent = 508,
  kCPCmdExcludeIfTextContainedInBox = 509,
  kCPCmdExcludeIfTextChangeAfterString = 510,
  kCPCmdExcludeIfNoTextContainedInBox = 511,
  kCPCmdIncludeIfNoTextContainedInBox = 512,
  kCPCmdSplitIfTextContainedInBox = 513,
  kCPCmdSplitIfTextNotContainedInBox = 514,
  kCPCmdSplitIfThisTextRepeats = 515,
  kCPCmdSplitIfTextIsInARun = 516,
  kCPCmdSplitIfTextIsPresent = 518,
  kCPCmdProvideBaseFileName = 519,
  kCPCmdProvideFileName = 520,
  kCPCmdProvideFileNameIfStringInBox = 521,
  kCPCmdProvideFileNameFromFirstWord = 522,
  kCPCmdProvideFileNameFromSelectedWord = 523,
  kCPCmdProvideFileNameFromRangeOfCharacters = 524,
  kCPCmdProvideFileNameAfterString = 525,
  kCPCmdProvideFileNameAfterStringInBox = 526,
  kCPCmdProvideFileNameBetweenStrings = 527,
  kCPCmdDeleteCharactersFromFileName = 528,
  kCPCmdExtractSeparatorChar = 529,
  kCPCmdFilterFileName = 530,
  kCPCmdGetFileNamesFromListInFile = 531,  // editor build only
  kCPCmdIncludeAll = 532,                  // editor build only
  kCPCmdSkipHeader = 533,                  // editor build only
  kCPCmdExtractFileName = 534,             // editor build only
  kCPCmdAddToFileName = 535,
  kCPCmdAddToFileNameTextInBox = 536,
  kCPCmdAddToFileNameIfStringInBox = 537,
  kCPCmdAddToFileNameAfterStringInBox = 538,
  kCPCmdAddSplitDateToFileName = 539,
  kCPCmdExtractText = 540,
  kCPCmdExtractTextLineAfterString = 541,
  kCPCmdExtractTextLineAfterStringInRect = 542,
  kCPCmdExtractTextSkipWords = 543,
  kCPCmdExtractTextSkipThisWord = 544,
  kCPCmdExtractTextSkipCharacters = 545,
  kCPCmdExtractTextSelectedWords = 546,
  kCPCmdExtractOnlyIfThisTextInRect = 547,
  kCPCmdExtractOnlyIfThisTextNotInRect = 548,
  kCPCmdFillInfoDictEntry = 549,
};

// The keyword of a command code, or null for a code without one.
const char* CPCoordinateKeyword(int32_t code);

// Reads the commands of a coordinate file from stream into records[*countInOut ...], raising
// *countInOut once per command; at most maximum records are used (the array needs no more).
// extractFileName (kCPNameUnits units), listStreamOut, includeAllOut and skipHeaderOut receive
// the options; a null output switches its option off. reserved is not used. 0 at the end of the
// file.
ErrorNumber CPReadCoordinateFile(SBStream stream, CPCoordinateRect* records, int32_t* countInOut,
                                 int32_t maximum, char16_t* extractFileName,
                                 SBStream* listStreamOut, int32_t* includeAllOut,
                                 int32_t* skipHeaderOut, void* reserved);

// The editor's reading: as CPReadCoordinateFile, but the option lines are also kept as records
// (531 to 534, 532 only when includeAllOut is given) so that they can be shown and written back.
ErrorNumber CPReadCoordinateFileKeepOptions(SBStream stream, CPCoordinateRect* records,
                                            int32_t* countInOut, int32_t maximum,
                                            char16_t* extractFileName, SBStream* listStreamOut,
                                            int32_t* includeAllOut, int32_t* skipHeaderOut);

// 1 when line begins with keyword (ASCII case ignored), then optional blanks and a double-quoted
// value, which is copied without its quotes into valueOut (valueSize bytes with the terminator)
// when given.
int CPMatchKeywordValue(const char* line, const char* keyword, char* valueOut, int32_t valueSize);

// 1 when a and b are equal without regard to the case of ASCII letters.
int CPCharsEqualNoCase(int a, int b);

// Empties code, rectangle, found flag and texts of each record (numbers and previousText stay).
ErrorNumber CPClearCoordinateRects(CPCoordinateRect* records, int32_t count);
