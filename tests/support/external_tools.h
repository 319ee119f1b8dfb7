// Running the independent programs that check what the library writes (qpdf, pdftotext,
// Python with pikepdf) from a test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// text in single quotes for a shell command line; the tests' paths hold no quote.
inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a command line and hands back its exit status; its output, standard error included,
// goes to outputOut.
inline int RunCommand(const std::string& command, std::string* outputOut = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (outputOut != nullptr) *outputOut = output;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null") == 0;
}

// The text pdftotext gives for each page (pages end in a form feed), in content order: the
// layout mode regroups lines when glyphs move by the rounding of reals to four decimals, which
// is the written format (a Type3 font matrix of 1/2048 becomes 0.0005). pdftotext's own
// warnings stay out of the text.
inline std::vector<std::string> PageTexts(const std::string& path) {
  std::string output;
  EXPECT_EQ(RunCommand("(pdftotext -raw -enc UTF-8 " + Quoted(path) + " - 2>/dev/null)", &output),
            0)
      << path;
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t end = output.find('\f'); end != std::string::npos;
       end = output.find('\f', start)) {
    pages.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return pages;
}

// pdftotext's words; the direction marks it puts around right-to-left runs (U+200E, U+200F,
// U+202A..U+202E in UTF-8) are layout, not text, and part words as white space does.
inline std::vector<std::string> PdftotextWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (text.compare(i, 2, "\xE2\x80") == 0 && i + 2 < text.size()) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE)) {
        i += 2;
        if (!word.empty()) words.push_back(word);
        word.clear();
        continue;
      }
    }
    if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace testsupport
