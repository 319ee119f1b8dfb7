// Runs that watched folders call but that other parts of the engine provide. Until they are
// built, pending_runs.cpp stands in for them.
#pragma once

#include "engine/job/split_job.h"
#include "core/types.h"

// Splits the job's inputPath with the coordinate file in secondPath into outputPath, on the
// calling thread.
ErrorNumber SplitByCoordinateFileRun(SplitJob* job);
