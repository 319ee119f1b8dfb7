// quorvexviewer [--plug-ins FOLDER] [--headless] [FILE.pdf ...]
// Scripted runs (tests, screenshots): --run ITEM runs a menu item or button by name after the
// files are open, --page N (1-based) and --zoom PERCENT set the view, --display-list FILE writes
// what is drawn over the page, --screenshot FILE.png and --page-shot FILE.png draw the window or
// the page view into a PNG and end, --check-sizes compares page sizes with the back end's,
// --key CHILD:KEY sends a key to a child of the window and prints the status bar.
// Opens the files, loads every "*.api" of the plug-in folder (plug_ins beside the program, else
// the installed tree's, relative to the program) and shows the viewer's window. --headless
// (also the only mode without a window system) prints the menus and toolbars the plug-ins
// made, then ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/viewer-host/host_window_model.h"
#include "apps/viewer-host/viewer_host.h"
#include "platform/viewer/viewer_window.h"
#include "pdflib/memory/mm.h"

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
  MMLeakInit();
  std::string folder = VHDefaultPlugInFolder();
  bool headless = false;
  VwWinShots shots;
  std::vector<std::string> runs;
  std::string displayList;
  int page = 1, zoom = 100;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plug-ins") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      shots.window = argv[++i];
    } else if (std::strcmp(argv[i], "--page-shot") == 0 && i + 1 < argc) {
      shots.page = argv[++i];
    } else if (std::strcmp(argv[i], "--dump-menus") == 0) {
      shots.dumpMenus = true;
    } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      const std::string spec = argv[++i];
      const size_t colon = spec.find(':');
      shots.keys.emplace_back(spec.substr(0, colon),
                              colon == std::string::npos ? "" : spec.substr(colon + 1));
    } else if (std::strcmp(argv[i], "--check-sizes") == 0) {
      shots.checkSizes = true;
    } else if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc) {
      runs.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--display-list") == 0 && i + 1 < argc) {
      displayList = argv[++i];
    } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      page = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
      zoom = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  VHInit();
  for (const VHPlugInResult& result : VHLoadPlugIns(folder)) {
    if (!result.loaded) {
      std::fprintf(stderr, "quorvexviewer: plug-in %s not loaded: %s\n", result.path.c_str(),
                   result.failure.c_str());
    }
  }
  for (const std::string& file : files) VHOpenDocument(file);
  if (!VHDocuments().empty()) {
    VwDocView active = VHDocuments().back();
    VHGoToPage(active, page - 1);
    VHSetZoom(active, zoom);
  }
  for (const std::string& item : runs) {
    if (!VHMenuItemRun(item)) VHButtonRun(item);
  }
  if (!displayList.empty() && !VHDocuments().empty()) WriteDisplayList(displayList);
  int status = 0;
  if (headless) {
    PrintHeadless();
  } else {
    status = ViewerWindowRun(argc, argv, shots);
  }
  VHShutdown();
  return status;
}
