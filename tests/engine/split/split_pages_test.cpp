// Split into single pages: fragment names, the loop, stop, update mode, and the start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/split/split_pages.h"
#include "platform/sys/temp_root.h"
#include "tests/engine/split/split_fixture.h"

namespace split_pages_test {

namespace fs = std::filesystem;
using splittest::FilesIn;
using splittest::Text;

// Each case gives a prefix, a suffix, a digit width and a number, and the name they must make. The
// number goes before a trailing ".pdf" of any case, and the suffix goes before the number. Any
// other extension is kept whole and ".pdf" is added after the number. A number wider than the
// width keeps all its digits.
TEST(SplitIntoPagesName, FollowsTheNumberingRules) {
  struct Case {
    const char* prefix;
    const char* suffix;
    int32_t digits;
    int32_t number;
    const char* name;
  };
  // Worked case: "out/name.pdf" with "_p", width 3 and 1234 keeps the stem "out/name", adds "_p",
  // then all four digits because 1234 is wider than 3, then ".pdf". A minus sign counts in the
  // width, so -5 at width 4 gives "-005".
  const Case cases[] = {
      {"out/frag.PDF", nullptr, 1, 1, "out/frag1.PDF"},
      {"out/name", nullptr, 0, 12, "out/name12.pdf"},
      {"out/name.pdf", "", 3, 7, "out/name007.pdf"},
      {"out/name.pdf", "_p", 3, 1234, "out/name_p1234.pdf"},
      {"name.txt", nullptr, 2, 5, "name.txt05.pdf"},
      {"", nullptr, 0, 3, "3.pdf"},
      // Widths beyond a 32-bit number are cut to ten digits; a negative width is none.
      {"n.pdf", nullptr, 99, 5, "n0000000005.pdf"},
      {"n.pdf", nullptr, -4, 5, "n5.pdf"},
      {"n.pdf", nullptr, 4, -5, "n-005.pdf"},
  };
  for (const Case& c : cases) {
    // 64 bytes hold every expected name here, so each case must succeed.
    char name[64] = {};
    ASSERT_EQ(SplitIntoPagesMakeName(c.prefix, c.suffix, c.digits, c.number, name, sizeof name),
              0u);
    EXPECT_STREQ(name, c.name) << c.prefix << " " << c.digits << " " << c.number;
  }
  // Keeps the report of the failing call below out of the test's output.
  sbtest::ReportCapture reports;
  // "frag1.pdf" needs nine characters plus its terminator, more than these eight bytes, so the
  // call must refuse it rather than cut the name.
  char small[8] = {};
  EXPECT_EQ(SplitIntoPagesMakeName("frag.pdf", nullptr, 1, 1, small, sizeof small),
            kErrBadFilename);
}

// Prepare opens a generated source and makes job_. Run then calls the loop directly on the test's
// thread with job_, and ExpectPages checks the output folder.
class SplitIntoPagesTest : public splittest::SplitTest {
 protected:
  // Runs the loop on the test's thread with the job's settings.
  ErrorNumber Run(const std::string& prefix) {
    // Uses the document opened by Prepare, OpenSource or OpenPath, so one of them must come first.
    return SplitIntoPagesRun(source_->doc(), prefix.c_str(), job_);
  }
  void Prepare(int pages, bool links = false) {
    OpenSource(splittest::TextPdf(pages, links));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
  }
  // The names must be given in sorted order, since FilesIn sorts them. The i-th one must show
  // "Page firstPage+i".
  void ExpectPages(const std::vector<std::string>& names, int firstPage = 1) {
    ASSERT_EQ(FilesIn(Out()), names);
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(Text(Out() + "/" + names[i]), "Page " + std::to_string(firstPage + i))
          << names[i];
    }
  }

  SplitJob* job_ = nullptr;
};

// After three pages numbered from 1, nextNumber is left one past the last number used (4), ready
// for a later run.
TEST_F(SplitIntoPagesTest, NumbersFromTheFirstNumberWithTheExtensionGiven) {
  Prepare(3);
  job_->digits = 1;
  job_->nextNumber = 1;
  ASSERT_EQ(Run(Out() + "/frag.PDF"), 0u);
  ExpectPages({"frag1.PDF", "frag2.PDF", "frag3.PDF"});
  for (const std::string& name : FilesIn(Out())) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
  EXPECT_EQ(job_->pagesDone, 3);
  EXPECT_EQ(job_->filesDone, 3);
  EXPECT_EQ(job_->currentPage, 3);
  EXPECT_EQ(job_->nextNumber, 4);
}

// The width is never set here and the names carry no padding. The expected list is sorted because
// FilesIn sorts by name, which puts "name10.pdf" before "name2.pdf".
TEST_F(SplitIntoPagesTest, DigitsZeroNumbersByPage) {
  Prepare(12);
  ASSERT_EQ(Run(Out() + "/name"), 0u);
  std::vector<std::string> names;
  for (int k = 1; k <= 12; ++k) names.push_back("name" + std::to_string(k) + ".pdf");
  std::sort(names.begin(), names.end());
  ASSERT_EQ(FilesIn(Out()), names);
  EXPECT_EQ(Text(Out() + "/name12.pdf"), "Page 12");
}

// Numbers 7 to 9 are used, so nextNumber becomes 10. The second run therefore names its first page
// g010.pdf, not g001.pdf.
TEST_F(SplitIntoPagesTest, NumbersComeFromNextNumberNotFromPages) {
  Prepare(3);
  job_->digits = 3;
  job_->nextNumber = 7;
  ASSERT_EQ(Run(Out() + "/f.pdf"), 0u);
  ExpectPages({"f007.pdf", "f008.pdf", "f009.pdf"});
  // A second run on the same job starts again at the first page.
  ASSERT_EQ(Run(Out() + "/g.pdf"), 0u);
  EXPECT_EQ(Text(Out() + "/g010.pdf"), "Page 1");
}

// Under NamingAddSuffix a taken name gets "_1", and the earlier file keeps its bytes. Under
// NamingOverwrite the same name is replaced.
TEST_F(SplitIntoPagesTest, TakenNamesFollowTheNamingType) {
  Prepare(2);
  job_->digits = 1;
  job_->nextNumber = 1;
  testsupport::WriteFile(Out() + "/p1.pdf", "kept");
  ASSERT_EQ(Run(Out() + "/p.pdf"), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"p1.pdf", "p1_1.pdf", "p2.pdf"}));
  EXPECT_EQ(testsupport::ReadFile(Out() + "/p1.pdf"), "kept");

  job_->namingType = NamingOverwrite;
  job_->nextNumber = 1;
  ASSERT_EQ(Run(Out() + "/p.pdf"), 0u);
  EXPECT_EQ(Text(Out() + "/p1.pdf"), "Page 1");
  EXPECT_EQ(Text(Out() + "/p2.pdf"), "Page 2");
}

// With the planted file and numbers from 2147483646, pages 2 to 4 all fall on n2147483647.
// Overwrite replaces the planted file with page 2, and pages 3 and 4 then get "_1" and "_2"
// because that name now holds this run's own output.
TEST_F(SplitIntoPagesTest, NumbersPastTheLargestRepeatAndOverwriteKeepsEveryPage) {
  // The number stops at 2147483647: the later pages repeat its name, and overwrite mode
  // replaces only the file that was there before the run.
  for (NamingType naming : {NamingType{NamingAddSuffix}, NamingType{NamingOverwrite}}) {
    SCOPED_TRACE(naming);
    // Each pass starts from a folder holding only the planted file.
    fs::remove_all(Out());
    fs::create_directories(Out());
    testsupport::WriteFile(Out() + "/n2147483647.pdf", "before");
    Prepare(4);
    job_->digits = 1;
    job_->nextNumber = 2147483646;
    job_->namingType = naming;
    ASSERT_EQ(Run(Out() + "/n.pdf"), 0u);
    if (naming == NamingOverwrite) {
      ExpectPages({"n2147483646.pdf", "n2147483647.pdf", "n2147483647_1.pdf",
                   "n2147483647_2.pdf"});
    } else {
      EXPECT_EQ(testsupport::ReadFile(Out() + "/n2147483647.pdf"), "before");
      // Removed so that ExpectPages sees only the fragments.
      fs::remove(Out() + "/n2147483647.pdf");
      ExpectPages({"n2147483646.pdf", "n2147483647_1.pdf", "n2147483647_2.pdf",
                   "n2147483647_3.pdf"});
    }
  }
}

TEST_F(SplitIntoPagesTest, AMissingFolderOfThePrefixIsMade) {
  Prepare(2);
  const std::string folder = Out() + "/new/deeper";
  ASSERT_EQ(Run(folder + "/frag"), 0u);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"frag1.pdf", "frag2.pdf"}));
  EXPECT_EQ(Text(folder + "/frag2.pdf"), "Page 2");
}

// Even in overwrite mode, the fragment whose name is the open source's path is written as
// frag1_1.pdf, in both update modes.
TEST_F(SplitIntoPagesTest, AFragmentNamedLikeTheSourceNeverDestroysIt) {
  // The source is frag1.pdf in the output folder, where the first fragment would go.
  testsupport::WriteFile(Out() + "/frag1.pdf", splittest::TextPdf(2));
  const std::string before = testsupport::ReadFile(Out() + "/frag1.pdf");
  for (uint32_t update : {0u, 1u}) {
    OpenPath(Out() + "/frag1.pdf");
    job_ = NewJob();
    job_->digits = 1;
    job_->nextNumber = 1;
    job_->namingType = NamingOverwrite;
    job_->updateMode = update;
    ASSERT_EQ(Run(Out() + "/frag.pdf"), 0u) << "update " << update;
    EXPECT_EQ(testsupport::ReadFile(Out() + "/frag1.pdf"), before);
    EXPECT_EQ(Text(Out() + "/frag1_1.pdf"), "Page 1");
    EXPECT_EQ(Text(Out() + "/frag2.pdf"), "Page 2");
    // Cleared so the next pass finds the same folder.
    fs::remove(Out() + "/frag1_1.pdf");
    fs::remove(Out() + "/frag2.pdf");
  }
}

TEST_F(SplitIntoPagesTest, AStopAfterTwoPagesLeavesExactlyTwoFragments) {
  for (uint32_t update : {0u, 1u}) {
    Prepare(5);
    job_->updateMode = update;
    splittest::ProgressWindow window;
    job_->dialog.store(window.get());
    // The window's user data is the job, which the progress dialog's Stop acts on.
    UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
    // The Stop button is pressed as soon as the second fragment is counted.
    auto previous = UISetBackend(splittest::StopWhenFilesDone(window.get(), "2"));
    const ErrorNumber result = Run(Out() + "/s.pdf");
    UISetBackend(previous);
    // The job drops the window before the window is destroyed at the end of the pass.
    job_->dialog.store(nullptr);
    // A stopped run still answers 0, and the two fragments written stay in place.
    EXPECT_EQ(result, 0u) << "update " << update;
    ExpectPages({"s1.pdf", "s2.pdf"});
    EXPECT_EQ(job_->filesDone, 2);
    for (const std::string& name : FilesIn(Out())) fs::remove(Out() + "/" + name);
  }
}

// A run killed (SIGKILL) while it holds update-mode fragments leaves them in its job folder; the
// next run's first job removes that folder with them, since its process has ended.
TEST_F(SplitIntoPagesTest, AKilledUpdateRunsHeldFragmentsGoWithItsFolderInTheNextRun) {
  // The source is opened before the fork, so the child works on the same document and folder.
  OpenSource(splittest::TextPdf(5, true));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's own job, so that its folder carries the child's id; it dies as soon as the
    // second fragment is held.
    job_ = NewJob();
    // Any exit here counts as a failure, since the parent requires death by SIGKILL.
    if (job_ == nullptr) ::_exit(2);
    job_->updateMode = 1;
    splittest::ProgressWindow window;
    job_->dialog.store(window.get());
    // The child's kill comes from the progress item, at the moment the second fragment is counted.
    UISetBackend(std::make_shared<splittest::WatchingBackend>([&](UIWindow changed, int32_t item) {
      if (changed == window.get() && item == kJobItemFilesDone &&
          UIItemText(changed, item) == "2") {
        ::raise(SIGKILL);
      }
    }));
    Run(Out() + "/k.pdf");
    ::_exit(3);  // never reached: the kill comes first
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // The job folder's name starts with this prefix for the child's id. The loop below takes the
  // entry whose path begins with it (rfind at 0).
  const std::string killed = Root() + PlatformJobFolderName(child, "");
  std::string folder;
  for (const auto& entry : fs::directory_iterator(Root())) {
    if (entry.path().string().rfind(killed, 0) == 0) folder = entry.path().string();
  }
  ASSERT_FALSE(folder.empty()) << "the killed run left no job folder";
  // Held fragments carry their index in front of their published name.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"0-k1.pdf", "1-k2.pdf"}));
  EXPECT_TRUE(FilesIn(Out()).empty());  // nothing was published

  // Making a job in this process must remove the dead child's folder.
  job_ = NewJob();  // the first job of this process below the root
  ASSERT_NE(job_, nullptr);
  EXPECT_FALSE(fs::exists(folder));
}

// Copying page 2 fails, so the run returns an error, yet page 1 is still published as a valid
// file.
TEST_F(SplitIntoPagesTest, AFailedUpdateRunStillDeliversTheFragmentsItWrote) {
  OpenSource(splittest::BrokenSecondPagePdf());
  job_ = NewJob();
  job_->updateMode = 1;
  EXPECT_NE(Run(Out() + "/b.pdf"), 0u);
  ASSERT_EQ(FilesIn(Out()), std::vector<std::string>{"b1.pdf"});
  EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/b1.pdf"));
  EXPECT_EQ(job_->filesDone, 1);
}

// In update mode, jumps to other pages become /GoToR jumps naming the fragment that holds the
// page. For example, page 1's link to page 2 names u2.pdf.
TEST_F(SplitIntoPagesTest, UpdateModeLinksTheFragmentsToEachOther) {
  Prepare(3, true);
  job_->updateMode = 1;
  ASSERT_EQ(Run(Out() + "/u.pdf"), 0u);
  ExpectPages({"u1.pdf", "u2.pdf", "u3.pdf"});
  const std::string first = testsupport::ReadFile(Out() + "/u1.pdf");
  EXPECT_NE(first.find("/GoToR"), std::string::npos);
  EXPECT_NE(first.find("(u2.pdf)"), std::string::npos);
  // The bookmark to the last page leads to the last fragment from every fragment.
  EXPECT_NE(first.find("(u3.pdf)"), std::string::npos);
  for (const std::string& name : FilesIn(Out())) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
}

// Under StartsWaitScope each start returns only after its worker ends. The fragments show
// two-digit numbers.
TEST_F(SplitIntoPagesTest, TheStartRunsTheSplitOnItsWorker) {
  OpenSource(splittest::TextPdf(2));
  splittest::StartsWaitScope wait;
  const ErrorNumber result = SplitIntoPagesStart(nullptr, nullptr, (Out() + "/w.pdf").c_str(),
                                                 sourcePath_.c_str(), 0, 2, 1, 1, 0, 0);
  // A source that does not exist is reported as kErrIO.
  const ErrorNumber missing =
      SplitIntoPagesStart(nullptr, nullptr, (Out() + "/m.pdf").c_str(),
                          (Work() + "/missing.pdf").c_str(), 0, 2, 1, 1, 0, 0);
  const std::string longPath(300, 'x');
  // Counted after the earlier starts have ended, so a refused start must add no job to the table.
  const int32_t jobsBefore = SplitJobTableCount();
  const ErrorNumber tooLong =
      SplitIntoPagesStart(nullptr, nullptr, longPath.c_str(), sourcePath_.c_str(), 0, 2, 1, 1, 0,
                          0);
  EXPECT_EQ(result, 0u);
  ExpectPages({"w01.pdf", "w02.pdf"});
  EXPECT_EQ(missing, kErrIO);
  EXPECT_EQ(tooLong, kErrBadFilename);
  EXPECT_EQ(SplitJobTableCount(), jobsBefore);
}

TEST_F(SplitIntoPagesTest, InteractiveStartAsksForSourceAndPrefix) {
  OpenSource(splittest::TextPdf(1));
  std::vector<UIFileDialog> asked;
  // Only the file chooser is scripted: its first answer is the source, and its second is the
  // fragments' prefix.
  UIScopedHeadlessScript script({{}, {}, [&](const UIFileDialog& request) {
                                   asked.push_back(request);
                                   return std::optional<std::string>(
                                       asked.size() == 1 ? sourcePath_ : Out() + "/i.pdf");
                                 }});
  splittest::StartsWaitScope wait;
  const ErrorNumber result = SplitIntoPagesInteractive(nullptr, nullptr, 0, 0);
  EXPECT_EQ(result, 0u);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Choose a PDF file");
  EXPECT_EQ(asked[1].title, "Save fragments as");
  EXPECT_EQ(asked[1].initialName, "frag");
  EXPECT_TRUE(asked[1].save);
  ExpectPages({"i1.pdf"});
}

}  // namespace split_pages_test
