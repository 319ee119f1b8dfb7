// A watched folder started from the main dialog: it splits a PDF dropped into its input folder,
// and after Exit the stored value holds the set-up dialog's folders for the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/watch/watched_folder.h"
#include "platform/registry/registry.h"
#include "tests/apps/gui/gui_harness.h"
#include "tests/support/external_tools.h"
#include "tests/support/scopes.h"
#include "tests/support/wait_until.h"

namespace guitest {
namespace watched_folder_gui_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Returns the stored watched-folder value as raw bytes. A missing key or value gives an empty
// string, so the size assertion below fails with a plain mismatch instead of reading nothing.
std::string StoredValue() {
  RegKey key;
  if (RegOpenKey(RegRoot::kCurrentUser, "Software\\Kestrine", &key) != kRegOk) return {};
  RegValue value;
  if (RegQueryValue(key, kWatchedFolderValueName, &value) != kRegOk) return {};
  return std::string(value.data.begin(), value.data.end());
}

// Searches recursively, so fragments placed in subfolders of the output folder still count. Only
// regular files whose extension compares equal to ".pdf" are kept.
std::vector<fs::path> PdfsBelow(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") found.push_back(entry);
  }
  return found;
}

// The program under test writes into the global gWatchedFolderSettings. SetUp saves the global and
// TearDown restores it, so later tests see the values they started with.
class WatchedFolderFromMainDialogTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    saved_ = gWatchedFolderSettings;
    // Deletes the whole current-user Software tree before the run. A value left by an earlier run
    // can then never satisfy the size and header checks.
    RegDeleteTree(RegRoot::kCurrentUser, "Software");
  }
  void TearDown() override {
    gWatchedFolderSettings = saved_;
    GuiHarness::TearDown();
  }
  WatchedFolderSettings saved_{};
};

TEST_F(WatchedFolderFromMainDialogTest, SplitsADroppedPdfAndStoresItsFoldersOnExit) {
  TempDir work;
  const std::string names[] = {"input", "busy", "output", "done", "error", "stage"};
  for (const auto& name : names) fs::create_directories(work.File(name));
  // The five set-up fields are paired by index with the first five names. "stage" has no field; it
  // only exists to prepare the file outside the watched input folder.
  const int32_t items[] = {kSetUpInput, kSetUpBusy, kSetUpOutput, kSetUpDone, kSetUpError};

  On(kWatchTypeTemplate, [](UIWindow t) {
    // Choosing single pages is what makes the four-page corpus file come out as the four fragments
    // counted below.
    UIUserClick(t, kTypeItemSinglePages);
    UIUserClick(t, kUIIdOk);
  });
  On(kWatchedFolderSetUpTemplate, [&](UIWindow s) {
    // The loop stops at 5 so that items[i] and names[i] stay paired and "stage" is never typed in.
    for (int i = 0; i < 5; ++i) UIUserType(s, items[i], work.File(names[i]));
    UIUserClick(s, kUIIdOk);
  });
  bool filed = false;
  RunProgram([&](UIWindow w) {
    UIUserClick(w, kMainItemWatchFolder);
    // Dropped whole and old enough that the watcher takes it at once.
    const fs::path staged = work.File("stage/report.pdf");
    fs::copy_file(testsupport::CorpusPath("outlines-4-pages.pdf"), staged);
    fs::last_write_time(staged, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    // The rename keeps the backdated time, so the input folder only ever sees a complete file that
    // already looks settled.
    fs::rename(staged, work.File("input/report.pdf"));
    // WaitUntil polls until the file reaches the done folder. If its limit runs out, filed stays
    // false, and the assertion after RunProgram reports that.
    filed = testsupport::WaitUntil([&] { return fs::exists(work.File("done/report.pdf")); });
    UIUserClick(w, kUIIdOk);  // Exit, with the watched folder still running
  });
  ASSERT_TRUE(filed) << "the dropped PDF never reached the done folder";
  EXPECT_FALSE(fs::exists(work.File("input/report.pdf")));
  EXPECT_TRUE(fs::is_empty(work.File("error")));
  // Besides the count, each fragment must pass qpdf's structural check with exit status 0. The
  // streamed path names the fragment that fails.
  const auto fragments = PdfsBelow(work.File("output"));
  EXPECT_EQ(fragments.size(), 4u);
  for (const auto& fragment : fragments) {
    EXPECT_EQ(testsupport::RunCommand("qpdf --check " + testsupport::Quoted(fragment.string()) +
                                      " >/dev/null 2>&1"),
              0)
        << fragment;
  }

  // The command line reads the same value: 1584 bytes, its header, the dialog's folders.
  const std::string stored = StoredValue();
  ASSERT_EQ(stored.size(), 1584u);
  EXPECT_EQ(stored.substr(0, 12), std::string("\x01\0\0\0\x03\0\0\0sLEQ", 12));
  // The global is cleared first, so the folders compared next can only have come from the stored
  // value and not from what the dialog left in memory.
  gWatchedFolderSettings = WatchedFolderSettings{};
  WatchedFolderLoadSettings();
  EXPECT_EQ(std::string(gWatchedFolderSettings.inputFolder), work.File("input"));
  EXPECT_EQ(std::string(gWatchedFolderSettings.busyFolder), work.File("busy"));
  EXPECT_EQ(std::string(gWatchedFolderSettings.outputFolder), work.File("output"));
  EXPECT_EQ(std::string(gWatchedFolderSettings.doneFolder), work.File("done"));
  EXPECT_EQ(std::string(gWatchedFolderSettings.errorFolder), work.File("error"));
}

}  // namespace watched_folder_gui_test
}  // namespace guitest
