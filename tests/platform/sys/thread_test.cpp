#include "platform/sys/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "tests/support/wait_until.h"

namespace thread_test {

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<uint32_t> seenId{0};
  uint32_t exitCode = 0;
};

uint32_t ProbeBody(void* argument) {
  auto* probe = static_cast<Probe*>(argument);
  const uint32_t exitCode = probe->exitCode;
  probe->seenId = PlatformThreadCurrentId();
  probe->runs.fetch_add(1);  // the last touch: a test may let the probe go from here
  return exitCode;
}

// Touches most of an 8 MB stack: a default-sized thread stack (often 8 MB, but not always, and
// less under sanitizers' accounting) is not what the workers may rely on.
uint32_t DeepStackBody(void* argument) {
  constexpr size_t kBytes = 6u << 20;
  volatile char block[kBytes];
  for (size_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<char>(i);
  static_cast<std::atomic<int>*>(argument)->store(block[4096] == static_cast<char>(4096) ? 1 : 2);
  return 0;
}

TEST(PlatformThread, RunsOnlyAfterItsGateOpensAndGivesItsExitCode) {
  Probe probe;
  probe.exitCode = 417;
  uint32_t id = 0;
  PlatformThread thread = PlatformThreadCreateSuspended(ProbeBody, &probe, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(PlatformThreadWait(thread, 100), 0);  // still behind its gate
  EXPECT_EQ(probe.runs.load(), 0);
  EXPECT_EQ(PlatformThreadExitCode(thread), 0u);

  EXPECT_EQ(PlatformThreadResume(thread), 1);
  EXPECT_EQ(PlatformThreadWait(thread, kPlatformWaitForever), 1);
  EXPECT_EQ(PlatformThreadWait(thread, 0), 1);  // waiting again on an ended thread is fine
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_EQ(probe.seenId.load(), id);  // the id the creator got is the thread's own
  EXPECT_EQ(PlatformThreadExitCode(thread), 417u);
  PlatformThreadClose(thread);
}

TEST(PlatformThread, AClosedHandleLetsTheThreadRunOnAndFreeItself) {
  Probe probe;
  PlatformThread thread = PlatformThreadCreateSuspended(ProbeBody, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  PlatformThreadResume(thread);
  PlatformThreadClose(thread);  // detached; the leak checker sees its record go
  EXPECT_TRUE(testsupport::WaitUntil([&] { return probe.runs.load() != 0; }))
      << "the detached thread never ran";
  EXPECT_EQ(probe.runs.load(), 1);
}

// The thread has ended (it no longer counts as running) without running its body.
TEST(PlatformThread, AHandleClosedBeforeResumeNeverRunsItsBody) {
  const int32_t before = PlatformThreadsRunning();
  Probe probe;
  PlatformThread thread = PlatformThreadCreateSuspended(ProbeBody, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  PlatformThreadClose(thread);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return PlatformThreadsRunning() <= before; }))
      << "the thread never ended";
  EXPECT_EQ(probe.runs.load(), 0);
}

// A probe whose body runs only once the thread that waits for it is asleep in its wait.
struct WaitedProbe {
  Probe probe;
  pid_t waiter;
};

uint32_t WaitedProbeBody(void* argument) {
  auto* waited = static_cast<WaitedProbe*>(argument);
  const pid_t waiter = waited->waiter;
  EXPECT_TRUE(testsupport::WaitUntil([waiter] { return testsupport::ThreadIsAsleep(waiter); }))
      << "nobody waited for the thread";
  return ProbeBody(&waited->probe);
}

TEST(PlatformThread, JoinAndCloseReturnsOnlyAfterTheThreadEnded) {
  const int32_t before = PlatformThreadsRunning();
  WaitedProbe ran{{}, testsupport::CurrentTid()};
  Probe gated;
  PlatformThread running = PlatformThreadCreateSuspended(WaitedProbeBody, &ran, 0, nullptr);
  PlatformThread neverOpened = PlatformThreadCreateSuspended(ProbeBody, &gated, 0, nullptr);
  ASSERT_NE(running, nullptr);
  ASSERT_NE(neverOpened, nullptr);
  EXPECT_GE(PlatformThreadsRunning(), 2);
  PlatformThreadResume(running);
  PlatformThreadJoinAndClose(running);
  EXPECT_EQ(ran.probe.runs.load(), 1);  // its body is over, not merely started
  PlatformThreadJoinAndClose(neverOpened);
  EXPECT_EQ(gated.runs.load(), 0);  // a closed gate never runs the body, and does not hang
  EXPECT_LE(PlatformThreadsRunning(), before);
  PlatformThreadJoinAndClose(nullptr);
}

TEST(PlatformThread, WorkerStackHoldsSixMegabytes) {
  std::atomic<int> result{0};
  PlatformThread thread =
      PlatformThreadCreateSuspended(DeepStackBody, &result, kPlatformWorkerStackBytes, nullptr);
  ASSERT_NE(thread, nullptr);
  PlatformThreadResume(thread);
  EXPECT_EQ(PlatformThreadWait(thread, kPlatformWaitForever), 1);
  PlatformThreadClose(thread);
  EXPECT_EQ(result.load(), 1);
}

TEST(PlatformThread, NullHandlesAndBodiesAreRefused) {
  EXPECT_EQ(PlatformThreadCreateSuspended(nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(PlatformThreadResume(nullptr), 0);
  EXPECT_EQ(PlatformThreadWait(nullptr, 0), 0);
  EXPECT_EQ(PlatformThreadExitCode(nullptr), 0u);
  PlatformThreadClose(nullptr);
}

TEST(PlatformThread, CurrentIdsAreStableNonZeroAndDistinct) {
  const uint32_t mine = PlatformThreadCurrentId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(PlatformThreadCurrentId(), mine);
  std::set<uint32_t> ids{mine};
  for (int i = 0; i < 8; ++i) {
    uint32_t other = 0;
    std::thread([&other] { other = PlatformThreadCurrentId(); }).join();
    EXPECT_TRUE(ids.insert(other).second) << "id " << other << " was given twice";
  }
}

}  // namespace thread_test
