// quorvex-register [-u] <server>: registers (or with -u unregisters) an in-process server in the
// per-user class keys, as the system's registration tool does. The path is made absolute.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/com_client.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* server = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 && server == nullptr) {
      unregister = true;
    } else if (server == nullptr) {
      server = argv[i];
    } else {
      server = nullptr;
      break;
    }
  }
  if (server == nullptr) {
    std::fprintf(stderr, "usage: quorvex-register [-u] <server.so>\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (realpath(server, resolved) == nullptr) {
    std::fprintf(stderr, "quorvex-register: cannot find %s\n", server);
    return 1;
  }
  std::string error;
  const HRESULT hr = ComRegisterServerFile(resolved, unregister, &error);
  if (Failed(hr)) {
    std::fprintf(stderr, "quorvex-register: %s (0x%08X)\n", error.c_str(),
                 static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("%s %s\n", unregister ? "Unregistered" : "Registered", resolved);
  return 0;
}
