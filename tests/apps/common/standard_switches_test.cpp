// --help and --version: which arguments ask, and the version line every program prints.
#include "apps/common/standard_switches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/version/module_version.h"

namespace standard_switches_test {

// Only double-dash --help and --version, in any letter case, and -help, -?, /? ask a question; the
// first argument that asks wins, wherever it stands. Near misses such as -h, -hold.pdf, /help,
// ---help, -version and -?x ask nothing, nor do ordinary values such as help.pdf.
TEST(StandardSwitches, TheFirstArgumentThatAsksDecides) {
  struct Case {
    std::vector<std::string> arguments;
    StandardQuestion question;
  };
  const Case cases[] = {
      {{"--help"}, StandardQuestion::kHelp},
      {{"-help"}, StandardQuestion::kHelp},
      {{"-?"}, StandardQuestion::kHelp},
      {{"/?"}, StandardQuestion::kHelp},
      {{"--HELP"}, StandardQuestion::kHelp},
      {{"-Help"}, StandardQuestion::kHelp},
      {{"-i", "a.pdf", "-help"}, StandardQuestion::kHelp},
      {{"--version"}, StandardQuestion::kVersion},
      {{"--Version"}, StandardQuestion::kVersion},
      {{"-o", "out/", "--version", "--help"}, StandardQuestion::kVersion},
      {{"--help", "--version"}, StandardQuestion::kHelp},
      {{}, StandardQuestion::kNone},
      {{"-h", "run.log"}, StandardQuestion::kNone},   // quorvexcl's status log
      {{"-hold.pdf"}, StandardQuestion::kNone},
      {{"/help"}, StandardQuestion::kNone},           // a path
      {{"help"}, StandardQuestion::kNone},
      {{"--helpme"}, StandardQuestion::kNone},
      {{"---help"}, StandardQuestion::kNone},
      {{"-version"}, StandardQuestion::kNone},        // one dash: quorvexcl's -v... switches
      {{"/version"}, StandardQuestion::kNone},
      {{"-?x"}, StandardQuestion::kNone},
      {{"-i", "help.pdf", "-o", "version/"}, StandardQuestion::kNone},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments joined with spaces name the failing case in the message.
    for (const auto& argument : c.arguments) line += argument + " ";
    EXPECT_EQ(FirstStandardQuestion(c.arguments), c.question) << line;
  }
}

// One line: the program, the product in brackets, the version of the window titles.
TEST(StandardSwitches, TheVersionLineNamesProgramProductAndVersion) {
  // The line ends with a newline.
  const std::string line = ProgramVersionLine("quorvexcl");
  char expected[40];
  // The + 0 keeps the test compiling if a macro expands to nothing, and a zero patch is left out:
  // version 2.1.0 expects "2.1", while 2.1.3 expects "2.1.3".
  if (QUORVEX_VERSION_PATCH + 0 != 0) {
    std::snprintf(expected, sizeof expected, "%d.%d.%d", QUORVEX_VERSION_MAJOR + 0,
                  QUORVEX_VERSION_MINOR + 0, QUORVEX_VERSION_PATCH + 0);
  } else {
    std::snprintf(expected, sizeof expected, "%d.%d", QUORVEX_VERSION_MAJOR + 0,
                  QUORVEX_VERSION_MINOR + 0);
  }
  EXPECT_EQ(line, std::string("quorvexcl (VORN PDF Quorvex) ") + expected + "\n");
}

}  // namespace standard_switches_test
