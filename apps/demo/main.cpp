// quorvexdemo: the automation demo. It needs a display and the graphical back end; without
// either it says so on standard error and ends with status 1.
#include <cstdio>

#include "apps/demo/demo_form.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#ifdef QUORVEX_HAVE_QT
  if (UIQtDisplayAvailable()) return UIQtRun(argc, argv, [] { return DemoRun(); });
  std::fprintf(stderr, "quorvexdemo: no display (set DISPLAY or WAYLAND_DISPLAY)\n");
#else
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "quorvexdemo: built without a graphical back end\n");
#endif
  return 1;
}
