// Thread handles. A job record holds the handle of its worker or poll thread; the thread itself
// is a pthread with its own stack, created behind a start gate.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformThreadRec;
using PlatformThread = PlatformThreadRec*;  // null: no thread

// The body of a thread; its result is the thread's exit code.
using PlatformThreadProc = uint32_t (*)(void* argument);

// Stack of the split workers and watched-folder threads.
inline constexpr size_t kPlatformWorkerStackBytes = 8388608;

// Waits without a time limit.
inline constexpr uint32_t kPlatformWaitForever = 0xFFFFFFFFu;

// A thread that waits behind its start gate until PlatformThreadResume opens it ("created
// suspended"). threadIdOut (may be null) gets its id, the one PlatformThreadCurrentId gives on
// it. Null when the thread cannot be made.
PlatformThread PlatformThreadCreateSuspended(PlatformThreadProc proc, void* argument,
                                             size_t stackBytes, uint32_t* threadIdOut);

// Opens the gate; 1 done (also when it was open already), 0 for a null handle.
int PlatformThreadResume(PlatformThread thread);

// Waits up to timeoutMs for the thread's end; 1 once it has ended (and is joined), 0 on time-out
// or for a null handle. The handle stays valid until PlatformThreadClose.
int PlatformThreadWait(PlatformThread thread, uint32_t timeoutMs);

// The exit code of an ended thread; 0 while it runs.
uint32_t PlatformThreadExitCode(PlatformThread thread);

// Closes the handle: a thread not waited for is detached and frees its own record when it ends.
// A thread whose gate was never opened ends at once without running its body.
void PlatformThreadClose(PlatformThread thread);

// Waits for the thread's end without a time limit, then closes the handle. A thread whose gate
// was never opened ends at once without running its body. Null is ignored.
void PlatformThreadJoinAndClose(PlatformThread thread);

// Threads made here whose body has not yet returned (the gate-waiting ones included).
int32_t PlatformThreadsRunning();

// A process-wide number of the calling thread, never 0 and never used again by another thread.
uint32_t PlatformThreadCurrentId();
