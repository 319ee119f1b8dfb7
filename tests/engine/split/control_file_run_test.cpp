// The control-file loop on the test's thread: fragments, their pages and names, refused lines,
// names that would leave the output folder, replaced and protected targets, stop and flush.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/worker/job_progress.h"
#include "pdflib/memory/mm.h"
#include "tests/engine/split/control_file_fixture.h"
#include "tests/support/processes.h"

namespace control_file_run_test {

namespace fs = std::filesystem;
using controltest::ControlFileTest;
using splittest::FilesIn;

TEST_F(ControlFileTest, EachLineGivesItsPagesInTheOrderWritten) {
  DobDoc source = OpenSource(splittest::TextPdf(6));
  WriteControlBytes("1-3,5\tfirst.pdf\n\n   \n  4,2,2\t \"second.pdf\" \r\n6\tsub/third.pdf");
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"first.pdf", "second.pdf", "sub"}));
  EXPECT_EQ(FilesIn(Out() + "/sub"), std::vector<std::string>{"third.pdf"});
  EXPECT_EQ(job_->filesDone, 3);
  EXPECT_EQ(job_->pagesDone, 8);
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed to read the fragments";
  for (const char* name : {"first.pdf", "second.pdf", "sub/third.pdf"}) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
  EXPECT_EQ(splittest::Text(Out() + "/first.pdf"), PagesText({1, 2, 3, 5}));
  EXPECT_EQ(splittest::Text(Out() + "/second.pdf"), PagesText({4, 2, 2}));
  EXPECT_EQ(splittest::Text(Out() + "/sub/third.pdf"), PagesText({6}));
}

TEST_F(ControlFileTest, EmptyControlFilesWriteNothing) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  for (const std::string& bytes : {std::string(), std::string("\n\n  \t \r\n")}) {
    WriteControlBytes(bytes);
    EXPECT_EQ(Run(source, Out()), 0u);
    EXPECT_TRUE(FilesIn(Out()).empty());
    EXPECT_EQ(job_->filesDone, 0);
  }
}

struct Refused {
  std::string line;
  ErrorNumber result;
  ErrorNumber reported;  // 0: nothing is reported
};

// A refused line ends the run; what the lines before it wrote stays, nothing after it is read.
TEST_F(ControlFileTest, RefusedLinesEndTheRun) {
  const std::vector<Refused> cases = {
      {"2 \tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},  // blank before the TAB
      {"\tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},    // no range: the TAB is skipped
      {"0\tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},
      {"3 -5\tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},
      {"5-2\tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},
      {"7\tx.pdf", kErrUnsuccessful, kErrControlFileMalformed},  // the source has 6 pages
      {"1\t" + std::string(260, 'n'), kErrUnsuccessful, kErrControlFileMalformed},
      {"1\t \"\"", kErrUnsuccessful, kErrUnsuccessful},
      {",\tx.pdf", kErrDocNull, kErrDocNull},
  };
  DobDoc source = OpenSource(splittest::TextPdf(6));
  for (const Refused& c : cases) {
    reports_.reset();  // one status log at a time
    reports_ = std::make_unique<sbtest::ReportCapture>();
    job_ = nullptr;
    WriteControl({"1\tbefore.pdf", c.line, "2\tafter.pdf"});
    EXPECT_EQ(Run(source, Out()), c.result) << c.line;
    EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"before.pdf"}) << c.line;
    EXPECT_EQ(job_->filesDone, 1) << c.line;
    EXPECT_EQ(job_->pagesDone, 1) << c.line;
    if (c.reported != 0) {
      EXPECT_TRUE(reports_->Reported(c.reported)) << c.line << "\n" << reports_->Text();
    } else {
      EXPECT_EQ(reports_->Text().find("Error:"), std::string::npos) << reports_->Text();
    }
    fs::remove(Out() + "/before.pdf");
  }
}

TEST_F(ControlFileTest, LinesLongerThanTheReaderHoldsAreRefused) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  // 799,998 characters are the most a line may have.
  const std::string fits = "1\t" + std::string(799998 - 2, ' ');
  WriteControl({fits + "x.pdf", "2\ty.pdf"});
  EXPECT_EQ(Run(source, Out()), kErrUnsuccessful);
  EXPECT_TRUE(reports_->Reported(kErrControlFileMalformed));
  EXPECT_TRUE(FilesIn(Out()).empty());
}

// Control files from elsewhere may hold anything: every one ends in an error number or in
// fragments, never in a crash.
TEST_F(ControlFileTest, HostileControlFilesEndInAnErrorNumber) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919 + 13) % 256));
  const std::vector<std::string> files = {
      binary,
      std::string(100000, ',') + "\tx.pdf\n",
      std::string("1\0\t", 3) + "nul.pdf\n",
      "-\tx.pdf\n",
      "1\t\"\"\"\n",
  };
  for (const std::string& bytes : files) {
    job_ = nullptr;
    WriteControlBytes(bytes);
    const ErrorNumber result = Run(source, Out());
    EXPECT_NE(result, 0u) << bytes.substr(0, 40);
    EXPECT_TRUE(FilesIn(Out()).empty()) << bytes.substr(0, 40);
  }
}

// A "%" after the first character ends a line's text, also inside a name.
TEST_F(ControlFileTest, PercentCutsTheName) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  WriteControl({"1\tcut%.pdf"});
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"cut"});
}

// Relative names from a control file stay inside the output folder, whatever they hold.
TEST_F(ControlFileTest, NamesNeverLeaveTheOutputFolder) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  const std::string outside = temp_.File("outside");
  fs::create_directories(outside);
  fs::create_directories(Out() + "/sub");
  // A folder inside that leads outside.
  fs::create_directory_symlink(outside, Out() + "/link");
  const std::vector<std::string> around = FilesIn(temp_.path());
  const std::vector<std::string> names = {
      "../escape.pdf",        "..\\..\\escape.pdf", "sub/../../escape.pdf",
      outside + "/abs.pdf",   "/abs.pdf",           "C:\\escape.pdf",
      "sub//x.pdf",           "./x.pdf",            "link/x.pdf",
      "link/new/x.pdf",       "sub\\..\\..\\x.pdf",
  };
  for (const std::string& name : names) {
    reports_.reset();  // one status log at a time
    reports_ = std::make_unique<sbtest::ReportCapture>();
    job_ = nullptr;
    WriteControl({"1\t" + name});
    EXPECT_EQ(Run(source, Out()), kErrBadFilename) << name;
    EXPECT_TRUE(reports_->Reported(kErrBadFilename)) << name;
    EXPECT_TRUE(FilesIn(outside).empty()) << name;
    EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"link", "sub"})) << name;
    EXPECT_TRUE(FilesIn(Out() + "/sub").empty()) << name;
  }
  EXPECT_EQ(FilesIn(temp_.path()), around);
  EXPECT_FALSE(fs::exists("/abs.pdf"));
}

// A watched folder's control file is confined even when its output folder is empty.
TEST_F(ControlFileTest, WatchedFolderNamesAreConfinedWithoutAFolder) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  job_ = NewJob();
  job_->kind = JobKindWatch;
  const std::string absolute = temp_.File("abs.pdf");
  WriteControl({"1\t" + absolute});
  EXPECT_EQ(Run(source, ""), kErrBadFilename);
  EXPECT_FALSE(fs::exists(absolute));
}

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Full-path mode: a split given no output folder writes where each name points; a plain name
// lands in the current folder, never at the file-system root.
TEST_F(ControlFileTest, FullPathModeHonoursFullPaths) {
  DobDoc source = OpenSource(splittest::TextPdf(3));
  const std::string full = temp_.File("full/made/one.pdf");  // "made" is created
  fs::create_directories(temp_.File("full"));
  const std::string here = temp_.File("here");
  fs::create_directories(here);
  WriteControl({"1\t" + full, "2\tplain.pdf", "3\tsub/two.pdf"});
  {
    CurrentFolder cd(here);
    ASSERT_EQ(Run(source, ""), 0u);
  }
  EXPECT_TRUE(fs::exists(full));
  EXPECT_EQ(FilesIn(here), (std::vector<std::string>{"plain.pdf", "sub"}));
  EXPECT_TRUE(fs::exists(here + "/sub/two.pdf"));
  EXPECT_FALSE(fs::exists("/plain.pdf"));
}

// The missing folders of a name are made one after the other, as the output folder is; a
// folder that cannot be made ends the run (410) and keeps what earlier lines wrote.
TEST_F(ControlFileTest, MissingFoldersOfANameAreMade) {
  DobDoc source = OpenSource(splittest::TextPdf(3));
  WriteControl({"1\tnew/x.pdf", "2\ta/b/c/y.pdf", "3\td\\e\\z.pdf"});
  ASSERT_EQ(Run(source, Out() + "/fresh/deeper"), 0u);
  const std::string out = Out() + "/fresh/deeper";
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a", "d", "new"}));
  if (HaveTools()) {
    EXPECT_EQ(splittest::Text(out + "/new/x.pdf"), PagesText({1}));
    EXPECT_EQ(splittest::Text(out + "/a/b/c/y.pdf"), PagesText({2}));
    EXPECT_EQ(splittest::Text(out + "/d/e/z.pdf"), PagesText({3}));
  }
  // Full-path mode: where the name points. Not even the super-user makes folders in /proc.
  job_ = nullptr;
  const std::string full = temp_.File("full/one/two/x.pdf");
  WriteControl({"1\t" + full, "2\t/proc/quorvex-new/deeper/y.pdf", "3\t" + Out() + "/after.pdf"});
  EXPECT_EQ(Run(source, ""), kErrDirNotCreated);
  EXPECT_TRUE(fs::exists(full));
  EXPECT_FALSE(fs::exists(Out() + "/after.pdf"));
  EXPECT_NE(reports_->Text().find("Directory could not be created."), std::string::npos);
  EXPECT_NE(reports_->Text().find("/proc/quorvex-new"), std::string::npos);
}

// A file where a name's folder belongs: the folder cannot be made, and the report names it
// (410), not the fragment's temporary file; nothing is left in the output folder.
TEST_F(ControlFileTest, AFileInPlaceOfANamesFolderIsAFolderThatCannotBeMade) {
  DobDoc source = OpenSource(splittest::TextPdf(4));
  struct Case {
    const char* name;
    const char* folder;  // the folder the report names, below the output folder
  };
  const Case cases[] = {{"afile/x/y.pdf", "/afile/x"}, {"afile/y.pdf", "/afile"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.reset();  // one status log at a time
    reports_ = std::make_unique<sbtest::ReportCapture>();
    job_ = nullptr;
    fs::remove_all(Out());
    fs::create_directories(Out());
    testsupport::WriteFile(Out() + "/afile", "a file");
    WriteControl({"3-4\t" + std::string(c.name)});
    EXPECT_EQ(Run(source, Out()), kErrDirNotCreated);
    const std::string log = reports_->Text();
    EXPECT_NE(log.find("Error: Directory could not be created. (410)"), std::string::npos) << log;
    EXPECT_NE(log.find("  " + Out() + c.folder + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(".quorvex-"), std::string::npos) << log;
    EXPECT_FALSE(reports_->Reported(kErrIO)) << log;
    EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"afile"});
    EXPECT_EQ(testsupport::ReadFile(Out() + "/afile"), "a file");
  }
}

// A fragment that a killed run was writing stays under its temporary name; the first fragment
// of a later run into that folder removes it, in every folder the run writes into.
TEST_F(ControlFileTest, TheFirstFragmentIntoAFolderRemovesWhatAKilledRunLeft) {
  DobDoc source = OpenSource(splittest::TextPdf(3));
  const pid_t ended = testsupport::EndedProcess();
  const std::string left = ".quorvex-" + std::to_string(ended) + "-7.tmp";
  for (const char* folder : {"", "/a", "/b", "/untouched"}) {
    fs::create_directories(Out() + folder);
    testsupport::WriteFile(Out() + folder + "/" + left, "half a fragment");
  }
  WriteControl({"1\tone.pdf", "2\ta/two.pdf", "3\tb/three.pdf"});
  ASSERT_EQ(Run(source, Out()), 0u);
  for (const char* folder : {"", "/a", "/b"}) {
    EXPECT_FALSE(fs::exists(Out() + folder + "/" + left)) << folder;
  }
  EXPECT_EQ(testsupport::ReadFile(Out() + "/untouched/" + left), "half a fragment");
  EXPECT_EQ(FilesIn(Out() + "/a"), std::vector<std::string>{"two.pdf"});
}

// A line that cannot be used is reported with its number in the file, its text and what is
// wrong with it; the error numbers stay those of each kind.
TEST_F(ControlFileTest, ARefusedLineIsNamedByNumberTextAndFault) {
  struct Case {
    std::string line;
    ErrorNumber reported;
    std::string text;  // the report's text and detail as the status log shows them
  };
  const std::vector<Case> cases = {
      {"1-3 x.pdf", kErrControlFileMalformed,
       "No TAB between the page ranges and the file name: line 3 \"1-3 x.pdf\"  "},
      {"2 \tx.pdf", kErrControlFileMalformed,
       "Page ranges that do not read before the TAB: line 3 \"2 \tx.pdf\"  "},
      {"2-9\tx.pdf", kErrControlFileMalformed,
       "Pages outside the document: line 3 \"2-9\tx.pdf\"  2-9 (the document has 6 pages)"},
      {"1\t" + std::string(260, 'n'), kErrControlFileMalformed,
       "File name of 260 characters or more: line 3 \"1\t" + std::string(260, 'n') + "\"  "},
      {"1\t \"\"", kErrUnsuccessful, "No file name after the TAB: line 3 \"1\t \"\"\"  "},
      {",\tx.pdf", kErrDocNull, "No page range before the TAB: line 3 \",\tx.pdf\"  x.pdf"},
  };
  DobDoc source = OpenSource(splittest::TextPdf(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reports_.reset();
    reports_ = std::make_unique<sbtest::ReportCapture>();
    job_ = nullptr;
    // A blank line counts: the number is the line's in the file.
    WriteControlBytes("1\tbefore.pdf\n\n" + c.line + "\n2\tafter.pdf\n");
    EXPECT_NE(Run(source, Out()), 0u);
    EXPECT_TRUE(reports_->Reported(c.reported)) << reports_->Text();
    EXPECT_NE(reports_->Text().find(c.text + "\r\n"), std::string::npos) << reports_->Text();
    fs::remove_all(Out());
    fs::create_directories(Out());
  }
  // A line too long to read is named by its number, and shown cut.
  reports_.reset();
  reports_ = std::make_unique<sbtest::ReportCapture>();
  job_ = nullptr;
  WriteControl({"1\tbefore.pdf", "2\t" + std::string(799999, 'n')});
  EXPECT_EQ(Run(source, Out()), kErrUnsuccessful);
  EXPECT_NE(reports_->Text().find("Line of control file is too long: line 2 \"2\t" +
                                  std::string(298, 'n') + "...\""),
            std::string::npos)
      << reports_->Text().substr(0, 600);
}

// An existing target is replaced by the whole new fragment; one that cannot be replaced is
// refused and kept as it was.
TEST_F(ControlFileTest, ExistingTargetsAreReplacedUnlessTheyCannotBe) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  testsupport::WriteFile(Out() + "/old.pdf", "old bytes");
  WriteControl({"1\told.pdf"});
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/old.pdf").rfind("%PDF-1.3", 0), 0u);

  fs::create_directories(Out() + "/folder.pdf");
  testsupport::WriteFile(Out() + "/locked.pdf", "locked bytes");
  ::chmod((Out() + "/locked.pdf").c_str(), 0444);
  const bool root = ::geteuid() == 0;  // root may write anything
  for (const char* name : {"folder.pdf", "locked.pdf"}) {
    if (root && std::string(name) == "locked.pdf") continue;
    job_ = nullptr;
    WriteControl({std::string("2\t") + name});
    EXPECT_EQ(Run(source, Out()), kErrFileExists) << name;
  }
  EXPECT_TRUE(fs::is_directory(Out() + "/folder.pdf"));
  if (!root) {
    EXPECT_EQ(testsupport::ReadFile(Out() + "/locked.pdf"), "locked bytes");
  }
}

// Whatever a line names, the source and the control file are never written over: by their own
// path, or by a name in the output folder that is another link to them.
TEST_F(ControlFileTest, SourceAndControlFileAreNeverReplaced) {
  const std::string sourceBytes = splittest::TextPdf(2);
  DobDoc source = OpenSource(sourceBytes);
  for (const uint32_t update : {0u, 1u}) {
    const std::string controlText = "1\t" + sourcePath_ + "\n";
    WriteControlBytes(controlText);
    job_ = NewJob();
    job_->updateMode = update;
    EXPECT_EQ(Run(source, ""), kErrAccessDenied);
    job_ = nullptr;
    WriteControlBytes("1\t" + Work() + "/control.txt\n");
    EXPECT_EQ(Run(source, ""), kErrAccessDenied);
    EXPECT_EQ(testsupport::ReadFile(controlPath_), "1\t" + Work() + "/control.txt\n");

    ASSERT_EQ(::link(sourcePath_.c_str(), (Out() + "/hard.pdf").c_str()), 0);
    fs::create_symlink(sourcePath_, Out() + "/soft.pdf");
    for (const char* name : {"hard.pdf", "soft.pdf"}) {
      job_ = nullptr;
      WriteControl({std::string("2\t") + name});
      EXPECT_EQ(Run(source, Out()), kErrAccessDenied) << name;
    }
    EXPECT_EQ(testsupport::ReadFile(sourcePath_), sourceBytes);
    fs::remove(Out() + "/hard.pdf");
    fs::remove(Out() + "/soft.pdf");
  }
  EXPECT_TRUE(reports_->Reported(kErrAccessDenied));
}

// Update mode: the fragments' links and bookmarks point at each other's files.
TEST_F(ControlFileTest, UpdateModeLinksTheFragments) {
  DobDoc source = OpenSource(splittest::TextPdf(4, true));
  job_ = NewJob();
  job_->updateMode = 1;
  WriteControl({"1\ta.pdf", "2-4\tsub/b.pdf"});
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"a.pdf", "sub"}));
  EXPECT_EQ(FilesIn(Out() + "/sub"), std::vector<std::string>{"b.pdf"});
  // The held copies are gone; the job's folder goes when the job ends.
  EXPECT_TRUE(fs::is_empty(job_->tempFolder));
  // Page 1's link to page 2 leads into b.pdf; the bookmark of page 4 too, from both.
  const std::string a = testsupport::ReadFile(Out() + "/a.pdf");
  const std::string b = testsupport::ReadFile(Out() + "/sub/b.pdf");
  EXPECT_NE(a.find("/GoToR"), std::string::npos);
  EXPECT_NE(a.find("(sub/b.pdf)"), std::string::npos);
  EXPECT_NE(b.find("(b.pdf)"), std::string::npos);
  if (HaveTools()) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/a.pdf"));
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/sub/b.pdf"));
  }
}

// A name an earlier line of the run used takes the next "_N" (as overwrite mode does elsewhere:
// files from before the run are replaced, none of the run's own) with one warning that names
// the line, in update mode too; no line's pages are lost. Lines count from the file's start,
// blank ones too, CR LF as one line end.
TEST_F(ControlFileTest, ANameUsedTwiceTakesTheNextSuffix) {
  DobDoc source = OpenSource(splittest::TextPdf(3));
  for (const uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update ? "update mode" : "plain");
    fs::remove_all(Out());
    fs::create_directories(Out());
    testsupport::WriteFile(Out() + "/same.pdf", "from before");
    testsupport::WriteFile(Out() + "/same_1.pdf", "from before");
    WriteControlBytes("1\tsame.pdf\r\n\r\n3,2\tsame.pdf\n2\tsub/same.pdf\r1-2\tsame.pdf\n"
                      "  3\tsub/same.pdf\n");
    job_ = NewJob();
    job_->updateMode = update;
    const std::string logBefore = reports_->Text();
    ASSERT_EQ(Run(source, Out()), 0u);
    EXPECT_EQ(job_->filesDone, 5);
    EXPECT_EQ(FilesIn(Out()),
              (std::vector<std::string>{"same.pdf", "same_1.pdf", "same_2.pdf", "sub"}));
    EXPECT_EQ(FilesIn(Out() + "/sub"), (std::vector<std::string>{"same.pdf", "same_1.pdf"}));
    if (HaveTools()) {
      EXPECT_EQ(splittest::Text(Out() + "/same.pdf"), PagesText({1}));
      EXPECT_EQ(splittest::Text(Out() + "/same_1.pdf"), PagesText({3, 2}));
      EXPECT_EQ(splittest::Text(Out() + "/same_2.pdf"), PagesText({1, 2}));
      EXPECT_EQ(splittest::Text(Out() + "/sub/same.pdf"), PagesText({2}));
      EXPECT_EQ(splittest::Text(Out() + "/sub/same_1.pdf"), PagesText({3}));
    }
    const std::string log = reports_->Text().substr(logBefore.size());
    const std::string warning = "File name already used by an earlier line of the control file: ";
    for (const char* line : {"line 3 \"3,2\tsame.pdf\", written as same_1.pdf",
                             "line 5 \"1-2\tsame.pdf\", written as same_2.pdf",
                             "line 6 \"3\tsub/same.pdf\", written as sub/same_1.pdf"}) {
      EXPECT_NE(log.find(warning + line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(splittest::Count(log, warning), 3u) << log;
    EXPECT_FALSE(reports_->Reported(kErrFileExists));
  }
}

// Stop between lines: what was written stays (in update mode it still reaches its final name,
// and no file is deleted), the rest is not written, and the run is no failure.
TEST_F(ControlFileTest, StopKeepsTheFragmentsWritten) {
  DobDoc source = OpenSource(splittest::TextPdf(4, true));
  for (const uint32_t update : {0u, 1u}) {
    testsupport::WriteFile(Out() + "/keep.pdf", "not ours");
    job_ = NewJob();
    job_->updateMode = update;
    splittest::ProgressWindow window;
    job_->dialog.store(window.get());
    UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
    auto previous = UISetBackend(splittest::StopWhenFilesDone(window.get(), "2"));
    WriteControl({"1\tone.pdf", "2\ttwo.pdf", "3\tthree.pdf", "4\tfour.pdf"});
    const ErrorNumber result = Run(source, Out());
    UISetBackend(previous);
    job_->dialog.store(nullptr);
    EXPECT_EQ(result, 0u) << "update " << update;
    EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"keep.pdf", "one.pdf", "two.pdf"}))
        << "update " << update;
    EXPECT_EQ(testsupport::ReadFile(Out() + "/keep.pdf"), "not ours");
    EXPECT_EQ(job_->filesDone, 2);
    // After a stop the held fragments reach their names without the navigation update.
    EXPECT_EQ(testsupport::ReadFile(Out() + "/one.pdf").rfind("%PDF-1.3", 0), 0u);
    for (const std::string& name : FilesIn(Out())) fs::remove(Out() + "/" + name);
  }
}

// More than 1000 pages copied: the source is purged once, before the line after the 1001st
// page, and the fragments read afterwards are the same bytes as before it.
TEST_F(ControlFileTest, FlushesMemoryAfterMoreThan1000Pages) {
  DobDoc source = OpenSource(splittest::TextPdf(2));
  std::vector<std::string> lines;
  for (int i = 1; i <= 1002; ++i) lines.push_back("1\tp" + std::to_string(i) + ".pdf");
  WriteControl(lines);
  job_ = NewJob();
  splittest::ProgressWindow window;
  job_->dialog.store(window.get());
  int flushes = 0;
  int32_t filesAtFlush = -1;
  auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
      [&](UIWindow changed, int32_t item) {
        if (changed == window.get() && item == kJobItemStatus &&
            UIItemText(changed, item) == "Flushing memory") {
          ++flushes;
          filesAtFlush = job_->filesDone;
        }
      }));
  const ErrorNumber result = Run(source, Out());
  UISetBackend(previous);
  job_->dialog.store(nullptr);
  ASSERT_EQ(result, 0u);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(filesAtFlush, 1001);
  EXPECT_EQ(job_->filesDone, 1002);
  EXPECT_EQ(job_->pagesSinceFlush, 1);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/p1002.pdf"), testsupport::ReadFile(Out() + "/p1.pdf"));
}

// No tracked memory is left over by a run, whichever way it ends.
TEST_F(ControlFileTest, RunsLeaveNoTrackedMemory) {
  DobDoc source = OpenSource(splittest::TextPdf(3, true));
  for (const uint32_t update : {0u, 1u}) {
    for (const char* last : {"3\tc.pdf", "9\tbad.pdf", ",\tbad.pdf", "1\t../bad.pdf"}) {
      job_ = NewJob();
      job_->updateMode = update;
      const int32_t blocks = MMGetBlockCount();
      WriteControl({"1-2\ta.pdf", last});
      Run(source, Out());
      EXPECT_EQ(MMGetBlockCount(), blocks) << last << " update " << update;
      for (const std::string& name : FilesIn(Out())) fs::remove_all(Out() + "/" + name);
    }
  }
}

}  // namespace control_file_run_test
