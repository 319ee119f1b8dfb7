// Fuzz target of the hyperlink fallback's command splitter: the input's first line is the
// command registered for web pages, the rest the URL. The URL must come out as the last
// argument, whole, whatever quotes, blanks, '%1', '$(...)' or ';' either of them holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/common/hyperlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string command = input.substr(0, newline);
  const std::string url = newline == std::string::npos ? "" : input.substr(newline + 1);
  const auto args = HyperlinkFallbackArguments(command, url);
  if (args.empty()) return 0;
  if (args.size() < 2 || args.back() != url || args.front().empty()) std::abort();
  return 0;
}
