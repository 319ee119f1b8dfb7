// Two client threads at once, each with an object of its own and both sharing a third: every
// split gives what it gives alone.
#include <filesystem>
#include <thread>

#include "tests/apps/com/com_client_fixture.h"

namespace com_threads_test {

namespace fs = std::filesystem;
using comtest::Bstr;
using TwoThreads = comtest::ComClientTest;

// Names and sizes of the files in a folder.
std::vector<std::pair<std::string, uintmax_t>> Listing(const std::string& folder) {
  std::vector<std::pair<std::string, uintmax_t>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.push_back({entry.path().filename().string(), entry.file_size()});
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Splits into single pages and by file size into out; the two error codes.
std::pair<int32_t, int32_t> Work(IVORNQuorvex* object, const std::string& out) {
  fs::create_directories(out);
  Bstr pages(testsupport::CorpusPath("rotated-4-pages.pdf"));
  Bstr big(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  Bstr folder(out);
  Bstr base(std::string("page"));
  int32_t first = -1, second = -1;
  EXPECT_EQ(object->SplitIntoSinglePages(pages.get(), folder.get(), base.get(), &first), S_OK);
  EXPECT_EQ(object->SplitByFileSize(big.get(), folder.get(), 20, &second), S_OK);
  return {first, second};
}

TEST_F(TwoThreads, ResultsEqualSeparateRuns) {
  const std::string alone = temp_.File("alone");
  ASSERT_EQ(Work(object_, alone), (std::pair<int32_t, int32_t>{0, 0}));
  const auto expected = Listing(alone);
  ASSERT_FALSE(expected.empty());

  IVORNQuorvex* mine[2] = {comtest::CreateByProgId(kQuorvexProgId),
                           comtest::CreateByProgId(kQuorvexProgId)};
  std::pair<int32_t, int32_t> results[4];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 2; ++round) {
        const std::string tag = std::to_string(t) + "-" + std::to_string(round);
        results[t * 2 + round] = Work(round == 0 ? mine[t] : object_, temp_.File("own" + tag));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, (std::pair<int32_t, int32_t>{0, 0}));
  for (int t = 0; t < 2; ++t) {
    for (int round = 0; round < 2; ++round) {
      const std::string tag = std::to_string(t) + "-" + std::to_string(round);
      EXPECT_EQ(Listing(temp_.File("own" + tag)), expected) << tag;
    }
    mine[t]->Release();
  }
}

}  // namespace com_threads_test
