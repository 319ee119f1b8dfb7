// How many processors the process may use: what work shared among threads is sized by. The
// machine's count is not it: a process pinned to two CPUs (taskset), or in a container given two
// CPUs' worth of time, gains nothing from more threads than that, and each costs its memory.
#pragma once

#include <string>

// Where the count is read from. The system's own: the affinity mask of the calling thread and
// the files below "/" (proc/self/cgroup, proc/self/mountinfo and the cgroup files they lead
// to); a test gives a count and a folder of its own.
struct PlatformCpuSources {
  int affinityCpus = 0;  // CPUs in the affinity mask; 0: not known (the machine's count)
  std::string root = "/";
};

// The CPUs of the affinity mask, fewer when a cgroup's CPU quota gives less time than that:
// cgroup v2 "cpu.max" ("QUOTA PERIOD", or "max"), v1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us" (-1: none), the smallest along the process's cgroup and its ancestors,
// rounded up. At least 1.
int PlatformUsableCpus();
int PlatformUsableCpusFrom(const PlatformCpuSources& sources);

// The CPUs in the calling thread's affinity mask; 0 when it cannot be read.
int PlatformAffinityCpus();

// The sources PlatformUsableCpus reads from here on instead of the system's; null gives the
// system's back. Process-wide; for the tests.
void PlatformSetCpuSources(const PlatformCpuSources* sources);
