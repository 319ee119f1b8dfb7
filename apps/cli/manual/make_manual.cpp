// quorvexcl-make-manual: a build tool. Writes quorvexcl's manual page from the text its --help
// prints.
// Usage: quorvexcl-make-manual OUTPUT GUIDE_FOLDER
#include <cstdio>
#include <fstream>

#include "apps/cli/manual/switch_render.h"
#include "engine/version/module_version.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvexcl-make-manual OUTPUT GUIDE_FOLDER\n");
    return 2;
  }
  ModuleVersionSetFromBuild();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << CliManualPage(FormatModuleVersionString(kVersionStyleShort), argv[2]);
  out.close();
  if (!out) {
    std::fprintf(stderr, "quorvexcl-make-manual: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
