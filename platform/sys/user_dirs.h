// Per-user folders in place of the Windows folder and the program's folder.
#pragma once

#include <string>

// Environment variable that moves every per-user folder under one root (tests use it).
inline constexpr const char* kQuorvexHomeVariable = "QUORVEX_HOME";

// Settings and profile: $QUORVEX_HOME/config, else ${XDG_CONFIG_HOME:-$HOME/.config}/Kestrine.
std::string PlatformSettingsFolder();
// Logs and default watched folders: $QUORVEX_HOME/state, else
// ${XDG_STATE_HOME:-$HOME/.local/state}/Kestrine.
std::string PlatformStateFolder();
// The person's home folder: $HOME when it is an absolute path, else the password database's,
// else "/". Not moved by QUORVEX_HOME: choosers open there, nothing is written.
std::string PlatformHomeFolder();
