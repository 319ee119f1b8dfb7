// The host's side of the viewer's window: fills the window's model (platform/viewer/
// viewer_window.h) from the host and runs the window. The graphical back end when the program was
// built with one and a display is there; otherwise one line on standard error and status 1.
// screenshot: draw the window once into that PNG file and end.
#pragma once

#include <string>
#include <vector>

#include "apps/viewer-host/viewer_host.h"

struct VwWinShots;
// failures: files of the command line that did not open, each told by an alert once the window
// shows (not in a scripted run).
int ViewerWindowRun(int argc, char** argv, const VwWinShots& shots,
                    const std::vector<VHOpenFailure>& failures);

// From any thread (a signal's): the window ends as its Quit ends it, asking nothing; a window not
// made yet ends as soon as it is.
void ViewerWindowEnd();
