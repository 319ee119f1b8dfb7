// The four exports of libquorvex-com.so. The version script hides every other symbol, so the
// engine, library and platform layer inside are the server's own: setting its silent mode and
// waiting starts never touches a host that links the engine itself.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "apps/com/quorvex_module.h"

namespace {

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&QuorvexCanUnloadNow), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

__attribute__((constructor)) void InitInstance() { QuorvexInitInstance(); }
__attribute__((destructor)) void ExitInstance() { QuorvexExitInstance(); }

}  // namespace

extern "C" {

HRESULT DllCanUnloadNow() { return QuorvexCanUnloadNow(); }

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return QuorvexGetClassObject(clsid, iid, object);
}

HRESULT DllRegisterServer() {
  const std::string path = ModulePath();
  if (path.empty() || path[0] != '/') return SELFREG_E_CLASS;
  return QuorvexRegister(path);
}

HRESULT DllUnregisterServer() { return QuorvexUnregister(); }
}
