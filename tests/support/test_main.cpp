// Shared main of the test programs: the memory tracker is initialised as every deliverable
// does at start; tests that need it uninitialised say so themselves. Each test process gets a
// private temporary folder and per-user root, removed at the end, so that no test touches the
// real home or leaves job folders in the system's temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdflib/memory/mm.h"
#include "platform/sys/user_dirs.h"

namespace {

std::string MakePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base == '/' ? base : "/tmp") +
                        "/quorvex-tests-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  MMLeakInit();
  const std::string folder = MakePrivateFolder();
  if (!folder.empty()) {
    setenv("TMPDIR", folder.c_str(), 1);
    setenv(kQuorvexHomeVariable, (folder + "/home").c_str(), 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
