// quorvexcl: splits PDF files as its command line says, or watches folders.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/cli/cli_app.h"
#include "pdflib/errors/report.h"

int main(int argc, char** argv) {
  std::vector<std::string> tokens;
  for (int i = 1; i < argc; ++i) tokens.emplace_back(argv[i]);
  CliOptions options;
  options.handleSignals = true;
  const ErrorNumber result = CliRun(tokens, options);
  if (result != 0) {
    // The exit status keeps only 8 bits; the whole number goes where a script can read it.
    char text[100];
    GetErrorText(result, text);
    std::fprintf(stderr, "quorvexcl: error %lu: %s\n", static_cast<unsigned long>(result), text);
  }
  return CliExitStatus(result);
}
