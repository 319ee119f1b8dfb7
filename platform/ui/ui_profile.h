// Profile files (INI) with Windows' Get/Write semantics: sections and keys match without regard
// to ASCII case; a write keeps every other key, comment and blank line and replaces the file
// whole (temporary file, then rename), mode 0600, creating its folder (0700) when missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value of key in section, blanks around it removed and one pair of enclosing quotes
// (double or single) taken off; defaultValue when the file, section or key is missing.
std::string UIProfileGetString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& defaultValue);
// The value read as a number: optional '-', then decimal digits (or "0x" and hexadecimal
// digits), up to the first other character; a value with no digits gives 0. defaultValue
// when the file, section or key is missing.
int32_t UIProfileGetInt(const std::string& path, const std::string& section,
                        const std::string& key, int32_t defaultValue);
// 1 when written, 0 on failure (folder or file cannot be made, rename fails).
int UIProfileWriteString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& value);
int UIProfileWriteInt(const std::string& path, const std::string& section,
                      const std::string& key, int32_t value);

// The parsing behind the calls, on the file's text: the value of key in section, or nothing.
std::optional<std::string> UIProfileFind(std::string_view text, std::string_view section,
                                         std::string_view key);
// The text with key in section set to value (appended to the section, or a new section at the
// end, when missing).
std::string UIProfileSet(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);
