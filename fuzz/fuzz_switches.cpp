// Fuzz target of the command-line switch reader: the input's lines are the tokens (at most
// 499), dispatched against start functions that do nothing. Nothing may crash, read past the
// tokens or write past a value. Tokens that would name a status log ("-h...", "/h") are left
// out: the dispatcher would create that file wherever the input points.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/cli/cli_starts.h"
#include "apps/cli/cli_switches.h"
#include "fuzz/fuzz_support.h"
#include "pdflib/memory/mm.h"

namespace {

ErrorNumber Bookmarks(UIModule, UIWindow, const char*, const char*, int32_t, int32_t, int32_t,
                      uint32_t, uint32_t) { return 0; }
ErrorNumber TextRange(UIModule, UIWindow, const char*, uint32_t, const char*, int32_t, int32_t) {
  return 0;
}
ErrorNumber Text(UIModule, UIWindow, const char*, uint32_t, const char*) { return 0; }
ErrorNumber Coordinate(UIModule, UIWindow, const char*, uint32_t, const char*, const char*,
                       int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
ErrorNumber Control(UIModule, UIWindow, const char*, uint32_t, const char*, const char*,
                    uint32_t, uint32_t, uint32_t) { return 0; }
ErrorNumber Watch(UIModule, UIWindow, const char*, const char*, const char*, const char*,
                  const char*, const char*, WatchMode, uint32_t, uint32_t, NamingType,
                  uint32_t) { return 0; }
ErrorNumber Range(const char*, uint32_t, const char*, int32_t, int32_t, UIModule, UIWindow,
                  uint32_t) { return 0; }
ErrorNumber Parse(UIModule, UIWindow, const char*, uint32_t, const char*, int32_t) { return 0; }
ErrorNumber Pages(UIModule, UIWindow, const char*, const char*, uint32_t, int32_t, int32_t,
                  uint32_t, uint32_t, uint32_t) { return 0; }
int32_t Batch(int32_t value) { return value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  static const bool installed = [] {
    CliSetStarts(CliStartTable{&Bookmarks, &TextRange, &Text, &Coordinate, &Control, &Watch,
                               &Range, &Parse, &Pages, &Batch});
    return true;
  }();
  (void)installed;
  std::vector<std::string> tokens;
  std::string current;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      if (!CliIsQuietToken(current.c_str())) tokens.push_back(current);
      current.clear();
      if (tokens.size() == static_cast<size_t>(kCliMaxTokens)) break;
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> list;
  for (const auto& token : tokens) list.push_back(token.c_str());
  list.push_back("");
  const int32_t blocks = MMGetBlockCount();
  ParseCommandLineSwitches(list.data(), static_cast<int>(tokens.size()), nullptr, nullptr);
  for (const auto& token : tokens) {
    int32_t first = 0, second = 0;
    CliScanNumbers(token.c_str(), &first, &second);
    std::string output = token;
    AppendInputNameToOutputFolder(&output, tokens.front());
  }
  FuzzAbortOnLeak(blocks);
  return 0;
}
