// quorvexcl: splits PDF files as its command line says, or watches folders.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/cli/cli_app.h"
#include "apps/cli/cli_switches.h"
#include "apps/cli/cli_usage.h"
#include "apps/common/end_signals.h"
#include "apps/common/usage_guide.h"
#include "pdflib/errors/report.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/ui_qt_module.h"
#endif

namespace {

ErrorNumber Run(const std::vector<std::string>& tokens, const char* programName) {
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
        result = CliRun(tokens, options);
        return 0;
      });
      return result;
    }
    std::fprintf(stderr, "quorvexcl: %s; going on without a window\n", why.c_str());
  }
#else
  (void)programName;
#endif
  return CliRun(tokens, options);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that every thread inherits it and a signal at any moment from here on is
  // taken alike: pending until the program's watch takes it.
  BlockEndSignals();
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; ++i) tokens.emplace_back(argv[i]);
  // Asked for help, the program only prints: no window, no dialog, no log.
  if (CliAsksForHelp(tokens)) {
    std::fputs(CliUsageText(UsageUserGuideLine()).c_str(), stdout);
    return 0;
  }
  const ErrorNumber result = Run(tokens, argc > 0 ? argv[0] : "quorvexcl");
  if (result != 0) {
    // The exit status keeps only 8 bits; the whole number goes where a script can read it.
    char text[100];
    GetErrorText(result, text);
    std::fprintf(stderr, "quorvexcl: error %lu: %s\n", static_cast<unsigned long>(result), text);
    if (result == kErrBadCommandLine || result == kErrTooManyTokens) {
      std::fputs("quorvexcl: 'quorvexcl --help' lists the switches\n", stderr);
    }
  }
  return CliExitStatus(result);
}
