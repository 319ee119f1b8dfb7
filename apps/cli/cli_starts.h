// The engine's start functions as the command-line dispatcher calls them: one table, so tests
// put a recorder in its place.
#pragma once

#include <cstdint>

#include "engine/job/job_kinds.h"
#include "core/types.h"

// Plain function pointers with the engine's signatures, so a test fills one with recorders; each
// dispatcher copies the current table when made, so a later swap does not reach it.
struct CliStartTable {
  // reserved is 1 from the dispatcher; the -m levels arrive already checked as read and not
  // inverted.
  ErrorNumber (*splitByBookmark)(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputFolder, int32_t lowestLevel,
                                 int32_t highestLevel, int32_t reserved, uint32_t overwrite,
                                 uint32_t updateMode);
  // The pages are zero-based: -pr 2-4 arrives as 1 and 3.
  ErrorNumber (*textExtractionRange)(UIModule instance, UIWindow parent, const char* inputPath,
                                     uint32_t shareSource, const char* outputText,
                                     int32_t firstPage, int32_t lastPage);
  ErrorNumber (*textExtraction)(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputText);
  // -xx passes an empty coordinatePath with paperSizeMode 1; -t and -x pass mode 0, and each
  // caller passes appendFlag 1.
  ErrorNumber (*splitByCoordinateFile)(UIModule instance, UIWindow parent, const char* inputPath,
                                       uint32_t shareSource, const char* coordinatePath,
                                       const char* outputFolder, int32_t digits,
                                       int32_t firstNumber, uint32_t paperSizeMode,
                                       uint32_t appendFlag, uint32_t overwrite,
                                       uint32_t updateMode);
  ErrorNumber (*splitByControlFile)(UIModule instance, UIWindow parent, const char* inputPath,
                                    uint32_t shareSource, const char* controlPath,
                                    const char* outputFolder, uint32_t deleteExisting,
                                    uint32_t appendFlag, uint32_t updateMode);
  // coordinateFile is null for -w, which runs single pages; -wc gives one with
  // WatchModeCoordinateFile. busyFolder comes before inputFolder.
  ErrorNumber (*watchedFolder)(UIModule instance, UIWindow parent, const char* coordinateFile,
                               const char* busyFolder, const char* inputFolder,
                               const char* outputFolder, const char* doneFolder,
                               const char* errorFolder, WatchMode watchMode,
                               uint32_t noSubfolder, uint32_t reserved, NamingType namingType,
                               uint32_t updateMode);
  // Instance and parent follow the paths here. firstPage is zero-based and pageCount inclusive: -r
  // 3-5 arrives as 2 and 3.
  ErrorNumber (*extractPageRange)(const char* inputPath, uint32_t shareSource,
                                  const char* outputPath, int32_t firstPage, int32_t pageCount,
                                  UIModule instance, UIWindow parent, uint32_t updateMode);
  // pageIndex is zero-based: -pa 1 arrives as 0.
  ErrorNumber (*debugParsePage)(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputText, int32_t pageIndex);
  // outputPrefix is the -o folder with the input's name joined: out/ and a.pdf give out/a_.
  ErrorNumber (*splitIntoPages)(UIModule instance, UIWindow parent, const char* outputPrefix,
                                const char* inputPath, uint32_t shareSource, int32_t digits,
                                int32_t firstNumber, uint32_t appendFlag, uint32_t overwrite,
                                uint32_t updateMode);
  // The dispatcher sets 1 before reading the tokens of a non-empty line.
  int32_t (*setBatchMode)(int32_t value);
};

// The engine's own functions .
CliStartTable CliEngineStarts();
// The table the dispatcher uses; CliEngineStarts() until a test replaces it. Returns the old one.
CliStartTable CliSetStarts(const CliStartTable& table);
const CliStartTable& CliStarts();
