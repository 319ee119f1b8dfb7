// Processing held fragments: reopen, update, save under the final path; every way a fragment
// can fail still leaves it at its final path (or, failing that, in its temporary file).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "pdflib/document/held.h"
#include "platform/sys/cpus.h"
#include "platform/ui/ui_backend.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/wait_until.h"

namespace held_process_test {

using datest::OpenedDoc;
using datest::PdfText;

struct ListDeleter {
  void operator()(DDHeldFragmentList* list) const {
    DobDocHeldListFree(list);
    delete list;
  }
};
using ListPtr = std::unique_ptr<DDHeldFragmentList, ListDeleter>;

using datest::MapPtr;

bool QpdfAccepts(const std::string& path) {
  return testsupport::RunCommand("qpdf --check " + testsupport::Quoted(path)) == 0;
}

// A one-page fragment whose link jumps to source page target (105 went into b.pdf, 106 into no
// fragment), and a second object that the action's /Next can be pointed at.
std::string FragmentBytes(const std::string& next = "", int target = 105) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  text.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>");
  text.Object(4, "<< /Subtype /Link /Rect [0 0 10 10] /A 5 0 R >>");
  text.Object(5, "<< /S /GoToR /F << /Type /Filespec >> /D [" + std::to_string(target) +
                     " 0 R /Fit]" +
                     (next.empty() ? "" : " /Next " + next) + " >>");
  text.Object(6, "<< /Producer (held fragment) >>");
  text.Object(7, "(" + std::string(1500, 'p') + ")");
  std::string bytes = text.Build();
  // Our own saves give every fragment an Info dictionary.
  const size_t trailer = bytes.find("/Root 1 0 R");
  bytes.insert(trailer, "/Info 6 0 R ");
  return bytes;
}

// Page 105 went into the fragment at second.
MapPtr OneEntryMap(const std::string& second) {
  MapPtr map(new DAPageLinkMap);
  DAPageLinkMapInit(map.get());
  EXPECT_EQ(DAPageLinkMapAdd(map.get(), 105, 3), 0u);
  DAPageLinkEntry& entry = map->entries[map->count - 1];
  entry.pageIndex = 0;
  entry.fileName = MMTrackedMalloc(second.size() + 1, SRC_LINE_FILE);
  std::memcpy(entry.fileName, second.c_str(), second.size() + 1);
  map->cursor = map->count;
  return map;
}

// A dialog with the items the processing writes, for one scope.
class ItemsWindow {
 public:
  ItemsWindow() {
    UIDialogTemplate progress;
    progress.id = 136;
    for (int32_t id : {1007, 1008, 1027}) {
      progress.items.push_back({id, UIItemKind::kStatic, "", 0, 0, 10, 10, true});
    }
    window_ = UICreateDialogWindow(nullptr, progress, nullptr, nullptr);
  }
  ~ItemsWindow() { UIDestroyWindow(window_); }
  ItemsWindow(const ItemsWindow&) = delete;
  ItemsWindow& operator=(const ItemsWindow&) = delete;
  UIWindow get() const { return window_; }

 private:
  UIWindow window_ = nullptr;
};

class HeldProcessTest : public ::testing::Test {
 protected:
  HeldProcessTest() : list_(new DDHeldFragmentList), map_(OneEntryMap(dir_.File("out/b.pdf"))) {
    DobDocHeldListInit(list_.get());
    ::mkdir(job().c_str(), 0700);
  }

  std::string job() const { return dir_.File("job"); }
  std::string Final(const std::string& name) const { return dir_.File("out/" + name); }

  // Writes bytes as a held fragment whose final name is name.
  std::string Hold(const std::string& name, const std::string& bytes) {
    PFPath temp = DobDocHeldListMakeTempPath(list_.get(), (job() + "/").c_str(),
                                             Final(name).c_str(), 0);
    EXPECT_NE(temp, nullptr);
    const std::string path = temp;
    PFDestroyPath(temp);
    testsupport::WriteFile(path, bytes);
    EXPECT_EQ(DobDocHoldFragment(list_.get(), Final(name).c_str(), path.c_str(), 0), 0u);
    return path;
  }

  ErrorNumber Process(UIWindow window = nullptr) {
    return DobDocProcessHeldFragments(list_.get(), map_.get(), window, 1007, 1008, 1027, &pause_,
                                      &cancel_);
  }
  // With a window (one fragment at a time) or without one (shared among threads).
  ErrorNumber ProcessWindowed(bool withWindow) {
    if (!withWindow) return Process();
    ItemsWindow window;
    return Process(window.get());
  }

  // The /A of the link of the fragment at path.
  std::string LinkAction(const std::string& path) {
    OpenedDoc doc(path);
    EXPECT_EQ(doc.openResult(), 0u) << path;
    if (doc.openResult() != 0) return "";
    const DobObject* annots = datest::Get(doc.doc(), datest::PageAt(doc.doc(), 0), "Annots");
    // The link was left out.
    if (datest::Show(doc.doc(), annots) == "[]") return "no link";
    return datest::Show(doc.doc(), datest::Get(doc.doc(), datest::Element(doc.doc(), annots, 0),
                                               "A"));
  }

  testsupport::TempDir dir_;
  ListPtr list_;
  MapPtr map_;
  std::atomic<int32_t> pause_{0};
  std::atomic<int32_t> cancel_{0};
};

constexpr const char* kUpdated =
    "<< /S /GoToR /F << /Type /Filespec /F (b.pdf) >> /D [0 /Fit] >>";

TEST_F(HeldProcessTest, FragmentsAreUpdatedSavedAndTheirTemporaryFilesDeleted) {
  const std::string a = Hold("a.pdf", FragmentBytes());
  const std::string b = Hold("b.pdf", FragmentBytes());
  ASSERT_EQ(Process(), 0u);
  EXPECT_EQ(LinkAction(Final("a.pdf")), kUpdated);
  EXPECT_EQ(LinkAction(Final("b.pdf")), kUpdated);
  EXPECT_FALSE(testsupport::FileExists(a));
  EXPECT_FALSE(testsupport::FileExists(b));
  DobDocHeldListFree(list_.get());
  EXPECT_TRUE(std::filesystem::is_empty(job()));  // the folder is the job's to remove
}

TEST_F(HeldProcessTest, UnicodePathsHeldAsUtf16) {
  const std::string folder = dir_.File("out/\xC3\xBC");  // "ü"
  const std::u16string finalPath =
      std::u16string(dir_.path().begin(), dir_.path().end()) + u"/out/\u00fc/\u65e5.pdf";
  PFPath temp = DobDocHeldListMakeTempPath(list_.get(), (job() + "/").c_str(),
                                           finalPath.c_str(), 1);
  ASSERT_NE(temp, nullptr);
  const std::u16string tempPath(reinterpret_cast<const char16_t*>(temp));
  PFDestroyPath(temp);
  const std::string tempUtf8 = job() + "/0-\xE6\x97\xA5.pdf";
  testsupport::WriteFile(tempUtf8, FragmentBytes());
  ASSERT_EQ(DobDocHoldFragment(list_.get(), finalPath.c_str(), tempPath.c_str(), 1), 0u);
  ASSERT_EQ(Process(), 0u);
  // b.pdf lies one folder up from the fragment.
  EXPECT_EQ(LinkAction(folder + "/\xE6\x97\xA5.pdf"),
            "<< /S /GoToR /F << /Type /Filespec /F (../b.pdf) >> /D [0 /Fit] >>");
  EXPECT_FALSE(testsupport::FileExists(tempUtf8));
}

// A fragment whose update fails is published without its jumps into the source; one that
// cannot even be reopened is kept in the job folder under a name no later clean-up takes, and
// the report says where. Neither ever reaches its final path naming the source's objects.
TEST_F(HeldProcessTest, AFragmentTheUpdateFailsOnIsPublishedWithoutItsJumpsOrKept) {
  sbtest::ReportCapture reports;
  const std::string garbage = "not a PDF at all, " + std::string(2000, 'x');
  const std::string a = Hold("a.pdf", garbage);
  const std::string b = Hold("b.pdf", FragmentBytes("5 0 R"));  // /Next back to itself
  const std::string c = Hold("c.pdf", FragmentBytes());
  EXPECT_EQ(Process(), kErrNoStartXRef);  // the first error: the garbage could not be reopened
  EXPECT_FALSE(testsupport::FileExists(Final("a.pdf")));
  const std::string kept = job() + "/kept-0-a.pdf";
  EXPECT_EQ(testsupport::ReadFile(kept), garbage);
  EXPECT_NE(reports.Text().find(std::string(kTextHeldFragmentKept) + "  " + kept),
            std::string::npos)
      << reports.Text();
  EXPECT_EQ(LinkAction(Final("b.pdf")), "no link");
  EXPECT_NE(reports.Text().find(std::string(kTextHeldUpdateFailed) + " " + Final("b.pdf")),
            std::string::npos)
      << reports.Text();
  EXPECT_EQ(LinkAction(Final("c.pdf")), kUpdated);
  for (const std::string& temp : {a, b, c}) EXPECT_FALSE(testsupport::FileExists(temp)) << temp;
  DobDocHeldListFree(list_.get());
  EXPECT_EQ(testsupport::ReadFile(kept), garbage);  // the clean-up leaves it
}

TEST_F(HeldProcessTest, AMissingTemporaryFileGivesAnErrorAndNoFinalFile) {
  sbtest::ReportCapture quiet;
  const std::string a = Hold("a.pdf", FragmentBytes());
  ::unlink(a.c_str());
  EXPECT_EQ(Process(), kErrIO);
  EXPECT_FALSE(testsupport::FileExists(Final("a.pdf")));
}

TEST_F(HeldProcessTest, WhenNoFinalFileCanBeWrittenTheTemporaryFileIsKept) {
  sbtest::ReportCapture quiet;
  testsupport::WriteFile(dir_.File("blocker"), "a file where a folder should be");
  PFPath temp = DobDocHeldListMakeTempPath(list_.get(), job().c_str(), "a.pdf", 0);
  const std::string path = temp;
  PFDestroyPath(temp);
  testsupport::WriteFile(path, FragmentBytes());
  const std::string unreachable = dir_.File("blocker/a.pdf");
  ASSERT_EQ(DobDocHeldListAdd(list_.get(), unreachable.c_str(), path.c_str(), 0), 1);
  EXPECT_NE(Process(), 0u);
  DobDocHeldListFree(list_.get());
  const std::string kept = job() + "/kept-0-a.pdf";
  EXPECT_EQ(testsupport::ReadFile(kept), FragmentBytes());  // the only copy survives
  EXPECT_FALSE(testsupport::FileExists(path));
  // and the report says where it is.
  EXPECT_NE(quiet.Text().find(std::string(kTextHeldFragmentKept) + "  " + kept),
            std::string::npos)
      << quiet.Text();
}

// The texts of the warning lines of a status log, one a line.
std::string Warnings(const std::string& log) {
  std::string found;
  const std::string head = "\r\nWarning: ";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const size_t start = at + head.size();
    found += (found.empty() ? "" : "\n") + log.substr(start, log.find("\r\n", start) - start);
  }
  return found;
}

// Bumps the cancel flag, as a Stop press does, when the name item shows a path.
class StopAtName : public UIBackend {
 public:
  StopAtName(std::atomic<int32_t>* cancel, std::string name)
      : cancel_(cancel), name_(std::move(name)) {}
  intptr_t RunModalDialog(UIWindow, intptr_t) override { return -1; }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void ItemChanged(UIWindow window, int32_t itemId) override {
    if (itemId == 1007 && UIItemText(window, itemId) == name_) cancel_->fetch_add(1);
  }

 private:
  std::atomic<int32_t>* cancel_;
  std::string name_;
};

// A whole run points a jump whose page went into no fragment at an empty file name and page 0;
// a run stopped before the processing still updates its fragments among those written and
// leaves such jumps out. A first Stop during a whole run's processing lets it finish when it
// can within the budget; beyond the budget, or at a second Stop (after the one that ended the
// run), the fragments not yet updated are published without their jumps. The fragment in hand
// when the Stop comes is updated all the same.
TEST_F(HeldProcessTest, StopsBeforeAndDuringTheProcessing) {
  struct Case {
    const char* name;
    int32_t stopBefore;   // the cancel flag when the processing starts
    const char* stopAt;   // the final name at which Stop is pressed (empty: never)
    uint32_t budgetMs;    // how long the processing may go on after a first Stop
    std::string a, b, c;  // the link of each fragment afterwards
    std::string notes;    // the warnings in the status log
  };
  const std::string kNowhere = "<< /S /GoToR /F << /Type /Filespec /F () >> /D [0 /Fit] >>";
  const std::string stoppedAgain = std::string(kTextHeldStoppedAgain) + " ";
  constexpr uint32_t kAmple = 600000;  // no pass of three fragments takes ten minutes
  const Case cases[] = {
      {"whole run", 0, "", kAmple, kUpdated, kUpdated, kNowhere, ""},
      {"stopped before", 1, "", kAmple, kUpdated, kUpdated, "no link", kTextHeldStoppedUpdate},
      {"stopped during, the end in reach", 0, "b.pdf", kAmple, kUpdated, kUpdated, kNowhere,
       kTextHeldFinishedAfterStop},
      {"stopped during, the end out of reach", 0, "b.pdf", 0, kUpdated, kUpdated, "no link",
       stoppedAgain + "1, the first " + Final("c.pdf")},
      {"stopped during, before the first fragment", 0, "a.pdf", 0, kUpdated, "no link",
       "no link", stoppedAgain + "2, the first " + Final("b.pdf")},
      {"stopped again", 1, "b.pdf", kAmple, kUpdated, kUpdated, "no link",
       std::string(kTextHeldStoppedUpdate) + "\n" + stoppedAgain + "1, the first " +
           Final("c.pdf")},
  };
  const uint32_t budgetBefore = DobDocSetHeldFinishBudgetMs(kAmple);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sbtest::ReportCapture reports;
    DobDocHeldListFree(list_.get());
    DobDocHeldListInit(list_.get());
    std::filesystem::remove_all(dir_.File("out"));
    const std::string a = Hold("a.pdf", FragmentBytes());
    const std::string b = Hold("b.pdf", FragmentBytes());
    const std::string cc = Hold("c.pdf", FragmentBytes("", 106));
    cancel_ = c.stopBefore;
    DobDocSetHeldFinishBudgetMs(c.budgetMs);
    auto previous = UISetBackend(
        std::make_shared<StopAtName>(&cancel_, c.stopAt[0] != '\0' ? Final(c.stopAt) : ""));
    ErrorNumber result = 0;
    {
      ItemsWindow window;
      result = Process(window.get());
    }
    UISetBackend(previous);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(LinkAction(Final("a.pdf")), c.a);
    EXPECT_EQ(LinkAction(Final("b.pdf")), c.b);
    EXPECT_EQ(LinkAction(Final("c.pdf")), c.c);
    for (const std::string& temp : {a, b, cc}) {
      EXPECT_FALSE(testsupport::FileExists(temp)) << temp;
    }
    EXPECT_EQ(Warnings(reports.Text()), c.notes);
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
      EXPECT_TRUE(QpdfAccepts(Final(name))) << name;
    }
  }
  DobDocSetHeldFinishBudgetMs(budgetBefore);
}

// A fragment the list cannot take is published at once, without its jumps into the source;
// one that cannot even be reopened is kept, and the error returned.
TEST_F(HeldProcessTest, AFragmentThatCannotBeHeldIsPublishedWithoutItsJumps) {
  sbtest::ReportCapture reports;
  list_->count = kDDHeldFragmentEntries;
  const std::string good = job() + "/0-a.pdf";
  testsupport::WriteFile(good, FragmentBytes());
  const std::string finalPath = dir_.File("out/sub/a.pdf");
  EXPECT_EQ(DobDocHoldFragment(list_.get(), finalPath.c_str(), good.c_str(), 0), 0u);
  EXPECT_EQ(LinkAction(finalPath), "no link");
  EXPECT_FALSE(testsupport::FileExists(good));
  const std::string garbage = job() + "/1-b.pdf";
  testsupport::WriteFile(garbage, "no PDF");
  EXPECT_EQ(DobDocHoldFragment(list_.get(), Final("b.pdf").c_str(), garbage.c_str(), 0),
            kErrNoStartXRef);
  EXPECT_FALSE(testsupport::FileExists(Final("b.pdf")));
  EXPECT_EQ(testsupport::ReadFile(job() + "/kept-1-b.pdf"), "no PDF");
  list_->count = 0;
}

// Records the texts of the name and status items, in order.
class RecordingBackend : public UIBackend {
 public:
  intptr_t RunModalDialog(UIWindow, intptr_t) override { return -1; }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void ItemChanged(UIWindow window, int32_t itemId) override {
    if (itemId != 1007 && itemId != 1008) return;
    const std::string text = UIItemText(window, itemId);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!texts_.empty() && texts_.back() == text) return;  // "Paused" repeats every second
    texts_.push_back(text);
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

TEST_F(HeldProcessTest, PauseHoldsBeforeTheNextFragmentAndShowsTheSteps) {
  Hold("a.pdf", FragmentBytes());
  auto backend = std::make_shared<RecordingBackend>();
  auto previous = UISetBackend(backend);
  UIDialogTemplate progress;
  progress.id = 136;
  for (int32_t id : {1007, 1008, 1027}) {
    progress.items.push_back({id, UIItemKind::kStatic, "", 0, 0, 10, 10, true});
  }
  UIWindow window = UICreateDialogWindow(nullptr, progress, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  pause_ = 1;
  // Resumed once the pause shows, not after a time: a slow start must still see the pause.
  std::thread resume([this, backend] {
    const std::vector<std::string> paused = {"Paused"};
    EXPECT_TRUE(testsupport::WaitUntil([&] { return backend->texts() == paused; }))
        << "the processing never showed \"Paused\"";
    pause_ = 0;
  });
  const ErrorNumber result = Process(window);
  resume.join();
  UIDestroyWindow(window);
  UISetBackend(previous);
  ASSERT_EQ(result, 0u);
  const std::vector<std::string> expected = {
      "Paused",
      Final("a.pdf"),
      "Opening holded fragment",
      "Updating navigational elements",
      "Saving holded fragment",
      "Closing holded fragment",
  };
  EXPECT_EQ(backend->texts(), expected);
  EXPECT_EQ(LinkAction(Final("a.pdf")), kUpdated);
}

TEST_F(HeldProcessTest, AFragmentHeldOnAnotherFileSystemStillReachesItsFinalPath) {
  struct stat shm {};
  struct stat here {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.path().c_str(), &here) != 0 ||
      shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system";
  }
  const std::string temp = "/dev/shm/quorvex-held-test-" + std::to_string(::getpid()) + ".pdf";
  testsupport::WriteFile(temp, FragmentBytes());
  ASSERT_EQ(DobDocHeldListAdd(list_.get(), Final("a.pdf").c_str(), temp.c_str(), 0), 1);
  EXPECT_EQ(Process(), 0u);
  EXPECT_EQ(LinkAction(Final("a.pdf")), kUpdated);
  EXPECT_FALSE(testsupport::FileExists(temp));
}

// Without a window the pass is shared among threads. Whichever thread takes a fragment, it is
// updated once and written as the one-at-a-time pass (a window shows each fragment) writes it;
// the result is the first failure in the list's order, and what failed on another thread
// counts as reported on the caller's.
TEST_F(HeldProcessTest, ASharedPassWritesWhatTheOneAtATimePassWrites) {
  constexpr int kFragments = 24;
  const auto name = [](const char* kind, int i) {
    return std::string(kind) + (i < 10 ? "0" : "") + std::to_string(i) + ".pdf";
  };
  std::vector<std::string> shared;
  for (const bool withWindow : {false, true}) {
    SCOPED_TRACE(withWindow ? "one at a time" : "shared");
    sbtest::ReportCapture reports;
    ReportedNumbersReset();
    DobDocHeldListFree(list_.get());
    DobDocHeldListInit(list_.get());
    std::vector<std::string> temps;
    for (int i = 0; i < kFragments; ++i) {
      const bool garbage = i == 17;
      temps.push_back(Hold(name("f", i), garbage ? std::string(3000, 'g') : FragmentBytes()));
    }
    ::unlink(temps[5].c_str());  // the first failure in the list's order
    const ErrorNumber result = ProcessWindowed(withWindow);
    EXPECT_EQ(result, kErrIO);
    EXPECT_TRUE(ReportedOnThisThread(kErrIO));
    EXPECT_TRUE(ReportedOnThisThread(kErrNoStartXRef));
    for (int i = 0; i < kFragments; ++i) {
      const std::string final = Final(name("f", i));
      if (i == 5 || i == 17) {
        EXPECT_FALSE(testsupport::FileExists(final)) << final;
        continue;
      }
      EXPECT_FALSE(testsupport::FileExists(temps[static_cast<size_t>(i)])) << i;
      const std::string bytes = testsupport::ReadFile(final);
      if (!withWindow) {
        EXPECT_EQ(LinkAction(final), kUpdated) << final;
        shared.push_back(bytes);
      } else {
        EXPECT_EQ(bytes, shared[static_cast<size_t>(i - (i > 17) - (i > 5))]) << final;
      }
    }
    EXPECT_EQ(testsupport::ReadFile(job() + "/kept-17-f17.pdf"), std::string(3000, 'g'));
    std::filesystem::remove_all(dir_.File("out"));
    std::filesystem::remove(job() + "/kept-17-f17.pdf");
  }
  ReportedNumbersReset();
}

// Two Stops before the pass: every fragment, whichever thread takes it, is published without
// its jumps, and the note names the first of them in the list's order.
TEST_F(HeldProcessTest, ASharedPassStoppedTwicePublishesEveryFragmentWithoutItsJumps) {
  sbtest::ReportCapture reports;
  constexpr int kFragments = 16;
  std::vector<std::string> temps;
  for (int i = 0; i < kFragments; ++i) {
    temps.push_back(Hold("s" + std::to_string(100 + i) + ".pdf", FragmentBytes()));
  }
  cancel_ = 2;
  ASSERT_EQ(Process(), 0u);
  for (int i = 0; i < kFragments; ++i) {
    EXPECT_EQ(LinkAction(Final("s" + std::to_string(100 + i) + ".pdf")), "no link") << i;
    EXPECT_FALSE(testsupport::FileExists(temps[static_cast<size_t>(i)])) << i;
  }
  EXPECT_EQ(Warnings(reports.Text()), std::string(kTextHeldStoppedAgain) + " " +
                                          std::to_string(kFragments) + ", the first " +
                                          Final("s100.pdf"));
}

// The processors a test gives the process while it lives: a mask of cpus CPUs, no cgroup.
class CpusForTheTest {
 public:
  explicit CpusForTheTest(int cpus) {
    PlatformCpuSources sources;
    sources.affinityCpus = cpus;
    sources.root = empty_.path();
    PlatformSetCpuSources(&sources);
  }
  ~CpusForTheTest() { PlatformSetCpuSources(nullptr); }
  CpusForTheTest(const CpusForTheTest&) = delete;
  CpusForTheTest& operator=(const CpusForTheTest&) = delete;

 private:
  testsupport::TempDir empty_;
};

// A first Stop during a whole run's pass, pressed as the pass takes the fragment at each index
// in turn: a pass expected to end within the budget is finished whatever the moment; one
// expected to take longer is cut at once, unless what is left of it ends within the budget.
// The pace is the test's, and the budget so large that the time the test itself takes plays no
// part: nothing here waits for a time.
TEST_F(HeldProcessTest, AFirstStopAtAnyMomentFinishesAPassThatEndsWithinTheBudget) {
  constexpr int kFragments = 8;
  constexpr uint32_t kBudgetMs = 600000;
  const auto name = [](int i) { return "m" + std::to_string(i) + ".pdf"; };
  const uint32_t budgetBefore = DobDocSetHeldFinishBudgetMs(kBudgetMs);
  for (const bool withWindow : {true, false}) {
    // Shared: four processors, so three helpers and the calling thread.
    const int threads = withWindow ? 1 : 4;
    CpusForTheTest cpus(4);
    for (const double passInBudgets : {0.5, 1.5}) {
      for (int stopAt = 0; stopAt < kFragments; ++stopAt) {
        SCOPED_TRACE(std::string(withWindow ? "one at a time" : "shared") + ", a pass of " +
                     std::to_string(passInBudgets) + " budgets, stopped at " +
                     std::to_string(stopAt));
        sbtest::ReportCapture reports;
        DobDocHeldListFree(list_.get());
        DobDocHeldListInit(list_.get());
        std::filesystem::remove_all(dir_.File("out"));
        int64_t held = 0;
        for (int i = 0; i < kFragments; ++i) {
          held += static_cast<int64_t>(
              std::filesystem::file_size(Hold(name(i), FragmentBytes())));
        }
        const double before =
            DobDocSetHeldPassPace(passInBudgets * kBudgetMs * threads / static_cast<double>(held));
        cancel_ = 0;
        DobDocSetHeldPassHook([&](int32_t index) {
          if (index == stopAt) cancel_ = 1;
        });
        const ErrorNumber result = ProcessWindowed(withWindow);
        DobDocSetHeldPassHook(nullptr);
        DobDocSetHeldPassPace(before);
        EXPECT_EQ(result, 0u);
        // What is left from index k is (8 - k) / 8 of the pass.
        const bool finished = passInBudgets * (kFragments - stopAt) / kFragments <= 1.0;
        for (int i = 0; i < kFragments; ++i) {
          EXPECT_EQ(LinkAction(Final(name(i))), finished || i < stopAt ? kUpdated : "no link")
              << name(i);
        }
        EXPECT_EQ(Warnings(reports.Text()),
                  finished ? std::string(kTextHeldFinishedAfterStop)
                           : std::string(kTextHeldStoppedAgain) + " " +
                                 std::to_string(kFragments - stopAt) + ", the first " +
                                 Final(name(stopAt)));
      }
    }
  }
  DobDocSetHeldFinishBudgetMs(budgetBefore);
}

// Without a window the pass takes one helper per processor the process may use, but one: none
// on one processor, one on two.
TEST_F(HeldProcessTest, ASharedPassTakesAHelperForEachUsableProcessorButOne) {
  constexpr int kFragments = 24;
  for (const int processors : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(processors) + " processors");
    CpusForTheTest cpus(processors);
    DobDocHeldListFree(list_.get());
    DobDocHeldListInit(list_.get());
    std::filesystem::remove_all(dir_.File("out"));
    for (int i = 0; i < kFragments; ++i) Hold("t" + std::to_string(i) + ".pdf", FragmentBytes());
    std::set<std::thread::id> workers;
    DobDocSetHeldPassHook([&](int32_t) { workers.insert(std::this_thread::get_id()); });
    const ErrorNumber result = Process();
    DobDocSetHeldPassHook(nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_GE(workers.size(), 1u);
    EXPECT_LE(workers.size(), static_cast<size_t>(processors));
    if (processors == 1) {
      EXPECT_EQ(*workers.begin(), std::this_thread::get_id());
    }
    for (int i = 0; i < kFragments; ++i) {
      EXPECT_EQ(LinkAction(Final("t" + std::to_string(i) + ".pdf")), kUpdated) << i;
    }
  }
}

}  // namespace held_process_test
