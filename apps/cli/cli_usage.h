// quorvexcl --help: the command lines that ask for it and the text it prints.
#pragma once

#include <string>
#include <vector>

// True when a token asks for the usage: "--help" or "-help" (letters in either case), "-?" or
// "/?". The program then prints the usage and does nothing else.
bool CliAsksForHelp(const std::vector<std::string>& tokens);

// The user guide's line of the usage: the guide's path as Help finds it, relative to the
// running program (the installed tree's, else the build tree's), or where an installed program
// looks for it.
std::string CliUserGuideLine();

// One line per switch and argument, then guideLine.
std::string CliUsageText(const std::string& guideLine);
