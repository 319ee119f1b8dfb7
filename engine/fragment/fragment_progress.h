// The progress texts of the fragment loops are the worker's (engine/worker/job_progress.h);
// this header only forwards to it.
#pragma once

#include "engine/worker/job_progress.h"
