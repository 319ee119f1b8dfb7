// quorvexviewer [--plug-ins FOLDER] [--headless] [FILE.pdf ...]
// Scripted runs (tests, screenshots): --run ITEM runs a menu item or button by name after the
// files are open, --page N (1-based) and --zoom PERCENT set the view, --display-list FILE writes
// what is drawn over the page, --screenshot FILE.png and --page-shot FILE.png draw the window or
// the page view into a PNG and end, --check-sizes compares page sizes with the back end's,
// --key CHILD:KEY sends a key to a child of the window and prints the status bar; --status-log
// FILE appends each new text of the status bar to FILE while the window shows.
// Opens the files, loads every "*.api" of the plug-in folder (plug_ins beside the program, else
// the installed tree's, relative to the program) and shows the viewer's window. --headless
// (also the only mode without a window system) prints the menus and toolbars the plug-ins
// made, then ends. --help prints the usage, --version the version. A file that does not open
// gets no tab: an alert says why (standard error too), and the exit status is then its error
// number's low 8 bits.
// SIGINT and SIGTERM end the window as Quit does; a second one ends the program at once, with
// the "error 104" line on standard error.
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/common/end_line.h"
#include "apps/common/end_signals.h"
#include "apps/common/standard_switches.h"
#include "apps/viewer-host/command_line.h"
#include "apps/viewer-host/host_window_model.h"
#include "apps/viewer-host/viewer_host.h"
#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "platform/ui/ui_modal.h"
#include "platform/viewer/viewer_window.h"

namespace {

void PrintMenu(VwMenu menu, int depth) {
  for (const VHMenuEntry& entry : VHMenuEntries(menu)) {
    std::printf("%*s%s [%s]%s\n", depth * 2, "", entry.title.c_str(), entry.name.c_str(),
                entry.submenu == nullptr ? (VHMenuItemEnabled(entry.name) ? "" : " (disabled)")
                                         : "");
    if (entry.submenu != nullptr) PrintMenu(entry.submenu, depth + 1);
  }
}

void PrintHeadless() {
  for (VwMenu menu : VHTopMenus()) {
    std::printf("%s\n", VHMenuTitle(menu).c_str());
    PrintMenu(menu, 1);
  }
  for (const std::string& bar : VHToolbarNames()) {
    std::printf("toolbar %s\n", bar.c_str());
    for (const VHButtonInfo& button : VHToolbarButtons(bar)) {
      std::printf("  %s \"%s\"\n", button.name.c_str(), button.tip.c_str());
      for (const std::string& inner : button.flyout) std::printf("    %s\n", inner.c_str());
    }
  }
  for (VwDocView view : VHDocuments()) {
    int32_t w = 0, h = 0;
    VHPageSize(view, &w, &h);
    std::printf("document %s: %d pages, first page %dx%d\n", VHDocumentPath(view).c_str(),
                VHPageCount(view), w, h);
  }
}

// One line per item drawn over the page: kind and rectangle (a line: its two ends).
void WriteDisplayList(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  static const char* const kKinds[] = {"page", "rect", "handles", "text", "line"};
  for (const VHDrawItem& item : VHDraw(VHDocuments().back())) {
    std::fprintf(out, "%s %d %d %d %d\n", kKinds[item.kind], item.rect.left, item.rect.top,
                 item.rect.right, item.rect.bottom);
  }
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  // Coordinate files are written: a file-size limit fails the write, it does not kill.
  IgnoreFileSizeSignal();
  VHCommandLine line;
  std::string error;
  if (!VHParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error)) {
    std::fprintf(stderr, "quorvexviewer: %s; quorvexviewer --help lists the switches\n",
                 error.c_str());
    return ExitStatusOf(kErrBadCommandLine);
  }
  if (line.help) {
    std::fputs(VHUsage().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::fputs(ProgramVersionLine("quorvexviewer").c_str(), stdout);
    return 0;
  }
  // Before any thread is made, so that every thread leaves the two signals to the watcher. The
  // watch ends (its thread joined) before main returns and the globals it touches go.
  static std::atomic<bool> endAsked{false};
  std::optional<EndSignalWatch> endSignals;
  if (!line.headless) {
    endSignals.emplace(
        [] {
          endAsked.store(true);
          UIEndModalRuns();
          ViewerWindowEnd();
        },
        // The second ends it at once, its last line saying so as quorvexcl's does.
        [] { return SayEndedAtOnce("quorvexviewer"); });
  }
  MMLeakInit();
  VHInit();
  for (const VHPlugInResult& result :
       VHLoadPlugIns(line.plugIns.empty() ? VHDefaultPlugInFolder() : line.plugIns)) {
    if (!result.loaded) {
      std::fprintf(stderr, "quorvexviewer: plug-in %s not loaded: %s\n", result.path.c_str(),
                   result.failure.c_str());
    }
  }
  std::vector<VHOpenFailure> failures;
  for (const std::string& file : line.files) {
    VHOpenFailure failure;
    if (VHOpenDocumentChecked(file, &failure) != nullptr) continue;
    VHSayOpenFailure(failure);
    failures.push_back(failure);
  }
  if (!VHDocuments().empty()) {
    VwDocView active = VHDocuments().back();
    VHGoToPage(active, line.page - 1);
    VHSetZoom(active, line.zoom);
  }
  for (const std::string& item : line.runs) {
    if (!VHMenuItemRun(item)) VHButtonRun(item);
  }
  if (!line.displayList.empty() && !VHDocuments().empty()) WriteDisplayList(line.displayList);
  int status = 0;
  if (line.headless) {
    PrintHeadless();
  } else if (!endAsked.load()) {
    // Qt sees only the program's name: every argument is the viewer's.
    status = ViewerWindowRun(1, argv, line.shots, failures);
  }
  VHShutdown();
  if (status == 0 && !failures.empty()) status = ExitStatusOf(failures.front().number);
  return status;
}
