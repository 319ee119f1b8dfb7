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
#include <thread>
#include <vector>

#include "pdflib/document/held.h"
#include "platform/ui/ui_backend.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/stream/stream_helpers.h"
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

// A one-page fragment whose link jumps to source page 105, and a second object that the
// action's /Next can be pointed at.
std::string FragmentBytes(const std::string& next = "") {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  text.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>");
  text.Object(4, "<< /Subtype /Link /Rect [0 0 10 10] /A 5 0 R >>");
  text.Object(5, "<< /S /GoToR /F << /Type /Filespec >> /D [105 0 R /Fit]" +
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

  // The /A of the link of the fragment at path.
  std::string LinkAction(const std::string& path) {
    OpenedDoc doc(path);
    EXPECT_EQ(doc.openResult(), 0u) << path;
    if (doc.openResult() != 0) return "";
    const DobObject* annots = datest::Get(doc.doc(), datest::PageAt(doc.doc(), 0), "Annots");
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

TEST_F(HeldProcessTest, FailuresStillLeaveEveryFragmentAtItsFinalPath) {
  sbtest::ReportCapture quiet;
  const std::string garbage = "not a PDF at all, " + std::string(2000, 'x');
  const std::string looping = FragmentBytes("5 0 R");  // /Next back to itself
  const std::string a = Hold("a.pdf", garbage);
  const std::string b = Hold("b.pdf", looping);
  const std::string c = Hold("c.pdf", FragmentBytes());
  const ErrorNumber result = Process();
  EXPECT_EQ(result, kErrNoStartXRef);  // the first error: the garbage could not be reopened
  // Not updated, but not lost: the bytes as they were held.
  EXPECT_EQ(testsupport::ReadFile(Final("a.pdf")), garbage);
  EXPECT_EQ(testsupport::ReadFile(Final("b.pdf")), looping);
  EXPECT_EQ(LinkAction(Final("c.pdf")), kUpdated);
  for (const std::string& temp : {a, b, c}) EXPECT_FALSE(testsupport::FileExists(temp)) << temp;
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
  EXPECT_EQ(testsupport::ReadFile(path), FragmentBytes());  // the only copy survives
  // and the report says where it is.
  EXPECT_NE(quiet.Text().find(std::string(kTextHeldFragmentKept) + "  " + path),
            std::string::npos)
      << quiet.Text();
}

TEST_F(HeldProcessTest, AfterAStopTheRestReachTheirFinalPathsAsTheyWere) {
  const std::string a = Hold("a.pdf", FragmentBytes());
  cancel_ = 1;
  EXPECT_EQ(Process(), 0u);
  EXPECT_EQ(testsupport::ReadFile(Final("a.pdf")), FragmentBytes());
  EXPECT_FALSE(testsupport::FileExists(a));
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
  sbtest::ReportCapture quiet;
  const std::string temp = "/dev/shm/quorvex-held-test-" + std::to_string(::getpid()) + ".pdf";
  const std::string garbage = "cannot be reopened " + std::string(2000, 'g');
  testsupport::WriteFile(temp, garbage);
  ASSERT_EQ(DobDocHeldListAdd(list_.get(), Final("a.pdf").c_str(), temp.c_str(), 0), 1);
  EXPECT_NE(Process(), 0u);
  EXPECT_EQ(testsupport::ReadFile(Final("a.pdf")), garbage);
  EXPECT_FALSE(testsupport::FileExists(temp));
}

}  // namespace held_process_test
