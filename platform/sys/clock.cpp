/*
 * Supplies tick counts, local time and sleeps. Both local-time calls read a replaceable clock
 * function kept under a mutex, so a test can fix the time with PlatformSetClock while other
 * threads read it. The tick count comes from the steady clock and ignores that override.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex gClockLock;
std::function<time_t()> gClock;
}  // namespace

uint32_t PlatformTickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // 2^32 ms wraps after about 49.7 days; PlatformTicksElapsed's unsigned subtraction still gives
  // the right difference across one wrap.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

struct tm PlatformLocalTime() {
  time_t now;
  {
    std::lock_guard<std::mutex> lock(gClockLock);
    // An empty function tests false, so the real time is used.
    now = gClock ? gClock() : time(nullptr);
  }
  struct tm result {};
  localtime_r(&now, &result);
  return result;
}

struct tm PlatformLocalTimeMs(int32_t* millisecondsOut) {
  time_t now;
  int32_t milliseconds = 0;
  {
    std::lock_guard<std::mutex> lock(gClockLock);
    if (gClock) {
      now = gClock();
    } else {
      struct timespec wall {};
      clock_gettime(CLOCK_REALTIME, &wall);
      now = wall.tv_sec;
      milliseconds = static_cast<int32_t>(wall.tv_nsec / 1000000);
    }
  }
  struct tm result {};
  localtime_r(&now, &result);
  if (millisecondsOut != nullptr) *millisecondsOut = milliseconds;
  return result;
}

void PlatformSetClock(std::function<time_t()> clock) {
  std::lock_guard<std::mutex> lock(gClockLock);
  gClock = std::move(clock);
}

void PlatformSleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
