/*
 * Derives the per-user settings, state and home paths from environment variables, with the
 * password database as the last source for home; nothing is created or checked on disk.
 */
#include "platform/sys/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {
std::string FromEnvironment(const char* xdgVariable, const char* homeFallback, const char* leaf) {
  // A set, non-empty QUORVEX_HOME wins and takes leaf directly below it: QUORVEX_HOME=/t gives
  // "/t/config".
  if (const char* root = std::getenv(kQuorvexHomeVariable); root != nullptr && *root != '\0') {
    return std::string(root) + "/" + leaf;
  }
  // An XDG variable counts only when it is absolute; a relative one falls through to HOME.
  if (const char* xdg = std::getenv(xdgVariable); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/Kestrine";
  }
  const char* home = std::getenv("HOME");
  // Without HOME the path still starts at the root: "/.config/Kestrine".
  return std::string(home != nullptr ? home : "") + "/" + homeFallback + "/Kestrine";
}
}  // namespace

std::string PlatformSettingsFolder() {
  return FromEnvironment("XDG_CONFIG_HOME", ".config", "config");
}

std::string PlatformStateFolder() {
  return FromEnvironment("XDG_STATE_HOME", ".local/state", "state");
}

std::string PlatformHomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  // Room for the entry's strings; when it is too small getpwuid_r fails and "/" is returned.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}
