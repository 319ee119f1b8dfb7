// The platform-file layer: paths, open files, the PDF file choosers and the library's
// file-name and text-conversion functions. Paths are narrow (UTF-8) or UTF-16 (char16_t) as a
// wide flag says; '\' and '/' are both separators.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/types.h"

// A path block of 4300 bytes; the handle is the text itself (char* or char16_t*).
using PFPath = char*;
constexpr int32_t kPFPathBytes = 4300;

struct PFFileRec;
using PFFile = PFFileRec*;

struct SBStreamRec;
using SBStream = SBStreamRec*;

// Open flags of PFOpenFile.
enum : uint32_t {
  kPFRead = 1,
  kPFWrite = 2,
  kPFReadShared = 4,
  kPFWriteShared = 8,
};

// Seek modes of PFSetPos; any other value counts as from the start.
enum : int32_t {
  kPFFromStart = 1,
  kPFFromCurrent = 2,
  kPFFromEnd = 4,
};

// Paths. A path holds at most kPFPathMaxNarrow bytes or kPFPathMaxWide UTF-16 units; longer
// text is refused (404) and gives null.
constexpr int32_t kPFPathMaxNarrow = kPFPathBytes - 1;
constexpr int32_t kPFPathMaxWide = kPFPathBytes / 2 - 1;
PFPath PFCreatePath(const void* text, int wide, int32_t line, const char* sourcePath);
void PFDestroyPath(PFPath path);
ErrorNumber PFGetPathText(PFPath path, char* buffer, int32_t size);
// folder (which must end in a separator) or $TMPDIR (else /tmp) with a '/', then the base name
// of path; at most 1023 bytes or 511 UTF-16 units.
PFPath PFCreateTempPath(const void* path, int wide, const char* folder);

// Files. Positions are 64-bit; a negative resulting position is an error (403).
ErrorNumber PFOpenFile(const void* path, PFFile* fileOut, uint32_t flags, int wide);
// As PFOpenFile, and the file is named: every failure of its open, reads, seeks, writes and
// close is reported naming "<role>: <shownPath>" (role: a label of report.h, kept as given, so
// a constant) with the system's reason, so that a program's last line names the file that
// failed. A null shownPath names the path itself.
// Opening never blocks. A file that cannot seek (a pipe, a FIFO, a device) opened for reading
// is read whole into memory at once (at most kPFWholeLargest bytes, else 412), waiting for its
// writer while no stop is asked (104 when one is); opened for writing, it is written in place,
// waiting for a reader and for room the same way.
ErrorNumber PFOpenFileNamed(const void* path, PFFile* fileOut, uint32_t flags, int wide,
                            const char* role, const char* shownPath);
inline constexpr int64_t kPFWholeLargest = INT64_C(1) << 30;
// Names an open file as PFOpenFileNamed does.
void PFNameFile(PFFile file, const char* role, const char* shownPath);
// The role and path a file was named with; both empty for an unnamed file.
std::string PFFileRole(PFFile file);
std::string PFFileShownPath(PFFile file);

// Waits of the file layer (a pipe's writer or reader, room in a pipe) end with 104 once the
// cancel flag given to this thread's scope is set, or once every wait is stopped.
class PFStopScope {
 public:
  explicit PFStopScope(const std::atomic<int32_t>* cancel);
  ~PFStopScope();
  PFStopScope(const PFStopScope&) = delete;
  PFStopScope& operator=(const PFStopScope&) = delete;

 private:
  const std::atomic<int32_t>* saved_;
};
// true: every wait of every thread ends now (a program asked to end); false: waits go on again.
void PFStopAllWaits(bool stop);
// true when this thread's waits are to end.
bool PFWaitIsStopped();
// A file that keeps nothing: writes only count, so a save through it measures the bytes the
// save gives (its position and size are the bytes written). Reading it gives 418.
ErrorNumber PFOpenCountingFile(PFFile* fileOut);
ErrorNumber PFCreateFileFromPath(const void* path, int quiet, int wide);
ErrorNumber PFCreateNewFile(const char* path);
// Creates a new file and opens it for writing in one step. A name that exists gives 410
// without a report; other failures are reported as PFCreateFileFromPath reports them.
ErrorNumber PFCreateFileForWriting(const void* path, int wide, PFFile* fileOut);
// The same, with the file named as PFOpenFileNamed names it (also in the report of a failed
// creation): a temporary file carries the name of the file it becomes.
ErrorNumber PFCreateFileForWritingNamed(const void* path, int wide, PFFile* fileOut,
                                        const char* role, const char* shownPath);
// PFCreateFileFromPath, a failure reported naming the file as above.
ErrorNumber PFCreateFileFromPathNamed(const void* path, int quiet, int wide, const char* role,
                                      const char* shownPath);
ErrorNumber PFRead(PFFile file, int32_t* countInOut, void* buffer);
// Reads at offset without moving the file's position (one system call, no seek); otherwise as
// PFRead. A negative offset is an error (403), as a move there would be.
ErrorNumber PFReadAt(PFFile file, int64_t offset, int32_t* countInOut, void* buffer);
ErrorNumber PFWrite(PFFile file, int32_t count, const void* buffer);
ErrorNumber PFSetPos(PFFile file, int64_t offset, int32_t mode);
ErrorNumber PFGetPos(PFFile file, int64_t* positionOut);
ErrorNumber PFGetSize(PFFile file, int64_t* sizeOut);
ErrorNumber PFCloseFile(PFFile file);
ErrorNumber PFDeleteFile(const char* path);
void PFSetOwnerStream(PFFile file, SBStream stream);
int PFIsBadFile(PFFile file);

// File choosers (through the user-interface layer).
ErrorNumber PFChoosePdfFile(PFPath* pathOut, int ignored, const char* title);
ErrorNumber PFChooseSavePdfFile(PFPath* pathOut, const char* title, const char* initialName);

// Name and text functions.
int PFStripPdfExtension(void* text, void* extensionOut, int wide);
void PFInsertBeforeExtension(const void* suffix, void* text, int wide);
void PFSanitizeFileName(void* name, int wide);
int PFIsUnicodeText(const unsigned char* bytes);
// wideOut holds byteLength units; it is cleared first, so the result is terminated.
int32_t PFUnicodeTextToWide(char16_t* wideOut, const unsigned char* bytes, int32_t byteLength);
// Narrow text is UTF-8; bytes that are not UTF-8 are Latin-1 characters. wideOut must hold
// strlen(narrow) + 1 units (the result never has more units than the text has bytes).
int32_t PFAnsiToWide(char16_t* wideOut, const char* narrow);
// UTF-8 output needs up to 3 bytes per UTF-16 unit and a terminator: narrowOut must hold
// 3 * length + 1 bytes. PFWideToAnsiN writes at most size bytes (terminator included) and
// never cuts a character.
void PFWideToAnsi(const char16_t* wide, char* narrowOut);
void PFWideToAnsiN(const char16_t* wide, char* narrowOut, int32_t size);
// One byte per unit (the low byte); narrowOut holds length + 1 bytes.
void PFWideToAnsiLow(const char16_t* wide, char* narrowOut);
void PFWideToUnicodeText(const char16_t* wide, unsigned char* bytesOut, int32_t* countOut);
// wideOut holds kPFRelativePathUnits units; a longer result is cut there. It may be the same
// buffer as target.
constexpr int32_t kPFRelativePathUnits = 1024;
void PFMakeRelativePath(char16_t* wideOut, const void* target, const void* base, int targetWide,
                        int baseWide);

// A path as UTF-8 text (UTF-16 paths converted); empty for null.
std::string PFPathText(const void* path, int wide);
// The same with every '\' turned into '/', as the system takes it.
std::string PFSystemPath(const void* path, int wide);
// Renames a file without ever replacing one (system paths): 0, or the errno of the failure
// (EEXIST: the name is taken; EXDEV: another file system).
int PFRenameNoReplace(const std::string& from, const std::string& to);
// The system's message for an errno value, at most maxChars bytes.
std::string PFSystemMessage(int error, size_t maxChars);
