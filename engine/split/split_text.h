// Texts that the split starts copy into a job's 260-byte fields.
#pragma once

#include "engine/job/split_job.h"
#include <string>

#include "core/types.h"

// 1 when text (null counts as empty) fits a job text field with its terminator; otherwise the
// path is reported (404) and 0 returned.
int SplitTextFitsJob(const char* text, const char* role);

// Copies text (null: empty) into a job text field; the caller has checked that it fits.
void SplitCopyJobText(char (&field)[kSplitJobTextSize], const char* text);

// The output folder of the interactive starts, from the folder browser ("Select a folder"): a
// person picks a folder that exists. It opens at the last folder chosen. 1 and the folder, or 0
// on cancel.
int SplitChooseOutputFolder(std::string* folderOut);
