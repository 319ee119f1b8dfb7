// The command-line switches: read every token against the switch table, then start one action
// by a fixed order of precedence through the engine's start functions (cli_starts.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"

// Each text value holds at most this many bytes; a longer one is refused (105).
inline constexpr size_t kCliValueChars = 559;
// A path that a job takes (input, output, control and coordinate files, watched folders) fits the
// job's 260-byte fields: a longer one is refused while reading (105), not later by the job.
inline constexpr size_t kCliPathBytes = 259;
// Tokens of one command line, at most; 500 or more are refused (106).
inline constexpr int kCliMaxTokens = 499;

// tokens[0 .. count-1] are the command line after the program's name. 0, 105 for a command-line
// error (reported), or the result of the start function it called. inputOut, when given, gets
// the PDF of the action it started (left alone for watched folders and when none started).
ErrorNumber ParseCommandLineSwitches(const char* const* tokens, int count, UIModule module,
                                     UIWindow window, std::string* inputOut = nullptr);

// For "-k 1": an output ending in '\' or '/', or in a last component "." or ".." (which gets a
// '/' first), gets the input's file name (after its last '\' or '/'), whose ".pdf" (any case)
// becomes "_". Other outputs stay as they are.
void AppendInputNameToOutputFolder(std::string* output, const std::string& input);

// "%ld" and "%ld-%ld" without the locale: the count of numbers read (as the C scanner counts).
// A number beyond 32 bits does not read.
int CliScanNumbers(const char* text, int32_t* first, int32_t* second);

// 1 when the token switches quiet mode on: "-h..." or "-H..." (any token, values too), or the
// whole token "/h" or "/H".
int CliIsQuietToken(const char* token);
