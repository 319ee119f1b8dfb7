/*
 * Implements gated thread handles over pthreads. Creation allocates one shared record with two
 * references, one for the handle and one for the thread. The thread waits on the record's
 * condition variable until Resume, Close or JoinAndClose opens the gate, runs the body unless it
 * was abandoned, then stores the exit code and sets ended. Wait blocks on that flag and joins the
 * pthread once, guarded by joined. Close detaches a thread not yet joined and drops the handle's
 * reference; whichever Release comes last deletes the record.
 */
#include "platform/sys/thread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Shared by the handle and the running thread; whichever lets go last frees it, so a closed
// (detached) handle never leaves the thread with a dangling record.
struct PlatformThreadRec {
  pthread_t thread{};
  uint32_t id = 0;
  PlatformThreadProc proc = nullptr;
  void* argument = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  bool gateOpen = false;
  bool abandoned = false;  // closed before its gate opened: the body never runs
  bool ended = false;
  bool joined = false;
  uint32_t exitCode = 0;
  // One reference for the handle, dropped by PlatformThreadClose, and one for the thread, dropped
  // at the end of ThreadMain.
  std::atomic<int32_t> references{2};
};

namespace {

std::atomic<uint32_t> gNextThreadId{1};
std::atomic<int32_t> gThreadsRunning{0};
thread_local uint32_t tThreadId = 0;

uint32_t NewThreadId() {
  uint32_t id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  // When the counter wraps to 0 it is skipped, because PlatformThreadCurrentId reads a
  // thread-local 0 as "no id yet".
  if (id == 0) id = gNextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

void Release(PlatformThreadRec* record) {
  if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete record;
}

void* ThreadMain(void* argument) {
  auto* record = static_cast<PlatformThreadRec*>(argument);
  tThreadId = record->id;
  bool run;
  {
    std::unique_lock<std::mutex> lock(record->lock);
    // The gate is opened by Resume, Close or JoinAndClose; abandoned is read under the same lock,
    // so a close that comes before any resume keeps the body from running.
    record->changed.wait(lock, [record] { return record->gateOpen; });
    run = !record->abandoned;
  }
  const uint32_t exitCode = run ? record->proc(record->argument) : 0;
  {
    std::lock_guard<std::mutex> lock(record->lock);
    record->exitCode = exitCode;
    record->ended = true;
  }
  record->changed.notify_all();
  // After this the record is not touched again: when the handle was closed already, it is freed
  // here.
  Release(record);
  gThreadsRunning.fetch_sub(1, std::memory_order_acq_rel);
  return nullptr;
}

}  // namespace

PlatformThread PlatformThreadCreateSuspended(PlatformThreadProc proc, void* argument,
                                             size_t stackBytes, uint32_t* threadIdOut) {
  if (proc == nullptr) return nullptr;
  auto* record = new PlatformThreadRec;
  record->id = NewThreadId();
  record->proc = proc;
  record->argument = argument;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete record;
    return nullptr;
  }
  if (stackBytes != 0) {
    // A requested size below PTHREAD_STACK_MIN is raised to it; a request of 0 keeps the default
    // stack.
    pthread_attr_setstacksize(&attributes, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN));
  }
  // Counted before pthread_create, so the new thread's decrement in ThreadMain cannot come first;
  // taken back when creation fails.
  gThreadsRunning.fetch_add(1, std::memory_order_acq_rel);
  const int created = pthread_create(&record->thread, &attributes, ThreadMain, record);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    gThreadsRunning.fetch_sub(1, std::memory_order_acq_rel);
    delete record;
    return nullptr;
  }
  if (threadIdOut != nullptr) *threadIdOut = record->id;
  return record;
}

int PlatformThreadResume(PlatformThread thread) {
  if (thread == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(thread->lock);
    thread->gateOpen = true;
  }
  thread->changed.notify_all();
  return 1;
}

int PlatformThreadWait(PlatformThread thread, uint32_t timeoutMs) {
  if (thread == nullptr) return 0;
  {
    std::unique_lock<std::mutex> lock(thread->lock);
    auto hasEnded = [thread] { return thread->ended; };
    if (timeoutMs == kPlatformWaitForever) {
      thread->changed.wait(lock, hasEnded);
    } else if (!thread->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasEnded)) {
      return 0;
    }
    // A second waiter, or a later Wait after an earlier success, returns without joining, since a
    // pthread may be joined only once.
    if (thread->joined) return 1;
    thread->joined = true;
  }
  // Outside the lock: ended is set before ThreadMain returns, so the join may still wait briefly
  // for the thread to finish.
  pthread_join(thread->thread, nullptr);
  return 1;
}

uint32_t PlatformThreadExitCode(PlatformThread thread) {
  if (thread == nullptr) return 0;
  std::lock_guard<std::mutex> lock(thread->lock);
  // Reads 0 until ended is set, so a running thread and a body that returned 0 look alike.
  return thread->ended ? thread->exitCode : 0;
}

void PlatformThreadClose(PlatformThread thread) {
  if (thread == nullptr) return;
  bool joined;
  {
    std::lock_guard<std::mutex> lock(thread->lock);
    if (!thread->gateOpen) {
      thread->abandoned = true;
      thread->gateOpen = true;
    }
    joined = thread->joined;
  }
  thread->changed.notify_all();
  // A joined pthread is not detached; an unjoined one is detached so that its resources go when it
  // ends.
  if (!joined) pthread_detach(thread->thread);
  Release(thread);
}

void PlatformThreadJoinAndClose(PlatformThread thread) {
  if (thread == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(thread->lock);
    // An unopened gate is opened as abandoned, otherwise the wait below would block forever on a
    // thread held at its gate.
    if (!thread->gateOpen) {
      thread->abandoned = true;
      thread->gateOpen = true;
    }
  }
  thread->changed.notify_all();
  PlatformThreadWait(thread, kPlatformWaitForever);
  PlatformThreadClose(thread);
}

int32_t PlatformThreadsRunning() { return gThreadsRunning.load(std::memory_order_acquire); }

uint32_t PlatformThreadCurrentId() {
  // Threads not made here, the main one included, get an id on their first call, from the same
  // counter as created threads.
  if (tThreadId == 0) tThreadId = NewThreadId();
  return tThreadId;
}
