// Shell open: hands a file or URL to the desktop's opener (xdg-open), as its one argument and
// without a shell, and runs commands given as argument lists. Results follow the Windows shell:
// above 32 is success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kUIShellSuccess = 42;
inline constexpr uint32_t kUIShellWaitMs = 2000;

// Starts argv[0] (searched in PATH) with argv and waits up to kUIShellWaitMs for it, the calling
// thread's back end serving its windows meanwhile. Exit 0, or still running at the end of the
// wait: kUIShellSuccess; not startable: notStartable; exit 2: 2; exit 3: 31; other n: n
// (a signal counts as 31).
int32_t UIShellRun(const std::vector<std::string>& argv, int32_t notStartable);
// "open" of target: UIShellRun of {"xdg-open", target}, 31 when it cannot be started.
int32_t UIShellOpen(const std::string& target);
