// The platform-file layer: paths, open files, the PDF file choosers and the library's
// file-name and text-conversion functions. Paths are narrow (UTF-8) or UTF-16 (char16_t) as a
// wide flag says; '\' and '/' are both separators.
#pragma once

#include "pdflib/core/types.h"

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

// Paths.
PFPath PFCreatePath(const void* text, int wide, int32_t line, const char* sourcePath);
void PFDestroyPath(PFPath path);
ErrorNumber PFGetPathText(PFPath path, char* buffer, int32_t size);
PFPath PFCreateTempPath(const void* path, int wide, const char* folder);

// Files. Positions are 64-bit; a negative resulting position is an error (403).
ErrorNumber PFOpenFile(const void* path, PFFile* fileOut, uint32_t flags, int wide);
ErrorNumber PFCreateFileFromPath(const void* path, int quiet, int wide);
ErrorNumber PFCreateNewFile(const char* path);
ErrorNumber PFRead(PFFile file, int32_t* countInOut, void* buffer);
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
int32_t PFUnicodeTextToWide(char16_t* wideOut, const unsigned char* bytes, int32_t byteLength);
int32_t PFAnsiToWide(char16_t* wideOut, const char* narrow);
void PFWideToAnsi(const char16_t* wide, char* narrowOut);
void PFWideToAnsiLow(const char16_t* wide, char* narrowOut);
void PFWideToUnicodeText(const char16_t* wide, unsigned char* bytesOut, int32_t* countOut);
void PFMakeRelativePath(char16_t* wideOut, const void* target, const void* base, int targetWide,
                        int baseWide);
