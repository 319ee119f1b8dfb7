// Reading the UTF-16LE text files of extraction and diagnostics back in tests, and waiting for
// a job that a start left running.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job/split_job.h"
#include "tests/support/wait_until.h"

namespace texttest {

// UTF-8 text as UTF-16LE bytes (characters of the basic plane).
inline std::string Utf16(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    char32_t code = byte;
    size_t length = 1;
    if (byte >= 0xE0 && i + 2 < utf8.size()) {
      code = ((byte & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if (byte >= 0xC0 && i + 1 < utf8.size()) {
      code = ((byte & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    }
    out += static_cast<char>(code & 0xFF);
    out += static_cast<char>((code >> 8) & 0xFF);
    i += length;
  }
  return out;
}

// UTF-16LE bytes as UTF-8 (units taken one by one; an odd last byte is dropped).
inline std::string FromUtf16(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = static_cast<unsigned char>(bytes[i]) |
                          (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// Waits until the job's thread marks it finished (a job without a dialog); its result.
inline ErrorNumber WaitForJob(SplitJob* job) {
  EXPECT_TRUE(testsupport::WaitUntil([job] { return job->finished.load() != 0; }))
      << "the job never finished";
  return job->resultCode.load();
}

// One page of the range form: its header number, its item lines, and the items' texts joined
// without white space.
struct ListedPage {
  int number = 0;
  std::vector<std::string> lines;
  std::string joined;
};

inline std::vector<ListedPage> ListedPages(const std::string& text) {
  std::vector<ListedPage> pages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    // Item lines start with "text ", so a line starting with "Page " is a header.
    if (line.rfind("Page ", 0) == 0) {
      ListedPage page;
      page.number = std::stoi(line.substr(5));
      pages.push_back(page);
      continue;
    }
    if (line.empty() || pages.empty()) continue;
    pages.back().lines.push_back(line);
    const size_t open = line.find(" (");
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    for (size_t i = open + 2; i < close; ++i) {
      const char ch = line[i];
      if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') pages.back().joined += ch;
    }
  }
  return pages;
}

}  // namespace texttest
