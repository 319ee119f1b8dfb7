// The end of a front end's jobs when its program is closed or signalled.
#pragma once

#include <string>

#include "core/types.h"

// Stops every job of the table that has not finished, as its Stop button does; each split so
// stopped is reported as stopped before its end (error 104 with its source's path), so that the
// program's exit status and its status log say that it did not finish.
void StopRunningJobs();

// A second Stop for every job that has not finished, as a second press of its Stop button: a
// split in its navigation update publishes the fragments it still holds at once, without the
// jumps it has not updated.
void StopRunningJobsAgain();

// Said on standard error and in the status log just before the program ends at once: the
// fragments its update-mode runs still hold are kept in their job folders, under names no later
// run removes, and the text says how many and where.
void SayWhatTheEndLeaves();

// Ends every save where it is (DobDocEndSavesAtOnce: no partial file is left, none appears
// any more), lets no other thread say anything more (ReportsHoldForTheEnd), then says what the
// end leaves (SayWhatTheEndLeaves). Returns the number the program ends with: the first error
// reported, else that of a cancelled run. Only for the very end: saves and reports wait for
// ever afterwards.
ErrorNumber EndAtOnce();
// EndAtOnce, then the program's last line for its number (SayLastLine, with the input of the
// run when there is one). Returns the exit status.
int EndAtOnceStatus(const char* program, const std::string& input);

// What SayWhatTheEndLeaves says when no held fragment was left.
inline constexpr const char* kTextEndedAtOnceNothingHeld =
    "Ended at once: no finished fragment was left unpublished";
