// quorvexcl --help: the command lines that ask for it and the text it prints.
#pragma once

#include <string>
#include <vector>

// True when a token asks for the usage: "--help" or "-help" (letters in either case), "-?" or
// "/?". The program then prints the usage and does nothing else.
bool CliAsksForHelp(const std::vector<std::string>& tokens);

// One line per switch and argument, then guideLine (UsageUserGuideLine).
std::string CliUsageText(const std::string& guideLine);
