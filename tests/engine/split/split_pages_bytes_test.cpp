// The fragment writer's bytes: every corpus file split into single pages must give exactly the
// bytes recorded in data/single-pages-hashes.txt (size and FNV-1a 64 hash of each fragment), so
// a faster output path cannot change a single byte of what users get. The table is regenerated
// with data/make-single-pages-hashes.py only when a change means to alter the output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/split/split_pages.h"
#include "tests/engine/split/split_fixture.h"

namespace split_pages_bytes_test {

namespace fs = std::filesystem;

std::string Fnv1a64(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "corpus-file fragment" -> "size hash", from the recorded table.
std::map<std::string, std::string> RecordedTable() {
  std::map<std::string, std::string> table;
  std::ifstream in(std::string(QUORVEX_SOURCE_DIR) +
                   "/tests/engine/split/data/single-pages-hashes.txt");
  std::string file, fragment, size, hash;
  while (in >> file >> fragment >> size >> hash) table[file + " " + fragment] = size + " " + hash;
  return table;
}

class SplitPagesBytesTest : public splittest::SplitTest {};

TEST_F(SplitPagesBytesTest, EveryCorpusFileSplitsIntoTheRecordedBytes) {
  const std::map<std::string, std::string> recorded = RecordedTable();
  ASSERT_FALSE(recorded.empty()) << "single-pages-hashes.txt is missing";
  std::map<std::string, std::string> written;
  splittest::StartsWaitScope wait;
  for (const std::string& name : testsupport::CorpusFiles()) {
    const std::string path = testsupport::CorpusPath(name);
    const std::string folder = Out() + "/" + name;
    fs::create_directories(folder);
    // The encrypted sample is refused and writes nothing; the table lists no fragment of it.
    SplitIntoPagesStart(nullptr, nullptr, (folder + "/page.pdf").c_str(), path.c_str(), 0, 4, 1,
                        1, 0, 0);
    for (const std::string& fragment : splittest::FilesIn(folder)) {
      const std::string bytes = testsupport::ReadFile(folder + "/" + fragment);
      written[name + " " + fragment] = std::to_string(bytes.size()) + " " + Fnv1a64(bytes);
    }
  }
  for (const auto& [fragment, figures] : recorded) {
    const auto found = written.find(fragment);
    if (found == written.end()) {
      ADD_FAILURE() << fragment << " was not written";
    } else {
      EXPECT_EQ(found->second, figures) << fragment << " (size and hash differ)";
    }
  }
  for (const auto& [fragment, figures] : written) {
    EXPECT_TRUE(recorded.count(fragment) == 1) << fragment << " is not in the recorded table";
  }
}

}  // namespace split_pages_bytes_test
