// quorvexcl's switch text (switch_text.h) and its table of error numbers (end_numbers.h) in
// their three forms.
#pragma once

#include <string>

// The --help text, up to the user guide's line, which the caller adds: lines of at most 79
// characters, each switch's text beside it or, when the switches are too long, below them; it
// ends by pointing at the table of error numbers.
std::string CliUsageBody();

// The manual page (man(7) macros), with the table of error numbers. versionText goes into its
// head; guideFolder is where the installed tree keeps the user guide, relative to the
// installation's prefix.
std::string CliManualPage(const std::string& versionText, const std::string& guideFolder);

// The user guide's Markdown table of a group (CliSwitchGroups()), head row first, each row on
// a line of its own.
std::string CliGuideTable(size_t group);

// The user guide's Markdown table of every number quorvexcl ends with: number, exit status,
// text, what to do.
std::string CliEndNumbersGuideTable();
