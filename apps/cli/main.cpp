// quorvexcl: splits PDF files as its command line says, or watches folders.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/cli/cli_app.h"
#include "apps/cli/cli_switches.h"
#include "apps/cli/cli_usage.h"
#include "apps/common/end_signals.h"
#include "apps/common/standard_switches.h"
#include "apps/common/usage_guide.h"
#include "pdflib/errors/report.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/ui_qt_module.h"
#endif

namespace {

ErrorNumber Run(const std::vector<std::string>& tokens, const char* programName,
                std::string* input) {
  CliOptions options;
  options.handleSignals = true;
#ifdef QUORVEX_HAVE_QT
  bool quiet = false;
  for (const auto& token : tokens) quiet = quiet || CliIsQuietToken(token.c_str()) != 0;
  // A quiet run shows no window, so it needs no display (nor the graphical back end).
  if (!quiet && UIQtDisplayAvailable()) {
    std::string why;
    if (const UIQtModuleTable* qt = UIQtModuleLoad(&why)) {
      ErrorNumber result = 0;
      qt->runBeside(programName, [&] {
        result = CliRun(tokens, options, input);
        return 0;
      });
      return result;
    }
    std::fprintf(stderr, "quorvexcl: %s; going on without a window\n", why.c_str());
  }
#else
  (void)programName;
#endif
  return CliRun(tokens, options, input);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that every thread inherits it and a signal at any moment from here on is
  // taken alike: pending until the program's watch takes it.
  BlockEndSignals();
  IgnoreFileSizeSignal();
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; ++i) tokens.emplace_back(argv[i]);
  // Asked for help or the version, the program only prints: no window, no dialog, no log.
  if (AnswerStandardQuestion(argc, argv, "quorvexcl",
                             [] { return CliUsageText(UsageUserGuideLine()); })) {
    return 0;
  }
  std::string input;
  const ErrorNumber result = Run(tokens, argc > 0 ? argv[0] : "quorvexcl", &input);
  if (result != 0) {
    // The exit status keeps only 8 bits; the whole number goes where a script can read it, with
    // the file that failed (the input the run was reading, unless the failure named another
    // one, such as a control file that cannot be opened, with the system's reason), so that a
    // script's log tells which and why.
    // The pointer at --help comes first: the last line is the one with the number.
    if (result == kErrBadCommandLine || result == kErrTooManyTokens) {
      std::fputs("quorvexcl: 'quorvexcl --help' lists the switches\n", stderr);
    }
    std::fprintf(stderr, "%s\n", CliLastLine(result, input).c_str());
  }
  return CliExitStatus(result);
}
