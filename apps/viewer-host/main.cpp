// quorvexviewer [--plug-ins FOLDER] [--headless | --screenshot FILE.png] [FILE.pdf ...]
// Opens the files, loads every "*.api" of the plug-in folder (plug_ins beside the program) and
// shows the viewer's window. --headless (also the only mode without a window system) prints the
// menus and toolbars the plug-ins made, then ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/viewer-host/viewer_host.h"
#include "apps/viewer-host/viewer_window.h"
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

}  // namespace

int main(int argc, char** argv) {
  MMLeakInit();
  std::string folder = VHDefaultPlugInFolder();
  bool headless = false;
  std::string screenshot;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plug-ins") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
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
  int status = 0;
  if (headless) {
    PrintHeadless();
  } else {
    status = ViewerWindowRun(argc, argv, screenshot);
  }
  VHShutdown();
  return status;
}
