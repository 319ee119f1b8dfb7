// The product's names and addresses, shared by every front end's about box.
#pragma once

#include <string>

inline constexpr const char* kProductName = "VORN PDF Quorvex";
inline constexpr const char* kProductMaker = "Kestrine";
inline constexpr const char* kProductEmail = "info@kestrine.example";
inline constexpr const char* kProductId = "quorvex";
inline constexpr const char* kProductWebPage = "https://www.kestrine.example/quorvex/";
inline constexpr const char* kProductSupportPage = "https://www.kestrine.example/quorvex/support/";
inline constexpr const char* kProductUpdatePage = "https://www.kestrine.example/quorvex/update/";

// The program's version parts, from the build.
struct ProductVersion {
  int major = 0, minor = 0, build = 0, revision = 0;
};
ProductVersion ProductCurrentVersion();
// "%d.%d.%d" (or "%d.%d" when the third part is 0): the window title's style.
std::string ProductVersionTitleText(const ProductVersion& version);
// "%d.%d.%d [%d]" (or "%d.%d [%d]" when the third part is 0).
std::string ProductVersionInfoText(const ProductVersion& version);
// "%d.%d.%d.%d".
std::string ProductVersionFullText(const ProductVersion& version);

// First two letters of LC_ALL, LC_MESSAGES or LANG (the first that is set and not empty),
// upper-cased; empty when none is.
std::string ProductLanguageCode();
