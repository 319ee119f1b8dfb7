// Developer diagnostics: parse every page of a PDF (to find pages that fail), write one page's
// text items ("parse" data) or its object tree ("log" data) to a file, and log the text items
// of a file's first page to the library trace log. The file-based tools are jobs on worker
// threads with the progress dialog; their starts never wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "platform/ui/ui.h"

inline constexpr int32_t kDebugPageNumberTemplate = 146;
inline constexpr int32_t kDebugPageNumberItem = 1036;

inline constexpr const char* kTextChoosePdf = "Choose a pdf file.";
inline constexpr const char* kTextSelectPdfToParse = "Select PDF file to parse";
inline constexpr const char* kTextSelectPdfToLog = "Select PDF file to log";
inline constexpr const char* kTextSaveParseData = "Save parse data as";
inline constexpr const char* kTextSaveLogData = "Save log data as";
inline constexpr const char* kTextPageNumberInvalid =
    "Page number is invalid or could not be read.";

// The page number last entered in the page-number dialog (1-based); -1 before any entry. Used
// on the front end's thread only.
extern std::atomic<int32_t> gDebugPageNumber;

// The page-number dialog: its procedure and a layout of template 146 for the front ends to
// register.
intptr_t DebugPageNumberDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam);
UIDialogTemplate DebugPageNumberDialogTemplate();

// Interactive tools of the front end's Debug menu. Each returns 0 once its job runs, or the
// reported failure; a cancelled choice returns 0 and starts nothing.
ErrorNumber DebugParseAllPagesInteractive(UIModule instance, UIWindow parent);
ErrorNumber DebugParsePageInteractive(UIModule instance, UIWindow parent);
ErrorNumber DebugLogPageInteractive(UIModule instance, UIWindow parent);

// Jobs that write page pageIndex (0-based) of inputPath to outputPath: its text items, or its
// object tree. The output's missing folders are made (410 when one cannot be). 0 once the job
// runs; 404 for a path beyond a job's 260 bytes and 503 when no job can be made (both reported).
ErrorNumber DebugParsePageStart(UIModule instance, UIWindow parent, const char* inputPath,
                                uint32_t shareSource, const char* outputPath, int32_t pageIndex);
ErrorNumber DebugLogPageStart(UIModule instance, UIWindow parent, const char* inputPath,
                              uint32_t shareSource, const char* outputPath, int32_t pageIndex);

// Chooses a PDF and writes its first page's text items to the trace log (each text as UTF-8,
// whole characters, at most 998 bytes), then beeps. Returns what ended it (0 on success or a
// cancelled choice).
ErrorNumber CPParseFirstPageOfFile();

// The worker threads (the job is the argument); each returns 0.
uint32_t DebugParseAllPagesWorker(void* job);
uint32_t DebugParsePageWorker(void* job);
uint32_t DebugLogPageWorker(void* job);
