// The naming rules of fragments and the publishing of a whole fragment under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_run.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

class FragmentNamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(out_);
    testsupport::WriteFile(source_, "the source");
    std::snprintf(job_.inputPath, sizeof job_.inputPath, "%s", source_.c_str());
    ASSERT_EQ(FragmentRunBegin(&run_, &job_), 0u);
  }
  void TearDown() override { FragmentRunEnd(&run_, &job_); }

  std::string Out(const std::string& name) const { return out_ + "/" + name; }

  // The path the rule chooses for name in the output folder.
  std::string Choose(const std::string& name, NamingType type, int* replaceOut = nullptr,
                     ErrorNumber* errOut = nullptr) {
    FragmentTarget target{};
    EXPECT_EQ(FragmentTargetInit(&target, Out(name).c_str(), 0, type), 0u);
    const ErrorNumber err = FragmentChooseName(&target, &run_, 0);
    if (errOut != nullptr) *errOut = err;
    if (replaceOut != nullptr) *replaceOut = target.replace;
    if (err != 0) return "error";
    return fs::path(reinterpret_cast<const char*>(target.path)).filename().string();
  }

  testsupport::TempDir dir_;
  std::string out_ = dir_.File("out");
  std::string source_ = dir_.File("out/source.pdf");
  SplitJob job_{};
  FragmentRun run_{};
  sbtest::ReportCapture reports_;
};

TEST_F(FragmentNamingTest, AddSuffixKeepsExistingFilesAndTriesNumbers) {
  struct Case {
    const char* name;
    std::vector<const char*> existing;
    const char* chosen;
  };
  const std::vector<Case> cases = {
      {"a.pdf", {}, "a.pdf"},
      {"a.pdf", {"a.pdf"}, "a_1.pdf"},
      {"a.pdf", {"a.pdf", "a_1.pdf"}, "a_2.pdf"},
      {"b.PDF", {"b.PDF"}, "b_1.PDF"},
      {"c.txt", {"c.txt"}, "c.txt_1"},
      {"d", {"d", "d_1"}, "d_2"},
  };
  for (NamingType type : {NamingType{0}, NamingType{NamingAddSuffix}}) {
    for (const Case& c : cases) {
      for (const char* name : c.existing) testsupport::WriteFile(Out(name), "kept");
      EXPECT_EQ(Choose(c.name, type), c.chosen) << c.name << " rule " << type;
      for (const char* name : c.existing) {
        EXPECT_EQ(testsupport::ReadFile(Out(name)), "kept");
        fs::remove(Out(name));
      }
    }
  }
  // Nothing was made while choosing.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

TEST_F(FragmentNamingTest, OnlyPlainFilesAreEverReplaced) {
  fs::create_directories(Out("dir.pdf"));
  fs::create_symlink(dir_.File("nowhere.pdf"), Out("dangling.pdf"));
  testsupport::WriteFile(dir_.File("plain.pdf"), "plain");
  fs::create_symlink(dir_.File("plain.pdf"), Out("link.pdf"));
  // Opening a pipe to write would wait for a reader for ever.
  ASSERT_EQ(::mkfifo(Out("pipe.pdf").c_str(), 0666), 0);
  for (NamingType type : {NamingType{NamingAddSuffix}, NamingType{NamingOverwrite}}) {
    for (const std::string stem : {"dir", "dangling", "link", "pipe"}) {
      EXPECT_EQ(Choose(stem + ".pdf", type), stem + "_1.pdf") << stem << " rule " << type;
    }
  }
}

TEST_F(FragmentNamingTest, OverwriteTakesAWritableFileButNeverTheSource) {
  testsupport::WriteFile(Out("a.pdf"), "old");
  int replace = 0;
  EXPECT_EQ(Choose("a.pdf", NamingOverwrite, &replace), "a.pdf");
  EXPECT_EQ(replace, 1);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "old");  // replaced only when whole

  // The source, by its own name, another hard link or a symbolic link, cannot be deleted.
  fs::create_hard_link(source_, Out("hard.pdf"));
  fs::create_symlink(source_, Out("soft.pdf"));
  for (const char* name : {"source.pdf", "hard.pdf", "soft.pdf"}) {
    EXPECT_EQ(Choose(name, NamingOverwrite, &replace),
              fs::path(name).stem().string() + "_1.pdf");
    EXPECT_EQ(replace, 0);
  }
  ErrorNumber err = 0;
  EXPECT_EQ(Choose("source.pdf", 3, nullptr, &err), "error");
  EXPECT_EQ(err, kErrIO);
  EXPECT_TRUE(reports_.Text().find("Access denied on file") != std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(source_), "the source");
}

TEST_F(FragmentNamingTest, ReadOnlyFileIsKeptByOverwrite) {
  if (geteuid() == 0) GTEST_SKIP() << "the super-user may write every file";
  testsupport::WriteFile(Out("ro.pdf"), "read only");
  fs::permissions(Out("ro.pdf"), fs::perms::owner_read);
  EXPECT_EQ(Choose("ro.pdf", NamingOverwrite), "ro_1.pdf");
}

TEST_F(FragmentNamingTest, AHeldFinalPathIsTakenEvenThoughNoFileExists) {
  ASSERT_EQ(DobDocHeldListAdd(run_.held, Out("held.pdf").c_str(), dir_.File("t").c_str(), 0), 1);
  EXPECT_EQ(Choose("held.pdf", NamingAddSuffix), "held_1.pdf");
  EXPECT_EQ(Choose("HELD.pdf", NamingOverwrite), "HELD_1.pdf");  // held paths ignore case
  ErrorNumber err = 0;
  EXPECT_EQ(Choose("held.pdf", 3, nullptr, &err), "error");
  EXPECT_EQ(err, kErrIO);
}

TEST_F(FragmentNamingTest, APathTooLongForItsSuffixIsRefused) {
  // The longest target that fits has no room left for "_1".
  const std::string longest = Out(std::string(kFragmentPathBytes - 1 - Out("").size(), 'n'));
  FragmentTarget target{};
  ASSERT_EQ(FragmentTargetInit(&target, longest.c_str(), 0, NamingAddSuffix), 0u);
  EXPECT_EQ(FragmentChooseName(&target, &run_, 1), kErrBadFilename);
  EXPECT_EQ(FragmentTargetInit(&target, (longest + "x").c_str(), 0, NamingAddSuffix),
            kErrBadFilename);
}

class FragmentPublishTest : public FragmentNamingTest {
 protected:
  // A finished fragment beside the target.
  std::string Temp(const std::string& bytes) {
    const std::string temp = Out(".fragment.tmp");
    testsupport::WriteFile(temp, bytes);
    return temp;
  }
  FragmentTarget Chosen(const std::string& name, NamingType type) {
    FragmentTarget target{};
    EXPECT_EQ(FragmentTargetInit(&target, Out(name).c_str(), 0, type), 0u);
    EXPECT_EQ(FragmentChooseName(&target, &run_, 0), 0u);
    return target;
  }
  std::string PathOf(const FragmentTarget& target) {
    return reinterpret_cast<const char*>(target.path);
  }
};

TEST_F(FragmentPublishTest, AFreeNameIsTakenByTheWholeFile) {
  FragmentTarget target = Chosen("a.pdf", NamingAddSuffix);
  const std::string temp = Temp("fragment");
  ASSERT_EQ(FragmentPublish(&target, &run_, temp.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "fragment");
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(FragmentPublishTest, ANameTakenMeanwhileIsNotReplaced) {
  FragmentTarget target = Chosen("a.pdf", NamingAddSuffix);
  testsupport::WriteFile(Out("a.pdf"), "someone else's");
  testsupport::WriteFile(Out("a_1.pdf"), "another");
  ASSERT_EQ(FragmentPublish(&target, &run_, Temp("fragment").c_str()), 0u);
  EXPECT_EQ(PathOf(target), Out("a_2.pdf"));
  EXPECT_EQ(testsupport::ReadFile(Out("a_2.pdf")), "fragment");
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "someone else's");
  EXPECT_EQ(testsupport::ReadFile(Out("a_1.pdf")), "another");

  // An exclusive target is refused instead; the fragment stays where it was.
  FragmentTarget exclusive = Chosen("b.pdf", NamingAddSuffix);
  exclusive.exclusive = 1;
  testsupport::WriteFile(Out("b.pdf"), "first");
  const std::string temp = Temp("fragment");
  EXPECT_EQ(FragmentPublish(&exclusive, &run_, temp.c_str()), kErrFileExists);
  EXPECT_EQ(testsupport::ReadFile(Out("b.pdf")), "first");
  EXPECT_TRUE(fs::exists(temp));
}

TEST_F(FragmentPublishTest, OverwriteReplacesButNeverTheSource) {
  testsupport::WriteFile(Out("a.pdf"), "old");
  FragmentTarget target = Chosen("a.pdf", NamingOverwrite);
  ASSERT_EQ(FragmentPublish(&target, &run_, Temp("new").c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "new");

  // A name that became the source after it was chosen is still not replaced.
  FragmentTarget late = Chosen("late.pdf", NamingOverwrite);
  late.replace = 1;
  fs::create_hard_link(source_, Out("late.pdf"));
  const std::string temp = Temp("fragment");
  EXPECT_EQ(FragmentPublish(&late, &run_, temp.c_str()), kErrAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(source_), "the source");
  EXPECT_TRUE(fs::exists(temp));
}

}  // namespace
