/*
 * Finds help or version switches among the arguments and prints the usage or the version line; the
 * first argument that asks either question decides.
 */
#include "apps/common/standard_switches.h"

#include <cstdio>

#include "apps/common/product.h"
#include "engine/version/module_version.h"

namespace {

// The word after one or two dashes, in lower case; empty without a dash.
std::string DashedWord(const std::string& argument) {
  // rfind(x, 0) == 0 is a prefix test: "--Help" gives "help", "-HELP" gives "help", and "/help"
  // gives "".
  const size_t dashes = argument.rfind("--", 0) == 0 ? 2 : argument.rfind('-', 0) == 0 ? 1 : 0;
  if (dashes == 0) return {};
  std::string word = argument.substr(dashes);
  // Lower-cases ASCII letters only.
  for (char& ch : word) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
  return word;
}

}  // namespace

bool IsHelpArgument(const std::string& argument) {
  return argument == "-?" || argument == "/?" || DashedWord(argument) == "help";
}

bool IsVersionArgument(const std::string& argument) {
  // Two dashes are required, so "-version" is not a version question.
  return argument.rfind("--", 0) == 0 && DashedWord(argument) == "version";
}

StandardQuestion FirstStandardQuestion(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Example: {"--version", "--help"} gives kVersion, because that argument comes first.
    if (IsHelpArgument(argument)) return StandardQuestion::kHelp;
    if (IsVersionArgument(argument)) return StandardQuestion::kVersion;
  }
  return StandardQuestion::kNone;
}

std::string ProgramVersionLine(const char* program) {
  ModuleVersionSetFromBuild();
  return std::string(program) + " (" + kProductName + ") " +
         FormatModuleVersionString(kVersionStyleShort) + "\n";
}

bool AnswerStandardQuestion(int argc, char** argv, const char* program,
                            const std::function<std::string()>& usage) {
  // argv[0] is skipped; with argc 0 the list is empty.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  switch (FirstStandardQuestion(arguments)) {
    case StandardQuestion::kHelp:
      std::fputs(usage().c_str(), stdout);
      return true;
    case StandardQuestion::kVersion:
      std::fputs(ProgramVersionLine(program).c_str(), stdout);
      return true;
    case StandardQuestion::kNone:
      break;
  }
  return false;
}
