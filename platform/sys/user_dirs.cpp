#include "platform/sys/user_dirs.h"

#include <cstdlib>

namespace {
std::string FromEnvironment(const char* xdgVariable, const char* homeFallback, const char* leaf) {
  if (const char* root = std::getenv(kQuorvexHomeVariable); root != nullptr && *root != '\0') {
    return std::string(root) + "/" + leaf;
  }
  if (const char* xdg = std::getenv(xdgVariable); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/Kestrine";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/" + homeFallback + "/Kestrine";
}
}  // namespace

std::string PlatformSettingsFolder() {
  return FromEnvironment("XDG_CONFIG_HOME", ".config", "config");
}

std::string PlatformStateFolder() {
  return FromEnvironment("XDG_STATE_HOME", ".local/state", "state");
}
