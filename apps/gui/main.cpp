// quorvexgui: the windowed program. It needs a display and the graphical back end; without
// either it says so on standard error and ends with status 1, storing nothing.
#include <cstdio>
#include <string>

#include "apps/common/end_signals.h"
#include "apps/gui/gui_app.h"
#include "apps/gui/gui_resources.h"
#include "pdflib/memory/mm.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/ui_qt_module.h"
#endif

int main(int argc, char** argv) {
  // First of all: a signal at any moment from here on is taken alike.
  BlockEndSignals();
#ifdef QUORVEX_HAVE_QT
  if (UIQtDisplayAvailable()) {
    std::string why;
    const UIQtModuleTable* qt = UIQtModuleLoad(&why);
    if (qt == nullptr) {
      std::fprintf(stderr, "quorvexgui: %s\n", why.c_str());
      return 1;
    }
    // Ends (its thread stopped and joined) before the back end and the program's globals go.
    const auto endSignals = GuiWatchEndSignals();
    MMLeakInit();
    GuiRegisterResources(gGuiInstance);
    return qt->run(argc, argv, [] { return GuiRun(); });
  }
  std::fprintf(stderr, "quorvexgui: no display (set DISPLAY or WAYLAND_DISPLAY)\n");
#else
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "quorvexgui: built without a graphical back end\n");
#endif
  return 1;
}
