// Time services in place of the Windows tick count and local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

// Milliseconds of the monotonic clock, truncated to 32 bits like a tick count.
uint32_t PlatformTickCount();

// Wrap-safe comparison of two tick counts: milliseconds from earlier to later.
inline uint32_t PlatformTicksElapsed(uint32_t earlier, uint32_t later) { return later - earlier; }

// Local broken-down time of now. Tests replace the clock with PlatformSetClock.
struct tm PlatformLocalTime();
void PlatformSetClock(std::function<time_t()> clock);  // empty function restores the real one
// The same with the milliseconds of the second (0 while a test clock is set).
struct tm PlatformLocalTimeMs(int32_t* millisecondsOut);

void PlatformSleepMs(uint32_t milliseconds);
