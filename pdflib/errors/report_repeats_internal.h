// The count of repeated reports kept by each thread, for the reporters.
#pragma once

#include <functional>
#include <string>

// What makes two reports the same report: the part that names it (head line, source line)
// as it is, and what it says besides with every number taken out, so that the same report
// about another page or object is a repeat too.
std::string ReportRepeatKey(const std::string& fixedPart, const std::string& saidPart);
// Whether a report is to be written: false, within a run's scope (ReportRepeatScope), for a
// repeat of key past the first kReportRepeatsWritten, which is counted instead. whole is the
// report as written (to tell repeats with other numbers); summary gives what names the report
// in the line that tells how many were left out (asked once per report followed, not for every
// repeat).
bool ReportRepeatWanted(const std::string& key, const std::string& whole,
                        const std::function<std::string()>& summary);
// A person answered the report of key in a dialog: its repeats count from there again.
void ReportRepeatAnswered(const std::string& key);
// Whether a ReportRepeatScope lives on this thread.
bool ReportRepeatsCounted();
