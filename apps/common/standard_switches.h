// The two questions every program answers before it does anything else (no window, no display,
// no graphical back end): its usage and its version.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class StandardQuestion { kNone, kHelp, kVersion };

// "--help" or "-help" (letters in either case), "-?" or "/?" ask for the usage; "/help" is a
// path. "--version" (either case) asks for the version.
bool IsHelpArgument(const std::string& argument);
bool IsVersionArgument(const std::string& argument);

// The question of the first argument that asks one; kNone when none does.
StandardQuestion FirstStandardQuestion(const std::vector<std::string>& arguments);

// What --version prints: one line, "quorvexcl (VORN PDF Quorvex) 0.1\n", with the version
// text of the window titles.
std::string ProgramVersionLine(const char* program);

// Answers the first question among argv[1..]: prints usage() or the version line on standard
// output and gives true (the program then ends with status 0); false when none is asked.
bool AnswerStandardQuestion(int argc, char** argv, const char* program,
                            const std::function<std::string()>& usage);
