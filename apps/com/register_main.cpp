// quorvex-register [-u] <server>: registers (or with -u unregisters) an in-process server in the
// per-user class keys, as the system's registration tool does. The path is made absolute.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/common/standard_switches.h"
#include "apps/common/usage_guide.h"
#include "platform/com/com_client.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorvex-register [-u] SERVER.so\n"
    "Registers an in-process automation server (libquorvex-com.so) in your per-user class\n"
    "keys, so that programs can create its object by ProgID; -u removes the keys again.\n"
    "\n"
    "  SERVER.so  the server's shared library (a relative path is made absolute)\n"
    "  -u         unregister instead of register\n"
    "  --help     this text (also -help, -? and /?)\n"
    "  --version  the program's name and version\n";

int BadCommandLine(const char* why) {
  std::fprintf(stderr, "quorvex-register: %s\nusage: quorvex-register [-u] SERVER.so\n"
               "'quorvex-register --help' says more\n", why);
  // Exit codes: 2 for command-line errors, 1 for a missing file or a failed registration, 0 for
  // success.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerStandardQuestion(argc, argv, "quorvex-register",
                             [] { return std::string(kUsage) + UsageUserGuideLine(); })) {
    return 0;
  }
  bool unregister = false;
  const char* server = nullptr;
  for (int i = 1; i < argc; ++i) {
    // "-u" counts as the switch only before the server name. After the name it is a second
    // argument and is rejected, while "-u -u" before the name is accepted.
    if (std::strcmp(argv[i], "-u") == 0 && server == nullptr) {
      unregister = true;
    } else if (server == nullptr) {
      server = argv[i];
    } else {
      return BadCommandLine("one server at a time");
    }
  }
  if (server == nullptr) return BadCommandLine("no server given");
  char resolved[PATH_MAX];
  // realpath fails when the file does not exist. On success it gives an absolute path with links
  // resolved, so the keys do not depend on the current directory.
  if (realpath(server, resolved) == nullptr) {
    std::fprintf(stderr, "quorvex-register: cannot find %s\n", server);
    return 1;
  }
  std::string error;
  // On failure, error is expected to hold the text that is printed together with the HRESULT in
  // hexadecimal.
  const HRESULT hr = ComRegisterServerFile(resolved, unregister, &error);
  if (Failed(hr)) {
    std::fprintf(stderr, "quorvex-register: %s (0x%08X)\n", error.c_str(),
                 static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%s %s\n", unregister ? "Unregistered" : "Registered", resolved);
  return 0;
}
