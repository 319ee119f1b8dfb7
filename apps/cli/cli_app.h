// The command-line program's life: start, window, dispatch, message loop, and the ending that
// waits for every job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct CliOptions {
  // SIGINT and SIGTERM end the run as closing the window does; a second stops the jobs again, a
  // third ends the run at once (CliAskToStopAgain). Only the program itself installs this,
  // having blocked both first of all (tests drive the ending through the window instead). The
  // watch ends before this returns.
  bool handleSignals = false;
};

// Thread message that wakes the main thread when a signal asked for the end.
inline constexpr uint32_t kCliEndMessage = 0x8002;

// What the first SIGINT or SIGTERM does, from any thread: every dialog, box and chooser of the
// program ends at once and none opens any more; the run then ends as a closed window ends it.
void CliAskForTheEnd();
// What the second one does, from any thread: every job is stopped again, as a second press of
// its Stop button (a split in its navigation update publishes what it holds at once). The third
// ends the program at once, after saying what it leaves (SayWhatTheEndLeaves).
void CliAskToStopAgain();

// What the third does, on the signal thread: as EndAtOnce, then the program's last line on
// standard error (CliLastLine, for the input of the run). Returns the exit status; the caller
// ends the process with it at once.
int CliEndAtOnceStatus();

// Runs the program on the calling thread with the tokens after the program's name. Returns the
// full number that ends it: the first error number reported in the process (0 when none), or the
// number that ended the start early. inputOut, when given, gets the PDF that the action started
// by the switches reads (empty for watched folders, and when no action started).
ErrorNumber CliRun(const std::vector<std::string>& tokens, const CliOptions& options,
                   std::string* inputOut = nullptr);

// The exit status of a number: its low 8 bits; 255 for a non-zero number whose low byte is 0.
int CliExitStatus(ErrorNumber number);

// The program's last line on standard error for a run that ended with number: the whole number,
// what failed and why. The file the first report named (a control or coordinate file, the
// output) with the system's reason, else the input; what that report refused in place of the
// number's text when it said ("Cross-reference streams are not supported").
std::string CliLastLine(ErrorNumber number, const std::string& input);

// The message loop's wait for the next message: UIWaitMessage, unless a test puts its own in
// place to learn when the loop would sleep. Returns the wait set before.
using CliLoopWait = int (*)(uint32_t timeoutMs);
CliLoopWait CliSetLoopWait(CliLoopWait wait);

// The module whose templates the program registered (129, 136, 137, 138).
UIModule CliModule();
void CliRegisterTemplates();
