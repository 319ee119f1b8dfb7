// quorvexcl --help: the text it prints.
#pragma once

#include <string>

// One line per switch and argument (from the switches' one text, apps/cli/manual), then
// guideLine (UsageUserGuideLine).
std::string CliUsageText(const std::string& guideLine);
