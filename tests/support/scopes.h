// Process-wide settings changed for one scope and put back at its end: an environment variable,
// and the silent mode of error reports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "pdflib/errors/report.h"

namespace testsupport {

// Sets an environment variable (clears it when value is null) for one scope.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  EnvScope(const char* name, const std::string& value) : EnvScope(name, value.c_str()) {}
  ~EnvScope() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Error reports show no dialog (silent 1, the default) or do (0) for one scope.
class SilentModeScope {
 public:
  explicit SilentModeScope(int32_t silent = 1) : previous_(gSilentMode.exchange(silent)) {}
  ~SilentModeScope() { gSilentMode.store(previous_); }
  SilentModeScope(const SilentModeScope&) = delete;
  SilentModeScope& operator=(const SilentModeScope&) = delete;

 private:
  int32_t previous_;
};

}  // namespace testsupport
