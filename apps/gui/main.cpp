// quorvexgui: the windowed program. It needs a display and the graphical back end; without
// either it says so on standard error and ends with status 1, storing nothing.
#include <cstdio>

#include "apps/common/end_signals.h"
#include "apps/gui/gui_app.h"
#include "apps/gui/gui_resources.h"
#include "pdflib/memory/mm.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
  // First of all: a signal at any moment from here on is taken alike.
  BlockEndSignals();
#ifdef QUORVEX_HAVE_QT
  if (UIQtDisplayAvailable()) {
    // Ends (its thread stopped and joined) before the back end and the program's globals go.
    const auto endSignals = GuiWatchEndSignals();
    MMLeakInit();
    GuiRegisterResources(gGuiInstance);
    return UIQtRun(argc, argv, [] { return GuiRun(); });
  }
  std::fprintf(stderr, "quorvexgui: no display (set DISPLAY or WAYLAND_DISPLAY)\n");
#else
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "quorvexgui: built without a graphical back end\n");
#endif
  return 1;
}
