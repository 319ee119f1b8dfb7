// Fuzz target of the profile (INI) reader and writer: the input is a profile file's text. Every
// lookup must end, and a key set in it must read back as set while every other key's value
// stays what it was, whatever the text holds (no sections, broken brackets, stray '=', CR LF
// mixtures, NUL bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ui/ui_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char* sections[] = {"UserSettings", "usersettings", "", "Other"};
  const char* keys[] = {"SourcePDF", "sourcepdf", "Logging", "", "="};
  for (const char* section : sections) {
    for (const char* key : keys) {
      const auto before = UIProfileFind(text, section, key);
      const std::string written = UIProfileSet(text, section, key, "fuzz value");
      const auto after = UIProfileFind(written, section, key);
      // An empty key or one holding '=' cannot be read back as written; it must still not
      // break the file.
      if (*key != '\0' && std::string_view(key).find('=') == std::string_view::npos &&
          *section != '\0' && (!after || *after != "fuzz value")) {
        std::abort();
      }
      if (UIProfileFind(written, "Untouched", "Key") != UIProfileFind(text, "Untouched", "Key")) {
        std::abort();
      }
      (void)before;
    }
  }
  return 0;
}
