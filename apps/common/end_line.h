// The line a program ends with on standard error when a number ended it.
#pragma once

#include <string>

#include "core/types.h"

// "<program>: error <N>: <text>": the whole number (the exit status keeps only its low 8 bits),
// then what failed and why. When number is the first error reported in the process, the text is
// what that report said was refused ("Cross-reference streams are not supported"), else the
// number's own, and the file it named (a control or coordinate file, the output) follows with
// the system's reason; otherwise input follows, when given.
std::string ProgramLastLine(const char* program, ErrorNumber number, const std::string& input);

// Writes ProgramLastLine on standard error and returns the exit status of number.
int SayLastLine(const char* program, ErrorNumber number, const std::string& input);

// What a program without jobs (the viewer, the demo) does when a signal ends it at once: no
// other thread says anything more (ReportsHoldForTheEnd), and its last line is the one of 104.
// Returns the exit status.
int SayEndedAtOnce(const char* program);
