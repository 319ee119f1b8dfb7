// SIGINT and SIGTERM end a program as closing its main window does; a second one ends it at
// once. Both are blocked in every thread and taken by one thread of their own, so no signal
// handler ever runs inside the program's code.
#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/types.h"

// A program's exit status for the number that ended it: its low 8 bits; 255 for a non-zero number
// whose low byte is 0 (the full number goes where a script can read it).
int ExitStatusOf(ErrorNumber number);

// Blocks both signals in the calling thread. main calls it first of all: every thread made
// afterwards inherits the block, and a signal that comes before the watch below exists stays
// pending until the watch takes it. Being blocked, a signal is kept even where the disposition
// inherited says "ignore" (a script's "prog &" ignores SIGINT), so it acts at any moment alike.
void BlockEndSignals();

// Takes both signals on a thread of its own for as long as it lives. The first runs firstSignal
// on that thread; the second runs secondSignal when there is one; the next ends the process at
// once with the status that exitStatus gives (exitStatus may first say what the end leaves
// behind). Its end stops that thread and waits for it, so that nothing the callbacks use can be
// destroyed under it: keep it alive no longer than what they touch. A signal that comes after
// its end stays blocked and is never acted on.
class EndSignalWatch {
 public:
  EndSignalWatch(std::function<void()> firstSignal, std::function<int()> exitStatus);
  EndSignalWatch(std::function<void()> firstSignal, std::function<void()> secondSignal,
                 std::function<int()> exitStatus);
  ~EndSignalWatch();
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

 private:
  void Watch();

  std::function<void()> firstSignal_;
  std::function<void()> secondSignal_;
  std::function<int()> exitStatus_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A write past the file-size limit (ulimit -f) fails with EFBIG instead of killing the program
// with SIGXFSZ: the failure is then reported with the file's name and its cut-short file
// removed. Every program that writes files calls it first of all.
void IgnoreFileSizeSignal();
