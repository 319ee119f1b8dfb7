// The viewer's window: a graphical back end when the program was built with one and a display is
// there; otherwise one line on standard error and status 1.
#pragma once

int ViewerWindowRun(int argc, char** argv);
