// SIGINT and SIGTERM end a program as closing its main window does; a second one ends it at
// once. Both are blocked in every thread and taken by one thread of their own, so no signal
// handler ever runs inside the program's code.
#pragma once

#include <functional>

#include "core/types.h"

// A program's exit status for the number that ended it: its low 8 bits; 255 for a non-zero number
// whose low byte is 0 (the full number goes where a script can read it).
int ExitStatusOf(ErrorNumber number);

// Blocks both signals in the calling thread. Call it before any other thread exists: every
// thread made afterwards inherits the block.
void BlockEndSignals();

// Blocks both signals, then starts the thread that takes them. The first runs firstSignal on that
// thread; the next ends the process at once with the status that exitStatus gives.
void WatchEndSignals(std::function<void()> firstSignal, std::function<int()> exitStatus);
