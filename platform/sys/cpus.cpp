// The processors a process may use: its affinity mask and its cgroups' CPU quotas.
#include "platform/sys/cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// path (absolute) below the sources' root.
std::string Under(const PlatformCpuSources& sources, const std::string& path) {
  if (sources.root.empty() || sources.root == "/") return path;
  std::string root = sources.root;
  if (root.back() == '/') root.pop_back();
  return root + path;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// mountinfo writes a blank, tab, newline or backslash in a path as \ and three octal digits.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    text.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

struct Mount {
  std::string root;   // the folder of the cgroup tree the mount shows
  std::string point;  // where it is mounted
};

// The mount of the cgroup2 tree (v2), or of the v1 tree whose options name controller.
bool FindMount(const std::string& mountinfo, bool v2, Mount* out) {
  std::istringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream before(line.substr(0, dash));
    std::string id, parent, device, root, point;
    if (!(before >> id >> parent >> device >> root >> point)) continue;
    std::istringstream after(line.substr(dash + 3));
    std::string type, source, options;
    if (!(after >> type >> source >> options)) continue;
    if (v2 ? type != "cgroup2" : type != "cgroup") continue;
    if (!v2) {
      const std::vector<std::string> names = Split(options, ',');
      if (std::find(names.begin(), names.end(), "cpu") == names.end()) continue;
    }
    *out = Mount{Unescaped(root), Unescaped(point)};
    return true;
  }
  return false;
}

// The folder of the cgroup at path in the mount, or empty when the mount does not show it.
std::string CgroupFolder(const Mount& mount, const std::string& path) {
  std::string rest;
  if (mount.root == "/") {
    rest = path;
  } else if (path == mount.root) {
    rest = "/";
  } else if (path.compare(0, mount.root.size() + 1, mount.root + "/") == 0) {
    rest = path.substr(mount.root.size());
  } else {
    return std::string();
  }
  std::string folder = mount.point;
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (rest != "/") folder += rest;
  return folder.empty() ? std::string("/") : folder;
}

int64_t Number(const std::string& text, bool* okOut) {
  std::istringstream in(text);
  int64_t value = 0;
  *okOut = static_cast<bool>(in >> value);
  return value;
}

// CPUs' worth of time a quota over a period gives, rounded up; 0 for no limit.
int QuotaCpus(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  const int64_t cpus = (quota + period - 1) / period;
  return static_cast<int>(std::min<int64_t>(cpus, 1 << 20));
}

// The quota of one cgroup folder; 0 for none.
int FolderQuota(const PlatformCpuSources& sources, const std::string& folder, bool v2) {
  bool ok = false;
  if (v2) {
    std::istringstream max(ReadSmallFile(Under(sources, folder + "/cpu.max")));
    std::string quota, period;
    if (!(max >> quota >> period) || quota == "max") return 0;
    const int64_t q = Number(quota, &ok);
    if (!ok) return 0;
    const int64_t p = Number(period, &ok);
    return ok ? QuotaCpus(q, p) : 0;
  }
  const int64_t q = Number(ReadSmallFile(Under(sources, folder + "/cpu.cfs_quota_us")), &ok);
  if (!ok) return 0;
  const int64_t p = Number(ReadSmallFile(Under(sources, folder + "/cpu.cfs_period_us")), &ok);
  return ok ? QuotaCpus(q, p) : 0;
}

// The smallest quota along the cgroup's folder and its ancestors up to the mount; 0 for none.
int TreeQuota(const PlatformCpuSources& sources, const std::string& mountinfo, bool v2,
              const std::string& path) {
  Mount mount;
  if (!FindMount(mountinfo, v2, &mount)) return 0;
  std::string folder = CgroupFolder(mount, path);
  if (folder.empty()) return 0;
  std::string top = mount.point;
  if (top.size() > 1 && top.back() == '/') top.pop_back();
  int smallest = 0;
  for (;;) {
    const int quota = FolderQuota(sources, folder, v2);
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
    if (folder.size() <= top.size()) break;
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash < top.size()) break;
    folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
  }
  return smallest;
}

// The smallest CPU quota of the process's cgroups (v2 and v1 alike); 0 for none.
int CgroupQuota(const PlatformCpuSources& sources) {
  const std::string cgroups = ReadSmallFile(Under(sources, "/proc/self/cgroup"));
  if (cgroups.empty()) return 0;
  const std::string mountinfo = ReadSmallFile(Under(sources, "/proc/self/mountinfo"));
  int smallest = 0;
  std::istringstream lines(cgroups);
  std::string line;
  while (std::getline(lines, line)) {
    // "hierarchy:controllers:path"; v2 is "0::path".
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string hierarchy = line.substr(0, first);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    int quota = 0;
    if (hierarchy == "0" && controllers.empty()) {
      quota = TreeQuota(sources, mountinfo, true, path);
    } else {
      const std::vector<std::string> names = Split(controllers, ',');
      if (std::find(names.begin(), names.end(), "cpu") == names.end()) continue;
      quota = TreeQuota(sources, mountinfo, false, path);
    }
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
  }
  return smallest;
}

std::mutex gSourcesLock;
std::optional<PlatformCpuSources> gSources;  // a test's, under the lock

}  // namespace

int PlatformAffinityCpus() {
  for (int cpus = 1024; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return 0;
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return count;
    }
    const int error = errno;
    CPU_FREE(set);
    if (error != EINVAL) return 0;  // EINVAL: the mask is wider than the set asked with
  }
  return 0;
}

int PlatformUsableCpusFrom(const PlatformCpuSources& sources) {
  int cpus = sources.affinityCpus;
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int quota = CgroupQuota(sources);
  if (quota > 0 && (cpus <= 0 || quota < cpus)) cpus = quota;
  return std::max(cpus, 1);
}

int PlatformUsableCpus() {
  {
    const std::lock_guard<std::mutex> lock(gSourcesLock);
    if (gSources) return PlatformUsableCpusFrom(*gSources);
  }
  PlatformCpuSources sources;
  sources.affinityCpus = PlatformAffinityCpus();
  return PlatformUsableCpusFrom(sources);
}

void PlatformSetCpuSources(const PlatformCpuSources* sources) {
  const std::lock_guard<std::mutex> lock(gSourcesLock);
  if (sources != nullptr) {
    gSources = *sources;
  } else {
    gSources.reset();
  }
}
