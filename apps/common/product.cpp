#include "apps/common/product.h"

#include <cstdio>
#include <cstdlib>

#ifndef QUORVEX_VERSION_MAJOR
#define QUORVEX_VERSION_MAJOR 0
#define QUORVEX_VERSION_MINOR 0
#define QUORVEX_VERSION_PATCH 0
#endif

ProductVersion ProductCurrentVersion() {
  return {QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR, QUORVEX_VERSION_PATCH, 0};
}

std::string ProductVersionTitleText(const ProductVersion& v) {
  char text[64];
  if (v.build != 0) {
    std::snprintf(text, sizeof text, "%d.%d.%d", v.major, v.minor, v.build);
  } else {
    std::snprintf(text, sizeof text, "%d.%d", v.major, v.minor);
  }
  return text;
}

std::string ProductVersionInfoText(const ProductVersion& v) {
  char text[64];
  if (v.build != 0) {
    std::snprintf(text, sizeof text, "%d.%d.%d [%d]", v.major, v.minor, v.build, v.revision);
  } else {
    std::snprintf(text, sizeof text, "%d.%d [%d]", v.major, v.minor, v.revision);
  }
  return text;
}

std::string ProductVersionFullText(const ProductVersion& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", v.major, v.minor, v.build, v.revision);
  return text;
}

std::string ProductLanguageCode() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string code(value, value[1] != '\0' ? 2 : 1);
    for (char& c : code) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return code;
  }
  return {};
}
