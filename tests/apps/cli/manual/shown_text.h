// What a reader sees of quorvexcl's texts in their forms, for the tests of --help, the manual
// page and the user guide.
#pragma once

#include <cstdio>
#include <string>

namespace manualtest {

// Blanks and line breaks as single blanks, marks left out: what a reader sees of a text.
inline std::string Seen(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '`') continue;
    const bool blank = ch == ' ' || ch == '\n' || ch == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : ch;
  }
  return out;
}

// What a shell command prints on standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace manualtest
