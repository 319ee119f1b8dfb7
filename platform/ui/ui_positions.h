// Window positions: where a window's top-left corner is placed on the screen, in pixels. The
// layer keeps the position in the window's record so tests read what a back end shows.
#pragma once

#include <cstdint>

#include "core/types.h"

// Moves the window (size and stacking order stay). 0 for a null or closed window.
int UISetWindowPosition(UIWindow window, int32_t x, int32_t y);
// 1 and the position once the window was placed; 0 while it stands where the back end put it.
int UIGetWindowPosition(UIWindow window, int32_t* xOut, int32_t* yOut);

// The cascade of watcher windows: the n-th window's corner. n wraps so windows stay on screen.
inline int32_t UICascadeX(int32_t n) { return (n % 10) * 30 + 25; }
inline int32_t UICascadeY(int32_t n) { return (n % 7) * 40 + 30; }
