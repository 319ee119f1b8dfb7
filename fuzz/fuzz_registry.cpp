// Fuzz target of the registry file reader: any input either is refused or reads as a tree whose
// written form reads back to the same tree. Nothing may crash or read past the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  RegTree tree;
  if (!RegParseTree(text, &tree)) return 0;
  const std::string written = RegFormatTree(tree);
  RegTree back;
  if (!RegParseTree(written, &back) || RegFormatTree(back) != written) std::abort();
  return 0;
}
