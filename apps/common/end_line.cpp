#include "apps/common/end_line.h"

#include <cstdio>

#include "apps/common/end_signals.h"
#include "pdflib/errors/report.h"

std::string ProgramLastLine(const char* program, ErrorNumber number, const std::string& input) {
  // What the first report kept belongs to its number only.
  const bool first = number == GetFirstErrorCode();
  std::string text = first ? GetFirstErrorRefusal() : std::string();
  if (text.empty()) {
    char numberText[100];
    GetErrorText(number, numberText);
    text = numberText;
  } else if (text.back() == '.') {
    text.pop_back();  // a parenthesis follows
  }
  const std::string failed = first ? GetFirstErrorFile() : std::string();
  std::string line = std::string(program) + ": error " + std::to_string(number) + ": " + text;
  if (!failed.empty()) {
    line += " (" + failed + ")";
    const std::string reason = GetFirstErrorReason();
    if (!reason.empty()) line += ": " + reason;
  } else if (!input.empty()) {
    line += " (input: " + input + ")";
  }
  return line;
}

int SayLastLine(const char* program, ErrorNumber number, const std::string& input) {
  std::fprintf(stderr, "%s\n", ProgramLastLine(program, number, input).c_str());
  std::fflush(stderr);
  return ExitStatusOf(number);
}

int SayEndedAtOnce(const char* program) {
  // Reports now wait for good on every other thread: this line stays the last.
  ReportsHoldForTheEnd();
  return SayLastLine(program, kErrUserCancel, "");
}
