// The private temporary folder of a job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include "core/types.h"
#include "core/error_numbers.h"

// Names tried before creation gives up. A creation reseeds with the current second, so the n-th
// job of one second tries n names; this leaves room for far more jobs a second than the table.
inline constexpr int32_t kJobFolderTries = 4096;

// Folder names drawn from a generator seeded with a time in seconds: each name is four draws,
// the low 8 bits of each printed as two lower-case hexadecimal digits, the last draw first.
// Equal seeds give equal sequences.
class JobFolderNames {
 public:
  explicit JobFolderNames(time_t seconds);
  std::string Next();

 private:
  std::minstd_rand generator_;
};

// Makes the job's folder below the per-user temporary root, drawing names seeded with seconds
// and taking the first that is free, at most maxTries of them; the folder's name also carries
// this process's id. The first call for a root removes the folders of processes that have
// ended there, with the held fragments in them. folderOut (size bytes) gets the path ending in
// '/'. Failures are reported here: 410 or 411 from the root and the folder, 404 when the path
// would not fit folderOut.
ErrorNumber SplitJobMakeTempFolder(time_t seconds, int32_t maxTries, char* folderOut,
                                   size_t size);
