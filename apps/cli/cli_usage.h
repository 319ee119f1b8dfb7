// quorvexcl --help: the text it prints.
#pragma once

#include <string>

// One line per switch and argument, then guideLine (UsageUserGuideLine).
std::string CliUsageText(const std::string& guideLine);
