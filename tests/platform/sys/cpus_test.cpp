/*
 * Checks how the count of usable CPUs is drawn from the affinity mask and the cgroup CPU quotas,
 * read from proc and cgroup files laid out under a temporary root. A quota is its limit divided by
 * its period, rounded up and never below one, taken from v2 cpu.max or from v1 cpu.cfs_quota_us
 * and cpu.cfs_period_us. The process's cgroup path is mapped to a folder through mountinfo, each
 * ancestor up to the mount root counts, and the smallest of all limits and the mask wins. Sources
 * set for the process replace the system's until reset with null.
 */
#include "platform/sys/cpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fixtures.h"

namespace cpus_test {

// A cgroup v2 tree mounted whole at /sys/fs/cgroup, and the v1 cpu controller's beside it.
constexpr const char* kMountInfo =
    "24 30 0:22 / /sys rw - sysfs sysfs rw\n"
    "31 24 0:28 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
    "32 24 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "33 24 0:30 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
// A container's view: its own cgroup is the root of what is mounted.
constexpr const char* kContainerMountInfo =
    "31 24 0:28 /docker/c0ffee /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
// A mount point with a blank, written as mountinfo escapes it.
constexpr const char* kBlankMountInfo =
    "31 24 0:28 / /srv/my\\040cgroups rw - cgroup2 cgroup2 rw\n";

// One scenario: the files written under the temporary root and the count expected from them.
struct Case {
  const char* name;
  int affinity;                                       // CPUs in the mask
  const char* cgroup;                                 // proc/self/cgroup
  const char* mountinfo;                              // proc/self/mountinfo
  std::vector<std::pair<std::string, std::string>> files;  // cgroup files and their text
  int expected;
};

TEST(UsableCpus, TheMaskAndTheSmallestQuotaOfTheProcesssCgroupsCount) {
  // Worked cases: 150000/100000 is 1.5 and rounds up to 2; 20000/100000 rounds up to 1; an
  // ancestor's 300000/100000 gives 3 where a higher one allows 5; v1 -1 means no quota; unreadable
  // text, a zero period or a cgroup outside the mounted root leave only the mask.
  const Case cases[] = {
      {"no cgroup read", 6, "", "", {}, 6},
      {"the mask alone", 2, "0::/job\n", kMountInfo, {{"/sys/fs/cgroup/job/cpu.max", "max 100000\n"}}, 2},
      {"v2 quota of one and a half CPUs", 8, "0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/job/cpu.max", "150000 100000\n"}}, 2},
      {"v2 quota of one CPU", 8, "0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/job/cpu.max", "100000 100000\n"}}, 1},
      {"v2 quota below a CPU", 8, "0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/job/cpu.max", "20000 100000\n"}}, 1},
      {"v2 quota of an ancestor", 8, "0::/a/b/c\n", kMountInfo,
       {{"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "300000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "500000 100000\n"}},
       3},
      {"v2 quota at the top of the tree", 8, "0::/a\n", kMountInfo,
       {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
      {"the mask below the quota", 2, "0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/job/cpu.max", "400000 100000\n"}}, 2},
      {"v1 quota", 8, "4:memory:/x\n2:cpu,cpuacct:/job\n0::/\n", kMountInfo,
       {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 without quota", 8, "2:cpu,cpuacct:/job\n", kMountInfo,
       {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       8},
      {"v1 and v2 both limit: the smaller", 8, "2:cpu,cpuacct:/job\n0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "500000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/job/cpu.max", "250000 100000\n"}},
       3},
      {"a container's own cgroup mounted as the root", 8, "0::/docker/c0ffee\n",
       kContainerMountInfo, {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
      {"a cgroup the mount does not show", 8, "0::/elsewhere\n", kContainerMountInfo,
       {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 8},
      {"a mount point with a blank", 8, "0::/job\n", kBlankMountInfo,
       {{"/srv/my cgroups/job/cpu.max", "100000 100000\n"}}, 1},
      {"unreadable quota text", 8, "0::/job\n", kMountInfo,
       {{"/sys/fs/cgroup/job/cpu.max", "lots 100000\n"}}, 8},
      {"a zero period", 8, "0::/job\n", kMountInfo, {{"/sys/fs/cgroup/job/cpu.max", "100000 0\n"}},
       8},
  };
  // Each case gets a fresh root so no file from an earlier case is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    const auto write = [&](const std::string& path, const std::string& text) {
      std::filesystem::create_directories(std::filesystem::path(root.path() + path).parent_path());
      testsupport::WriteFile(root.path() + path, text);
    };
    // An empty string leaves the file unwritten, so a missing source is tested rather than an
    // empty one.
    if (c.cgroup[0] != '\0') write("/proc/self/cgroup", c.cgroup);
    if (c.mountinfo[0] != '\0') write("/proc/self/mountinfo", c.mountinfo);
    for (const auto& [path, text] : c.files) write(path, text);
    PlatformCpuSources sources;
    sources.affinityCpus = c.affinity;
    sources.root = root.path();
    EXPECT_EQ(PlatformUsableCpusFrom(sources), c.expected);
  }
}

TEST(UsableCpus, AnUnknownMaskCountsTheMachinesProcessors) {
  testsupport::TempDir empty;
  PlatformCpuSources sources;
  sources.root = empty.path();
  // With the mask left unknown, the count falls back to the hardware thread count, or 1 when the
  // library cannot tell.
  const int machine = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(PlatformUsableCpusFrom(sources), machine > 0 ? machine : 1);
}

TEST(UsableCpus, SourcesSetForTheProcessAreWhatItReads) {
  testsupport::TempDir empty;
  PlatformCpuSources sources;
  sources.affinityCpus = 3;
  sources.root = empty.path();
  PlatformSetCpuSources(&sources);
  EXPECT_EQ(PlatformUsableCpus(), 3);
  // Null restores the system's own sources; without it later code would keep reading this empty
  // root.
  PlatformSetCpuSources(nullptr);
  // The system's own: never more than the mask holds.
  const int mask = PlatformAffinityCpus();
  EXPECT_GE(mask, 1);
  // Quotas can only lower the count below the mask, never raise it.
  EXPECT_LE(PlatformUsableCpus(), mask);
}

}  // namespace cpus_test
