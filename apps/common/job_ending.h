// The end of a front end's jobs when its program is closed or signalled.
#pragma once

// Stops every job of the table that has not finished, as its Stop button does; each split so
// stopped is reported as stopped before its end (error 104 with its source's path), so that the
// program's exit status and its status log say that it did not finish.
void StopRunningJobs();
