// The graphical back end over Qt 6 Widgets. This header includes no Qt, so a program's main can
// start the back end without itself including Qt.
#pragma once

#include <functional>

// UIQtDisplayAvailable, which needs no Qt.
#include "platform/ui/ui_qt_module.h"

// Makes the application object on the calling thread (which becomes the thread of every
// widget), installs the back end, runs body from the event loop and returns its result once it
// returns. The headless back end comes back at the end.
int UIQtRun(int argc, char** argv, const std::function<int()>& body);

// For a program whose own thread runs a message loop of its own (the command-line program):
// the calling thread makes the application object and serves the widgets, while body runs on a
// thread of its own; returns body's result once it returns. Qt sees only the program's name.
int UIQtRunBeside(const char* programName, const std::function<int()>& body);
