// What a program ended at once leaves of its update-mode runs: the fragments still held in the
// job folders of this process, which no update will publish any more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SplitJobKeptFragments {
  std::string folder;  // a job folder of this process, ending in '/'
  int32_t count;       // held fragments renamed there to the kept form
};

// Renames every held fragment in the job folders of this process (below the per-user temporary
// root) to the form a kept fragment has, so that no later run's clean-up of ended processes'
// folders removes them. Returns one record per folder where any was renamed. Meant for the very
// end of a process: a job still running may meet its held fragment gone.
std::vector<SplitJobKeptFragments> SplitJobKeepHeldFragments();

// What the program says when it ends at once: how many finished fragments were not published,
// and where they are kept; empty when there are none.
std::string SplitJobKeptFragmentsText(const std::vector<SplitJobKeptFragments>& kept);

// Begins the text above, followed by the count and the folders.
inline constexpr const char* kTextEndedAtOnceKept =
    "Ended at once: finished fragments not published (jumps into them lead nowhere) are kept "
    "under names that begin with \"kept-\":";
