// The host's side of the viewer's window: fills the window's model (platform/viewer/
// viewer_window.h) from the host and runs the window. The graphical back end when the program was
// built with one and a display is there; otherwise one line on standard error and status 1.
// screenshot: draw the window once into that PNG file and end.
#pragma once

#include <string>

struct VwWinShots;
int ViewerWindowRun(int argc, char** argv, const VwWinShots& shots);
