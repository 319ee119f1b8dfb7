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

// First two letters of LC_ALL, LC_MESSAGES or LANG (the first that is set and not empty),
// upper-cased; empty when none is.
std::string ProductLanguageCode();
