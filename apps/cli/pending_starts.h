// Start functions and commands that other parts of the suite provide and that are not built yet.
// Each stand-in in pending_starts.cpp reports 103 ("Not implemented yet.") with its mode as the
// detail; replace it by the real function when that lands.
#pragma once

#include <cstdint>

#include "core/types.h"

ErrorNumber SplitByBookmarkStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputFolder, int32_t lowestLevel,
                                 int32_t highestLevel, uint32_t reserved, uint32_t overwrite,
                                 uint32_t updateMode);
ErrorNumber TextExtractionRangeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                     uint32_t shareSource, const char* outputText,
                                     int32_t firstPage, int32_t lastPage);
ErrorNumber TextExtractionStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputText);
ErrorNumber SplitByCoordinateFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                       uint32_t shareSource, const char* coordinatePath,
                                       const char* outputFolder, int32_t digits,
                                       int32_t firstNumber, uint32_t paperSizeMode,
                                       uint32_t appendFlag, uint32_t overwrite,
                                       uint32_t updateMode);
ErrorNumber DebugParsePageStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputText, int32_t pageIndex);

// Menu commands.
ErrorNumber SplitByBookmarkInteractive(UIModule instance, UIWindow parent, uint32_t overwrite,
                                       uint32_t updateMode);
ErrorNumber SplitByCoordinateFileInteractive(UIModule instance, UIWindow parent,
                                             uint32_t appendFlag, uint32_t overwrite,
                                             uint32_t updateMode);
ErrorNumber DebugParsePageInteractive(UIModule instance, UIWindow parent);
ErrorNumber DebugLogPageInteractive(UIModule instance, UIWindow parent);
ErrorNumber DebugParseAllPagesInteractive(UIModule instance, UIWindow parent);
ErrorNumber CPParseFirstPageOfFile();
// The about box, modal, without parent.
void CliShowAboutBox(UIModule instance);
