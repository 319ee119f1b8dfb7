// Times one run of a program for the benchmark runner, as GNU time does, but to the nanosecond:
// from just before the program is started to its end (its start, loading, work and exit; not
// this timer's own start nor the runner's), with its CPU time and peak resident memory.
// Usage: bench_time OUT -- PROGRAM [ARGS...]. Writes "USER SYSTEM PEAK_KB WALL" (seconds,
// seconds, kilobytes, seconds) as one line to OUT and ends with the program's status (128 plus
// the signal's number when a signal ended it).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: bench_time OUT -- PROGRAM [ARGS...]\n");
    return 125;
  }
  timespec started {};
  clock_gettime(CLOCK_MONOTONIC, &started);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ);
  if (spawned != 0) {
    std::fprintf(stderr, "bench_time: %s: %s\n", argv[3], std::strerror(spawned));
    return 127;
  }
  int status = 0;
  rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 126;
  }
  timespec ended {};
  clock_gettime(CLOCK_MONOTONIC, &ended);
  if (FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%.6f %.6f %ld %.9f\n", Seconds(usage.ru_utime), Seconds(usage.ru_stime),
                 usage.ru_maxrss, Seconds(ended) - Seconds(started));
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
