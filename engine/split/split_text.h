// Texts that the split starts copy into a job's 260-byte fields.
#pragma once

#include "engine/job/split_job.h"
#include "core/types.h"

// 1 when text (null counts as empty) fits a job text field with its terminator; otherwise the
// path is reported (404) and 0 returned.
int SplitTextFitsJob(const char* text);

// Copies text (null: empty) into a job text field; the caller has checked that it fits.
void SplitCopyJobText(char (&field)[kSplitJobTextSize], const char* text);
