// quorvexgui: the windowed program. It needs a display and the graphical back end; without
// either it says so on standard error and ends with status 1, storing nothing. --help and
// --version print and end at once, without a window or a display.
#include <cstdio>
#include <string>

#include "apps/common/end_signals.h"
#include "apps/common/standard_switches.h"
#include "apps/common/usage_guide.h"
#include "apps/gui/gui_app.h"
#include "apps/gui/gui_resources.h"
#include "pdflib/memory/mm.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/ui_qt_module.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: quorvexgui\n"
    "Opens the windowed program: a dialog that splits a PDF by one of six methods, or starts a\n"
    "watched folder. It needs a display (DISPLAY or WAYLAND_DISPLAY).\n"
    "  --help     prints this text and ends (also -help, -? and /?)\n"
    "  --version  prints the program's name and version and ends\n";

}  // namespace

int main(int argc, char** argv) {
  // First of all: a signal at any moment from here on is taken alike.
  BlockEndSignals();
  IgnoreFileSizeSignal();
  if (AnswerStandardQuestion(argc, argv, "quorvexgui",
                             [] { return std::string(kUsage) + UsageUserGuideLine(); })) {
    return 0;
  }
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
