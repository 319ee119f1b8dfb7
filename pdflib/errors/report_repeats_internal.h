// The count of repeated reports kept by each thread, for the reporters.
#pragma once

#include <functional>
#include <string>

// Whether a report whose whole record is key is to be written: false, within a run's scope
// (ReportRepeatScope), for a repeat past the first kReportRepeatsWritten, which is counted
// instead. summary gives what names the report in the line that tells how many were left out
// (asked once per report followed, not for every repeat).
bool ReportRepeatWanted(const std::string& key, const std::function<std::string()>& summary);
// A person answered the report of key in a dialog: its repeats count from there again.
void ReportRepeatAnswered(const std::string& key);
