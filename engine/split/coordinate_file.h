// Split by coordinate file: the text each page draws inside a coordinate file's rectangles decides
// where fragments begin, which pages they hold, their names, their information entries and the
// extracted text. The paper-size mode needs no coordinate file: a fragment begins wherever the
// size of the page changes and is named after its paper size.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "engine/fragment/fragment_writer.h"
#include "engine/job/split_job.h"
#include "pdflib/coord/coord_rect.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

// The records the loop allocates and how many of them the reader may fill.
inline constexpr int32_t kCoordinateRecordCount = 302;
inline constexpr int32_t kCoordinateRecordsRead = 300;

// Longest fragment number shown: "%ld" of a 32-bit value; `digits` is clamped to 0..10.
inline constexpr int32_t kCoordinateMaxDigits = 10;
inline constexpr int32_t kCoordinateNumberUnits = 11;
// A fragment name: the name the commands built (at most kCPNameUnits - 1 units), the number,
// ".pdf", room for the writer's "_n" suffix and the terminator.
inline constexpr int32_t kCoordinateFragmentNameUnits =
    (kCPNameUnits - 1) + kCoordinateNumberUnits + 4 + kFragmentSuffixRoom + 1;

// Texts of the loop.
inline constexpr const char* kTextOpeningCoordinateFile = "Opening coordinate file";
inline constexpr const char* kTextReadingCoordinateFile = "Reading coordinate file";
inline constexpr const char* kTextDoneReadingCoordinateFile = "Done reading coordinate file";
inline constexpr const char* kTextBeginSplitting = "Begin splitting";
inline constexpr const char* kTextPageSplitWithoutText =
    "The text of this page could not be read; the page is split as one without text:";
inline constexpr const char* kTextExtractWouldReplaceSource =
    "The extracted-text file may not be the file being split or the coordinate file";

// Starts the split on a worker thread (progress dialog unless silent). overwrite non-zero
// replaces existing fragments, else they get a "_n" suffix; digits (0..10) and firstNumber
// number the fragments. Returns 0 once the job runs, or, where the starts wait (automation
// server), the job's result; 503 when no job can be made; 404 for a path longer than a job holds.
ErrorNumber SplitByCoordinateFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                       uint32_t shareSource, const char* coordinatePath,
                                       const char* outputFolder, int32_t digits,
                                       int32_t firstNumber, uint32_t paperSizeMode,
                                       uint32_t appendFlag, uint32_t overwrite,
                                       uint32_t updateMode);

// Asks for the PDF ("Choose a PDF file"; its cancel or failure is returned), the coordinate file
// ("Choose a coordinate file"; cancel returns 0) and the output folder (cancel returns 0), then
// starts with share 0, digits 0, first number 0 and no paper-size mode.
ErrorNumber SplitByCoordinateFileInteractive(UIModule instance, UIWindow parent,
                                             uint32_t appendFlag, uint32_t overwrite,
                                             uint32_t updateMode);

// The worker thread of the start: start line, SplitByCoordinateFileRun, done line, end of job.
uint32_t SplitByCoordinateFileWorker(void* job);

// One whole split on the caller's thread: opens the job's inputPath (shared when shareSource is
// set) and, outside paper-size mode, its secondPath, runs the loop into outputPath and closes
// everything. Writes no start or done line (watched folders call it for each input). The first
// failure, else 0; a failure not reported on the way (a refused coordinate file gives only its
// warning) is reported before the run returns.
ErrorNumber SplitByCoordinateFileRun(SplitJob* job);

// The page loop over the open source; coordinates is the coordinate file (null in paper-size
// mode). Fragments go into outputFolder (empty: the current folder), their names confined to
// it. A stop ends it without a failure, the pages done so far written. A page whose text cannot
// be read is reported and split as a page without text; the split goes on, and once it is done
// the first such page's number is the result.
ErrorNumber SplitByCoordinateFileLoop(DobDoc source, SBStream coordinates,
                                      const char* outputFolder, SplitJob* job);

// The name of a new fragment (kCoordinateFragmentNameUnits units): the next line of the list
// file when one is given (it replaces fileName), else fileName, else the source's base name;
// then the job's number when digits is not 0 (nextNumber goes up), then ".pdf".
void SplitByCoordinateFileNextName(char16_t* fragmentName, char16_t* fileName,
                                   SBStream listStream, SplitJob* job);

// A dropped header gives its number back.
void SplitByCoordinateFileTakeBackNumber(SplitJob* job);

// The pause and stop check: 1 when the run must stop.
int SplitByCoordinateFileCheckPause(SplitJob* job);

// Paper sizes. Sizes are 16.16 values in points; two sizes match when both their widths and
// their heights differ by less than kPaperSizeTolerance (about 2.83 points).
inline constexpr int64_t kPaperSizeTolerance = 185468;
int PaperSizesMatch(Fixed width1, Fixed width2, Fixed height1, Fixed height2);

// The paper's name and orientation ("LetterP", "A4LS", "RollP", "UnknownP", ...); nameOut holds
// at least 16 bytes.
void PaperSizeName(char* nameOut, Fixed width, Fixed height);

// fileNameOut (kCPNameUnits units) := "<counter>_<base>_<paper>_1" as UTF-16, base being the
// source's file name without a ".pdf" extension of any case.
void PaperSizeFragmentName(int32_t counter, char16_t* fileNameOut, Fixed width, Fixed height,
                           const char* sourcePath);

// A page's size as the paper-size mode sees it: its crop box (else its media box), width and
// height exchanged for a rotation of 90 or 270 degrees (taken modulo 360). Non-zero when the
// page or its box cannot be read; the outputs are then untouched.
ErrorNumber PaperSizeOfPage(DobDoc source, int32_t pageIndex, Fixed* widthOut, Fixed* heightOut);
