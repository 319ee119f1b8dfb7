/*
 * Builds the command-line program's main window and handles its messages. CliMainWindowClass fills
 * a class record with menus and accelerators and points it at MainWndProc. MainWndProc paints
 * text, turns close into destroy and destroy into a quit, and sends each menu command to Command.
 * Command maps every id to an interactive split, a watched-folder start, a logging or memory
 * action, or the about box. An id that is in the menu but not in Command's switch reaches the
 * default case and does nothing.
 */
#include "apps/cli/cli_window.h"

#include "apps/cli/cli_engine_calls.h"
#include "engine/job/split_job_table.h"
#include "engine/split/control_file.h"
#include "engine/split/split_pages.h"
#include "engine/watch/watched_folder.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"
#include "platform/ui/ui_queue.h"

UIWindowClass CliMainWindowClass() {
  UIWindowClass windowClass;
  windowClass.className = kCliWindowClassName;
  windowClass.title = kCliWindowTitle;
  windowClass.proc = &MainWndProc;
  windowClass.menu = {
      {"&File", {{kCliCmdExit, "E&xit"}}},
      {"Manual",
       {{kCliCmdControlFile, "Split Single PDF by Control File"},
        {kCliCmdControlFileFullPath, "Split Single PDF by Control File - full path"},
        {kCliCmdSinglePages, "Split Single PDF into Single Pages"},
        {kCliCmdCoordinateFile, "Split Single PDF by Coordinate File"},
        {kCliCmdBookmarks, "Split Single PDF by Bookmarks"}}},
      {"Watched Folder",
       {{kCliCmdWatchPages, "Split Into Single Pages"},
        {kCliCmdWatchControlFile, "Split by Control File"}}},
      {"Debug",
       {{kCliCmdParsePage, "Parse a page"},
        {kCliCmdLogPage, "Log a page"},
        {kCliCmdStartLogging, "Start Logging"},
        {kCliCmdMemoryStats, "Write memory usage stats to log"},
        {kCliCmdLogFirstPage, "Log contents of first page of a file"},
        {kCliCmdParseFirstPage, "Parse first page of a file"},
        {kCliCmdParseEveryPage, "Parse every page of a file"},
        {kCliCmdOpenFile, "Open a file"}}},
      {"&Help", {{kCliCmdAbout, "&About ..."}}},
  };
  // '?' and '/' both reach the same about command as the Help menu's item.
  windowClass.accelerators = {{'?', true, kCliCmdAbout}, {'/', true, kCliCmdAbout}};
  return windowClass;
}

// Tries two spellings of one path in turn. A path that cannot be made is skipped, an open error is
// reported, and each path that was made is destroyed.
void DebugOpenTestFile(UIModule, UIWindow) {
  for (const char* path : {"c:\\test\\test.pdf", "c:/test/test.pdf"}) {
    LogText("Opening ");
    LogText(path);
    LogText("\r\n");
    PFPath file = PFCreatePath(path, 0, SRC_LINE_FILE);
    if (file == nullptr) continue;
    PFFile opened = nullptr;
    // The file is opened only to test that it opens: on success it is closed at once.
    const ErrorNumber err = PFOpenFile(file, &opened, kPFRead, 0);
    if (err != 0) {
      ReportError(err, SRC_LINE_FILE);
    } else {
      PFCloseFile(opened);
    }
    PFDestroyPath(file);
  }
  LogText("Done\r\n");
}

namespace {

// Checks the watched-folder table for room before any dialog runs; the dialog then gets a null job
// slot and the caller's file pattern.
void StartWatchedFolder(UIModule module, UIWindow window, WatchMode mode, const char* pattern) {
  if (WatchedFolderCanAdd(module, window) != 0) {
    SplitJob* job = nullptr;
    WatchedFolderInteractive(module, window, &job, mode, pattern);
  } else {
    // The table's own warning came first: the user sees both.
    ShowWarningNoOwner(kTextTooManyWatched);
  }
}

// The numeric arguments choose variants: the control-file item and its full-path item differ only
// in the first one (0 against 1). Unknown ids are ignored.
void Command(UIWindow window, int32_t id) {
  const UIModule module = GetResourceModule();
  switch (id) {
    case kCliCmdExit: UIDestroyWindowFromAnyThread(window); break;
    case kCliCmdControlFile: SplitByControlFileInteractive(module, window, 0, 1, 1); break;
    case kCliCmdControlFileFullPath: SplitByControlFileInteractive(module, window, 1, 1, 1); break;
    case kCliCmdSinglePages: SplitIntoPagesInteractive(module, window, 0, 1); break;
    case kCliCmdCoordinateFile: SplitByCoordinateFileInteractive(module, window, 1, 0, 1); break;
    case kCliCmdBookmarks: SplitByBookmarkInteractive(module, window, 0, 1); break;
    case kCliCmdWatchPages:
      StartWatchedFolder(module, window, WatchModeSinglePages, "*.pdf");
      break;
    case kCliCmdWatchControlFile:
      StartWatchedFolder(module, window, WatchModeControlFile, "*.txt");
      break;
    case kCliCmdParsePage: DebugParsePageInteractive(module, window); break;
    case kCliCmdLogPage: DebugLogPageInteractive(module, window); break;
    case kCliCmdStartLogging: LogOpenDefault(); break;
    // Opens the default log only if it is closed, and closes it again only in that case, so a log
    // the user started stays open after the dump.
    case kCliCmdMemoryStats: {
      const int wasOpen = LogIsOpen();
      if (!wasOpen) LogOpenDefault();
      MMDumpBlocks();
      MMDumpHeaps();
      if (!wasOpen) LogClose();
      break;
    }
    case kCliCmdLogFirstPage: UIBeep(300, 300); break;
    case kCliCmdParseFirstPage: CPParseFirstPageOfFile(); break;
    case kCliCmdParseEveryPage: DebugParseAllPagesInteractive(module, window); break;
    case kCliCmdOpenFile: DebugOpenTestFile(module, window); break;
    case kCliCmdAbout: CliShowAboutBox(module); break;
    default: break;
  }
}

}  // namespace

// Close answers 1 and destroys the window. The destroy message then posts the quit with the first
// recorded error code, and every other message answers 0.
intptr_t MainWndProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
  switch (message) {
    case kUIMsgPaint:
      UIDrawText(window, kCliPaintedText);
      return 0;
    case kUIMsgDestroy:
      UIPostQuitMessage(static_cast<int32_t>(GetFirstErrorCode()));
      return 0;
    case kUIMsgClose:
      UIDestroyWindowFromAnyThread(window);
      return 1;
    case kUIMsgCommand:
      // Only the low 16 bits hold the id; every id here, from 104 to 32787, fits in them.
      Command(window, static_cast<int32_t>(wParam & 0xFFFF));
      return 0;
    default:
      return 0;
  }
}
