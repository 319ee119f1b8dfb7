// The engine's calls of modes that other work builds (bookmarks, coordinate file, file size,
// watched folders), declared with their final signatures. Until they land they stand in
// pending_starts.cpp; when they do, include their own headers here instead and delete the stubs.
#pragma once

#include <cstdint>
#include <string>

#include "core/error_numbers.h"
#include "core/types.h"
#include "engine/job/job_kinds.h"
#include "engine/job/split_job.h"

ErrorNumber SplitByBookmarkStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputFolder, int32_t lowestLevel,
                                 int32_t highestLevel, int32_t reserved, uint32_t overwrite,
                                 uint32_t updateMode);
ErrorNumber SplitByCoordinateFileStart(UIModule instance, UIWindow parent, const char* inputPath,
                                       uint32_t shareSource, const char* coordinatePath,
                                       const char* outputFolder, int32_t digits,
                                       int32_t firstNumber, uint32_t paperSizeMode,
                                       uint32_t appendFlag, uint32_t overwrite,
                                       uint32_t updateMode);
ErrorNumber SplitByFileSizeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputBaseName, uint32_t shareSource,
                                 int32_t sizeLimitKb, uint32_t appendFlag, uint32_t overwrite,
                                 uint32_t updateMode);

ErrorNumber WatchedFolderInteractive(UIModule instance, UIWindow parent, SplitJob** jobOut,
                                     WatchMode mode, const char* pattern);
void WatchedFolderLoadSettings();
void WatchedFolderSaveSettings();
// The coordinate file of a mode-303 watched folder, set by the windowed program.
extern std::string gWatchedFolderCoordinateFile;

// The program's own templates that come with those modes (watched-folder set-up 129, watcher
// 138, page number 146, bookmark levels 147): registered under module when they exist.
void PendingRegisterEngineTemplates(UIModule module);
