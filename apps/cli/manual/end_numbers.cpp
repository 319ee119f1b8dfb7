/*
 * Holds the table of every error number quorvexcl can end with, each paired with the advice shown
 * to the user, plus the title, introduction and pointer sentences that go with the list. Rows that
 * share advice point at one of five shared strings, so editing one of them, such as kDamaged,
 * changes every row that uses it at once. CliEndNumbers hands out the whole table as a span over
 * static storage, so callers read the rows in table order.
 */
#include "apps/cli/manual/end_numbers.h"

#include "core/error_numbers.h"

namespace {

// What the rows share.
constexpr const char* kFault =
    "A fault of the program, not of your files: please report it with the input and the status "
    "log.";
// Shared by the rows for malformed file structure, such as cross-reference, trailer, dictionary,
// array and expected-type errors; its advice offers a qpdf repair rather than blaming the program.
constexpr const char* kDamaged =
    "The PDF is damaged: `qpdf in.pdf fixed.pdf` writes a repaired copy to split.";
// Shared by five rows: kErrNoMemSmall, kErrNoMemArray, kErrNoMemHeap, kErrNoMem and
// kErrZlibMemory.
constexpr const char* kNoMemory =
    "Not enough memory: close other programs, or split a part at a time (`-r`).";
// Shared by the ten content-reading rows, from kErrCPBuffering through kErrParseContents; its text
// tells the user that the page itself is still split.
constexpr const char* kContent =
    "A page's content cannot be read: the page is still split whole, but its text is not read "
    "(a coordinate-file split names each such page and goes on).";
// Shared by the two end-of-file rows, kErrEndOfFile and kErrEofBeforeData.
constexpr const char* kCutShort =
    "A file ends before its data (cut short): copy it again whole; for a PDF, `qpdf in.pdf "
    "fixed.pdf` repairs what it can.";

// Each row is a number and its advice, and CliEndNumbers returns the rows in this order. Several
// texts repeat limits that the code holds as constants, for example 499 (kCliMaxTokens) and 259
// (kCliPathBytes) in cli_switches.h. Changing either constant therefore means changing these texts
// by hand.
constexpr CliEndNumber kEndNumbers[] = {
    {kErrNullParameter, kFault},
    {kErrBadParameter,
     "A value the split cannot use (the report says which, such as an empty folder of a watched "
     "folder); otherwise a fault of the program: please report it."},
    {kErrUnsuccessful,
     "Too many splits and watched folders at once (at most 1000), or a part of a file that "
     "could not be read (the report says which)."},
    {kErrNotImplemented,
     "A PDF this program does not read (a cross-reference stream, encryption): the report gives "
     "the `qpdf` command, with your file, that writes a copy it reads."},
    {kErrUserCancel,
     "The split was stopped (Ctrl+C, SIGTERM or Stop): the fragments it finished are kept; run "
     "it again for the rest."},
    {kErrBadCommandLine,
     "Mend the command line as the report says; the line before the last points at the list "
     "of switches."},
    {kErrTooManyTokens, "More than 499 arguments: give the work to several runs."},
    {kErrIrregularRect,
     "A rectangle of the coordinate file has its left side right of its right side, or its "
     "bottom above its top: mend the line the report names."},
    {kErrControlFileMalformed,
     "Mend the control file's line the report names (page ranges, one TAB, a file name)."},
    {kErrStreamNull, kFault},
    {kErrAtomForNullName, kFault},
    {kErrBadAtom, kFault},
    {kErrAtomNotFound, kFault},
    {kErrAtomLimit,
     "The PDF uses more different names than this program keeps (a damaged or hostile file): "
     "split a copy written by `qpdf in.pdf copy.pdf`."},
    {kErrStreamMissingData, kDamaged},
    {kErrStreamMissingLength, kDamaged},
    {kErrFreeNullPath, kFault},
    {kErrBadOpenFlags, kFault},
    {kErrIO,
     "A file could not be read or written: the last line names it with the system's reason (no "
     "such file, no permission, a full disk, a file-size limit); mend that and run again."},
    {kErrBadFilename,
     "A path too long (at most 259 bytes) or a name that cannot be used: the last line names it; "
     "choose a shorter folder or name."},
    {kErrDirNotFound,
     "A folder is missing (the output's, or a watched folder's input folder): make it, or mend "
     "the path the last line names."},
    {kErrDirNotCreated,
     "A folder could not be made (a file stands in its place, or no permission): the last line "
     "names it and why."},
    {kErrAccessDenied,
     "Refused: the output would replace the input or the control file, or the temporary folder "
     "under `$TMPDIR` is not the user's own alone; choose another output, or mend the folder."},
    {kErrPlatformFile,
     "The input is 2 GB or larger, more than the cross-reference table of the PDF files this "
     "program reads can reach: split it with another tool first."},
    {kErrFileNotOpen, kFault},
    {kErrFileNull, kFault},
    {kErrEndOfFile, kCutShort},
    {kErrEofBeforeData, kCutShort},
    {kErrFileExists,
     "A file the run would write is there already and is not replaced: remove it, choose "
     "another name, or replace it with `-de` (a page range `-r` only in update mode, `-ne`)."},
    {kErrNoMemSmall, kNoMemory},
    {kErrNoMemArray, kNoMemory},
    {kErrNoMemHeap, kNoMemory},
    {kErrNoMem, kNoMemory},
    {kErrSmallPtrZero, kFault},
    {kErrMemNotInit, kFault},
    {kErrNoStartXRef,
     "The input is not a PDF, or its end is cut short or damaged: check that it is the file you "
     "meant; `qpdf in.pdf fixed.pdf` repairs what it can."},
    {kErrXRef, kDamaged},
    {kErrMalformedObject, kDamaged},
    {kErrBadDict, kDamaged},
    {kErrBadArray, kDamaged},
    {kErrDictKeyNotName, kDamaged},
    {kErrEndOfDict, kDamaged},
    {kErrEndOfArray, kDamaged},
    {kErrXRefInternal, kDamaged},
    {kErrDocNull, kFault},
    {kErrFreeNullDoc, kFault},
    {kErrBadTrailer, kDamaged},
    {kErrFunnelConnected, kFault},
    {kErrFunnelNotConnected, kFault},
    {kErrInfoNotIndirect, kDamaged},
    {kErrTooManyHeld,
     "An update-mode split (`-ne`) of more than 65,536 fragments: the later ones are written "
     "without their jumps; split in parts."},
    {kErrNameExpected, kDamaged},
    {kErrStreamExpected, kDamaged},
    {kErrStringExpected, kDamaged},
    {kErrBooleanExpected, kDamaged},
    {kErrStringCorrupt, kFault},
    {kErrDictExpected, kDamaged},
    {kErrArrayExpected, kDamaged},
    {kErrIntExpected, kDamaged},
    {kErrNumberExpected, kDamaged},
    {kErrDictCorrupt, kFault},
    {kErrStreamExpected2, kFault},
    {kErrArrayCorrupt, kDamaged},
    {kErrBadRoot, kDamaged},
    {kErrNoHeapForIndirect, kFault},
    {kErrStringTooLarge,
     "A string in the PDF or in a page's content is longer than this program reads (a damaged "
     "or hostile file): split a copy written by `qpdf in.pdf copy.pdf`."},
    {kErrCopyLimit,
     "An object too large or too deeply nested to copy (a damaged or hostile file): split a "
     "copy written by `qpdf in.pdf copy.pdf`."},
    {kErrPagesRoot, kDamaged},
    {kErrPagesTree,
     "The page tree does not hold the pages it claims: the pages it holds are split and the "
     "report says where it ends; `qpdf in.pdf fixed.pdf` may find the others."},
    {kErrBadMediaBox, kDamaged},
    {kErrFreeNullPage, kFault},
    {kErrBadResources, kDamaged},
    {kErrPageOutOfRange,
     "A page asked for lies past the end (`-r`, `-pr`, `-pa`, a control file's range): the "
     "report gives the page count; ask for pages within it."},
    {kErrCPBuffering, kContent},
    {kErrContentsEmpty, kContent},
    {kErrTokenTooLong, kContent},
    {kErrTokenStackFull, kContent},
    {kErrBadDrawingToken, kContent},
    {kErrBadStringToken, kContent},
    {kErrBadOperands, kContent},
    {kErrTokenStackUnderflow, kContent},
    {kErrGStateOverflow, kContent},
    {kErrParseContents, kContent},
    {kErrFilterNull, kFault},
    {kErrZlib,
     "Compressed data in the PDF is damaged: what can be split is split, but that data (a "
     "page's text) is not read; `qpdf in.pdf fixed.pdf` may repair it."},
    {kErrZlibVersion, "The zlib installed does not match the program: reinstall it (zlib1g)."},
    {kErrZlibMemory, kNoMemory},
    {kErrCompressionUnsupported,
     "A page's content is under a filter other than FlateDecode (the report names it): the page "
     "is split whole, but its text is not read."},
    {kErrTooManyPagesToUpdate,
     "An update-mode split (`-ne`) of more than 65,536 pages: jumps to the later pages are not "
     "pointed at their fragments; split in parts."},
};

}  // namespace

// kCliEndNumbersPointer quotes this title as the user guide's heading ("Error numbers"), so
// renaming it means editing that sentence as well.
const char* const kCliEndNumbersTitle = "Error numbers";

// The claim that the last line of standard error carries the whole number matches main, which
// prints the --help pointer first and CliLastLine(result, input) last.
const char* const kCliEndNumbersIntro =
    "Every number quorvexcl can end with: the whole number (on the last line of standard error "
    "and in the status log), the exit status it gives, the number's text, and what to do. The "
    "windowed program's error dialogs and the automation library give the same numbers.";

// Names two places, the manual page's ERROR NUMBERS section and the guide's heading, so both must
// keep those names for the pointer to stay right.
const char* const kCliEndNumbersPointer =
    "Every number it can end with, and what to do about each, is listed in the manual page "
    "(`man quorvexcl`, ERROR NUMBERS) and in the user guide (\"Error numbers\").";

// Returns a view over the static array, so the span stays valid for the whole run and no row is
// copied. Its size follows the array's row count, with no separate count to update.
std::span<const CliEndNumber> CliEndNumbers() { return kEndNumbers; }
