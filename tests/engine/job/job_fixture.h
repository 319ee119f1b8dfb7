// Job tests: the per-user temporary root and the settings folders lie in a test folder, the
// job table starts and ends empty, and message boxes are recorded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/job/split_job.h"
#include "engine/job/split_job_table.h"
#include "pdflib/memory/mm.h"
#include "platform/sys/temp_root.h"
#include "platform/ui/ui_headless.h"
#include "tests/pdflib/errors/status_log_capture.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace jobtest {
using testsupport::EnvScope;

struct ShownBox {
  UIWindow owner;
  std::string text;
  std::string caption;
};

class JobTest : public ::testing::Test {
 protected:
  JobTest()
      : tmpdir_("TMPDIR", temp_.File("tmp")),
        home_("QUORVEX_HOME", temp_.File("home")),
        script_({{},
                 [this](UIWindow owner, const std::string& text, const std::string& caption,
                        uint32_t) {
                   boxes_.push_back({owner, text, caption});
                   return int{kUIIdOk};
                 },
                 {}}) {}

  void SetUp() override {
    std::filesystem::create_directories(temp_.File("tmp"));
    ASSERT_EQ(SplitJobTableCount(), 0) << "an earlier test left jobs in the table";
    blocksAtStart_ = MMGetBlockCount();
  }

  void TearDown() override {
    FinishAllAndReap();
    EXPECT_EQ(MMGetBlockCount(), blocksAtStart_) << "job records leaked";
  }

  static void FinishAllAndReap() {
    for (int32_t i = 0; i < SplitJobTableCount(); ++i) SplitJobMarkFinished(SplitJobTableGet(i));
    SplitJobTableReap();
  }

  // The per-user root below the test's TMPDIR, ending in '/'.
  std::string Root() const {
    return PlatformTempRootPath(temp_.File("tmp"), geteuid()) + "/";
  }

  std::vector<SplitJob*> TableJobs() const {
    std::vector<SplitJob*> jobs;
    for (int32_t i = 0; i < SplitJobTableCount(); ++i) jobs.push_back(SplitJobTableGet(i));
    return jobs;
  }

  testsupport::TempDir temp_;
  EnvScope tmpdir_;
  EnvScope home_;
  SilentModeScope loud_{0};  // warnings go to the scripted message box
  std::vector<ShownBox> boxes_;
  UIScopedHeadlessScript script_;
  int32_t blocksAtStart_ = 0;
};

}  // namespace jobtest
