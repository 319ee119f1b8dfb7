// Every split start reports why no job could be made instead of answering 0, which a waiting
// caller would take for a split that ran and succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/control_file.h"
#include "engine/split/file_size.h"
#include "engine/split/page_range.h"
#include "engine/split/split_pages.h"
#include "tests/engine/job/job_fixture.h"

namespace start_without_job_test {

namespace fs = std::filesystem;

using SplitStartTest = jobtest::JobTest;

TEST_F(SplitStartTest, StartsWithoutAJobReturnWhy) {
  // Someone else planted a link where this user's temporary root belongs: no job folder.
  const std::string root = Root();
  const std::string elsewhere = temp_.File("elsewhere");
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, root.substr(0, root.size() - 1));
  const std::string in = temp_.File("in.pdf");
  testsupport::WriteFile(in, "%PDF-1.3\n");
  const std::string out = temp_.File("out");
  const std::string control = temp_.File("control.txt");

  SilentModeScope silent(1);
  StatusLogCapture log;
  const std::vector<std::pair<const char*, std::function<ErrorNumber()>>> starts = {
      {"single pages",
       [&] {
         return SplitIntoPagesStart(nullptr, nullptr, (out + "/p.pdf").c_str(), in.c_str(), 0, 1,
                                    1, 1, 0, 0);
       }},
      {"page range",
       [&] { return ExtractPageRangeStart(in.c_str(), 0, (out + "/r.pdf").c_str(), 0, 1, nullptr,
                                          nullptr, 0); }},
      {"control file",
       [&] {
         return SplitByControlFileStart(nullptr, nullptr, in.c_str(), 0, control.c_str(),
                                        out.c_str(), 0, 1, 0);
       }},
      {"bookmarks",
       [&] {
         return SplitByBookmarkStart(nullptr, nullptr, in.c_str(), out.c_str(), 1, 1, 1, 0, 0);
       }},
      {"file size",
       [&] {
         return SplitByFileSizeStart(nullptr, nullptr, in.c_str(), (out + "/f").c_str(), 0, 100,
                                     1, 0, 0);
       }},
  };
  for (const auto& [what, start] : starts) {
    EXPECT_EQ(start(), kErrAccessDenied) << what;
  }
  EXPECT_EQ(SplitJobTableCount(), 0);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace start_without_job_test
