/*
 * Reports on standard error that no display is available and returns 1, when built without the Qt
 * back end.
 */
#include <cstdio>

#include "apps/viewer-host/viewer_window.h"

#ifndef QUORVEX_VIEWER_HAVE_QT
int ViewerWindowRun(int, char**) {
  std::fprintf(stderr, "quorvexviewer: no display available (built without a graphical back end)\n");
  return 1;
}
#endif
