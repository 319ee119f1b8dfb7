/*
 * Reads the user's language from the locale variables and reduces it to an upper-case code.
 */
#include "apps/common/product.h"

#include <cstdio>
#include <cstdlib>


std::string ProductLanguageCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "de_DE.UTF-8" gives "DE"; a one-letter value such as "C" gives "C".
    std::string code(value, value[1] != '\0' ? 2 : 1);
    for (char& c : code) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return code;
  }
  return {};
}
