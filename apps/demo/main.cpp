// quorvexdemo: the automation demo. It needs a display and the graphical back end; without
// either it says so on standard error and ends with status 1. --help prints the usage and
// --version the version; it takes no other argument. SIGINT and SIGTERM close the form as its
// close box does; a second one ends the program at once.
#include <cstdio>
#include <string>

#include "apps/common/end_line.h"
#include "apps/common/end_signals.h"
#include "apps/common/standard_switches.h"
#include "apps/common/usage_guide.h"
#include "apps/demo/demo_form.h"
#include "core/error_numbers.h"
#include "platform/ui/ui_modal.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/ui_qt_module.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: quorvexdemo\n"
    "Shows the automation demo's form: \"Run...\" creates the object VORNQuorvex.VORNQuorvex\n"
    "(register libquorvex-com.so with quorvex-register first) and shows its version.\n"
    "  --help     prints this text and ends (also -help, -? and /?)\n"
    "  --version  prints the program's name and version and ends\n";

}  // namespace

int main(int argc, char** argv) {
  // First of all: a signal at any moment from here on is taken alike.
  BlockEndSignals();
  if (AnswerStandardQuestion(argc, argv, "quorvexdemo",
                             [] { return std::string(kUsage) + UsageUserGuideLine(); })) {
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr,
                 "quorvexdemo: unknown argument \"%s\"; quorvexdemo --help says what it takes\n",
                 argv[1]);
    return ExitStatusOf(kErrBadCommandLine);
  }
#ifdef QUORVEX_HAVE_QT
  if (UIQtDisplayAvailable()) {
    std::string why;
    const UIQtModuleTable* qt = UIQtModuleLoad(&why);
    if (qt == nullptr) {
      std::fprintf(stderr, "quorvexdemo: %s\n", why.c_str());
      return 1;
    }
    // Before the widgets' threads exist: every thread leaves the two signals to the watcher.
    // Ends (its thread stopped and joined) before the program's globals go.
    const EndSignalWatch endSignals([] { UIEndModalRuns(); },
                                    [] { return SayEndedAtOnce("quorvexdemo"); });
    return qt->run(argc, argv, [] { return DemoRun(); });
  }
  std::fprintf(stderr, "quorvexdemo: no display (set DISPLAY or WAYLAND_DISPLAY)\n");
#else
  (void)argv;
  std::fprintf(stderr, "quorvexdemo: built without a graphical back end\n");
#endif
  return 1;
}
