// The naming rules of fragments and the publishing of a whole fragment under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_run.h"
#include "platform/text/utf8.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace fragment_naming_test {

namespace fs = std::filesystem;

// Fixture giving each test a fresh temporary folder whose out/ subfolder holds source.pdf, which
// is also the job's input path; a run is begun on that job before every test and ended after it,
// and reports_ gathers the messages for the tests to search.
class FragmentNamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before the source file can be written into it.
    fs::create_directories(out_);
    testsupport::WriteFile(source_, "the source");
    // The input path is set before FragmentRunBegin, so the run starts with the source already
    // named in the job.
    std::snprintf(job_.inputPath, sizeof job_.inputPath, "%s", source_.c_str());
    // A fatal failure here keeps the test body from running.
    ASSERT_EQ(FragmentRunBegin(&run_, &job_), 0u);
  }
  void TearDown() override { FragmentRunEnd(&run_, &job_); }

  // Out("") yields the folder followed by a slash, which the path-length test uses to measure the
  // prefix.
  std::string Out(const std::string& name) const { return out_ + "/" + name; }

  // The path the rule chooses for name in the output folder.
  std::string Choose(const std::string& name, NamingType type, int* replaceOut = nullptr,
                     ErrorNumber* errOut = nullptr) {
    // The path is narrow (width 0), and choosing starts from suffix number 0, so the plain name is
    // tried before any "_N".
    FragmentTarget target{};
    EXPECT_EQ(FragmentTargetInit(&target, Out(name).c_str(), 0, type), 0u);
    const ErrorNumber err = FragmentChooseName(&target, &run_, 0);
    if (errOut != nullptr) *errOut = err;
    if (replaceOut != nullptr) *replaceOut = target.replace;
    // target.path is read only on success.
    if (err != 0) return "error";
    // Only the file name is returned, because every case shares out_.
    return fs::path(reinterpret_cast<const char*>(target.path)).filename().string();
  }

  // dir_ is declared first because members initialise in declaration order, and out_ and source_
  // are built from it.
  testsupport::TempDir dir_;
  std::string out_ = dir_.File("out");
  std::string source_ = dir_.File("out/source.pdf");
  // The job is zeroed, so inputPath stays empty until SetUp fills it.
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
  // A matching ".pdf" extension, in any case, keeps the number before it ("b.PDF" gives
  // "b_1.PDF"). Any other extension gets the number at the end ("c.txt" gives "c.txt_1"). Numbers
  // count up until a name is free.
  const std::vector<Case> cases = {
      {"a.pdf", {}, "a.pdf"},
      {"a.pdf", {"a.pdf"}, "a_1.pdf"},
      {"a.pdf", {"a.pdf", "a_1.pdf"}, "a_2.pdf"},
      {"b.PDF", {"b.PDF"}, "b_1.PDF"},
      {"c.txt", {"c.txt"}, "c.txt_1"},
      {"d", {"d", "d_1"}, "d_2"},
  };
  // Rule 0 is expected to choose exactly as NamingAddSuffix does.
  for (NamingType type : {NamingType{0}, NamingType{NamingAddSuffix}}) {
    for (const Case& c : cases) {
      // Each case makes its own existing files and removes them afterwards, so one case never sees
      // another case's files.
      for (const char* name : c.existing) testsupport::WriteFile(Out(name), "kept");
      EXPECT_EQ(Choose(c.name, type), c.chosen) << c.name << " rule " << type;
      for (const char* name : c.existing) {
        // The contents are checked as well, to show that choosing left each existing file as it
        // was.
        EXPECT_EQ(testsupport::ReadFile(Out(name)), "kept");
        // After the removals only source.pdf is left, which the final count of 1 depends on.
        fs::remove(Out(name));
      }
    }
  }
  // Nothing was made while choosing.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

TEST_F(FragmentNamingTest, OnlyPlainFilesAreEverReplaced) {
  fs::create_directories(Out("dir.pdf"));
  // This link points at a file that does not exist, so it dangles.
  fs::create_symlink(dir_.File("nowhere.pdf"), Out("dangling.pdf"));
  testsupport::WriteFile(dir_.File("plain.pdf"), "plain");
  // This link leads to a real plain file, yet it is still not a plain file to replace.
  fs::create_symlink(dir_.File("plain.pdf"), Out("link.pdf"));
  // Opening a pipe to write would wait for a reader for ever.
  ASSERT_EQ(::mkfifo(Out("pipe.pdf").c_str(), 0666), 0);
  // Even under NamingOverwrite, each of these non-plain entries is stepped past to "_1".
  for (NamingType type : {NamingType{NamingAddSuffix}, NamingType{NamingOverwrite}}) {
    for (const std::string stem : {"dir", "dangling", "link", "pipe"}) {
      EXPECT_EQ(Choose(stem + ".pdf", type), stem + "_1.pdf") << stem << " rule " << type;
    }
  }
}

TEST_F(FragmentNamingTest, OverwriteTakesAWritableFileButNeverTheSource) {
  testsupport::WriteFile(Out("a.pdf"), "old");
  int replace = 0;
  // replace is set to 1 to say the file is to be replaced when the fragment is published.
  EXPECT_EQ(Choose("a.pdf", NamingOverwrite, &replace), "a.pdf");
  EXPECT_EQ(replace, 1);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "old");  // replaced only when whole

  // The source, by its own name, another hard link or a symbolic link, cannot be deleted.
  fs::create_hard_link(source_, Out("hard.pdf"));
  // The source is reached here through a symbolic link, in addition to its own name and the hard
  // link.
  fs::create_symlink(source_, Out("soft.pdf"));
  // Each alias of the source gets "_1" with replace left at 0, so the source can never be chosen
  // for deletion.
  for (const char* name : {"source.pdf", "hard.pdf", "soft.pdf"}) {
    EXPECT_EQ(Choose(name, NamingOverwrite, &replace),
              fs::path(name).stem().string() + "_1.pdf");
    EXPECT_EQ(replace, 0);
  }
  ErrorNumber err = 0;
  // Under rule value 3 the source's name is not stepped past: choosing fails with kErrIO and
  // reports access denied, and the source keeps its contents.
  EXPECT_EQ(Choose("source.pdf", 3, nullptr, &err), "error");
  EXPECT_EQ(err, kErrIO);
  EXPECT_TRUE(reports_.Text().find("Access denied on file") != std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(source_), "the source");
}

TEST_F(FragmentNamingTest, ReadOnlyFileIsKeptByOverwrite) {
  // The test is skipped for the super-user, whose writes ignore permission bits, so the file would
  // not count as read-only.
  if (geteuid() == 0) GTEST_SKIP() << "the super-user may write every file";
  testsupport::WriteFile(Out("ro.pdf"), "read only");
  // Only owner_read remains, so the file cannot be written.
  fs::permissions(Out("ro.pdf"), fs::perms::owner_read);
  EXPECT_EQ(Choose("ro.pdf", NamingOverwrite), "ro_1.pdf");
}

TEST_F(FragmentNamingTest, AHeldFinalPathIsTakenEvenThoughNoFileExists) {
  // The path is added to the run's held list with no file behind it on disk; the call returns 1.
  ASSERT_EQ(DobDocHeldListAdd(run_.held, Out("held.pdf").c_str(), dir_.File("t").c_str(), 0), 1);
  EXPECT_EQ(Choose("held.pdf", NamingAddSuffix), "held_1.pdf");
  EXPECT_EQ(Choose("HELD.pdf", NamingOverwrite), "HELD_1.pdf");  // held paths ignore case
  ErrorNumber err = 0;
  // A held name is also refused with kErrIO under rule value 3.
  EXPECT_EQ(Choose("held.pdf", 3, nullptr, &err), "error");
  EXPECT_EQ(err, kErrIO);
}

TEST_F(FragmentNamingTest, APathTooLongForItsSuffixIsRefused) {
  // The longest target that fits, in short folders, has no room left for "_1".
  const size_t room = kFragmentPathBytes - 1 - Out("").size();
  std::string name;
  while (room - name.size() > 10) name += "f/";
  name += std::string(room - name.size(), 'n');
  const std::string longest = Out(name);
  FragmentTarget target{};
  ASSERT_EQ(FragmentTargetInit(&target, longest.c_str(), 0, NamingAddSuffix), 0u);
  // Choosing from suffix 1 needs two more bytes for "_1", and the full path has none left.
  EXPECT_EQ(FragmentChooseName(&target, &run_, 1), kErrBadFilename);
  // One byte past the limit is refused already by FragmentTargetInit.
  EXPECT_EQ(FragmentTargetInit(&target, (longest + "x").c_str(), 0, NamingAddSuffix),
            kErrBadFilename);
}

// The file name the rule chooses for name from suffix number first on, in the output folder;
// UTF-8 in both widths.
std::string ChooseFrom(FragmentRun* run, const std::string& folder, const std::string& name,
                       int wide, uint32_t first) {
  FragmentTarget target{};
  const std::string path = folder + "/" + name;
  // For the wide form the whole path is converted to UTF-16. target.path then holds char16_t and
  // is converted back, so both widths are compared as UTF-8.
  const std::u16string widePath = PlatformUtf8ToUtf16(path);
  const void* text = wide ? static_cast<const void*>(widePath.c_str()) : path.c_str();
  EXPECT_EQ(FragmentTargetInit(&target, text, wide, NamingAddSuffix), 0u);
  if (FragmentChooseName(&target, run, first) != 0) return "error";
  const std::string chosen =
      wide ? PlatformUtf16ToUtf8(reinterpret_cast<const char16_t*>(target.path))
           : std::string(reinterpret_cast<const char*>(target.path));
  // The folder prefix must come back unchanged, which shows that only the name after it was
  // altered.
  EXPECT_EQ(chosen.compare(0, folder.size() + 1, folder + "/"), 0) << chosen;
  // The rest may still contain "sub/".
  return chosen.substr(folder.size() + 1);
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(FragmentNamingTest, AFileNameTooLongForTheSystemIsCutAtACharacter) {
  // The cases imply a 255-byte limit in UTF-8 bytes for both widths. For example, 83 han is 249
  // bytes plus ".PDF" makes 253 and fits; 84 makes 256, so one character goes. With "_10", 83 han
  // is 256 and 82 is 253. With the 4-byte face, 63 is 256, but cutting to 255 would split a
  // character, so 62 leaves 252.
  const std::string han = "\u6F22";       // 3 UTF-8 bytes
  const std::string face = "\U0001F600";  // 4 bytes, a surrogate pair in UTF-16
  struct Case {
    const char* what;
    std::string name;
    uint32_t first;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"fits: unchanged", Repeat(han, 83) + ".PDF", 0, Repeat(han, 83) + ".PDF"},
      {"fits exactly: unchanged", std::string(251, 'a') + ".pdf", 0,
       std::string(251, 'a') + ".pdf"},
      {"one byte over", Repeat(han, 84) + ".PDF", 0, Repeat(han, 83) + ".PDF"},
      {"the suffix still fits", Repeat(han, 84) + ".PDF", 1, Repeat(han, 83) + "_1.PDF"},
      {"a longer suffix cuts more", Repeat(han, 84) + ".PDF", 10, Repeat(han, 82) + "_10.PDF"},
      {"ASCII at the limit with a suffix", std::string(251, 'a') + ".pdf", 1,
       std::string(249, 'a') + "_1.pdf"},
      {"never half a character", Repeat(face, 63) + ".PDF", 0, Repeat(face, 62) + ".PDF"},
      {"another extension is kept", std::string(260, 'b') + ".txt", 1,
       std::string(249, 'b') + ".txt_1"},
      {"only the file name is cut", "sub/" + Repeat(han, 90) + ".PDF", 0,
       "sub/" + Repeat(han, 83) + ".PDF"},
  };
  // Names under "sub/" need that folder to exist before they can be written.
  fs::create_directories(Out("sub"));
  for (const Case& c : cases) {
    for (int wide : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (wide ? " (UTF-16)" : " (narrow)"));
      const std::string chosen = ChooseFrom(&run_, out_, c.name, wide, c.first);
      EXPECT_EQ(chosen, c.chosen);
      // The system takes it.
      testsupport::WriteFile(Out(chosen), "x");
      EXPECT_TRUE(fs::exists(Out(chosen)));
      // Removing the file keeps the next width or case from finding its name taken.
      fs::remove(Out(chosen));
    }
  }
  // Nothing was reported on the way.
  EXPECT_EQ(reports_.Text().find("too long"), std::string::npos) << reports_.Text();
}

class FragmentPublishTest : public FragmentNamingTest {
 protected:
  // A finished fragment beside the target.
  std::string Temp(const std::string& bytes) {
    // Every call writes the same dot-named path in the output folder and replaces any earlier
    // bytes there.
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
  // Publishing moves the temporary file onto the chosen name, so the temporary file is gone
  // afterwards.
  ASSERT_EQ(FragmentPublish(&target, &run_, temp.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "fragment");
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(FragmentPublishTest, ANameTakenMeanwhileIsNotReplaced) {
  FragmentTarget target = Chosen("a.pdf", NamingAddSuffix);
  testsupport::WriteFile(Out("a.pdf"), "someone else's");
  testsupport::WriteFile(Out("a_1.pdf"), "another");
  ASSERT_EQ(FragmentPublish(&target, &run_, Temp("fragment").c_str()), 0u);
  // Both names were taken after choosing, so publishing moves on to the next free number and
  // rewrites target.path.
  EXPECT_EQ(PathOf(target), Out("a_2.pdf"));
  EXPECT_EQ(testsupport::ReadFile(Out("a_2.pdf")), "fragment");
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "someone else's");
  EXPECT_EQ(testsupport::ReadFile(Out("a_1.pdf")), "another");

  // An exclusive target is refused instead; the fragment stays where it was.
  FragmentTarget exclusive = Chosen("b.pdf", NamingAddSuffix);
  // An exclusive target is never renumbered: publishing fails with kErrFileExists and leaves the
  // temporary file in place.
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
  // replace is forced to 1 as if choosing had allowed replacing. The hard link made next turns the
  // name into the source after the choice.
  late.replace = 1;
  fs::create_hard_link(source_, Out("late.pdf"));
  const std::string temp = Temp("fragment");
  // Publishing checks again and refuses with kErrAccessDenied, so both the source and the fragment
  // are kept.
  EXPECT_EQ(FragmentPublish(&late, &run_, temp.c_str()), kErrAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(source_), "the source");
  EXPECT_TRUE(fs::exists(temp));
}

TEST_F(FragmentPublishTest, OverwriteNeverReplacesAFragmentOfTheSameRun) {
  // Files from before the run are replaced; a name the run wrote takes the next suffix, as
  // without overwrite.
  testsupport::WriteFile(Out("a.pdf"), "before");
  testsupport::WriteFile(Out("a_1.pdf"), "before");
  // The first publish replaces the a.pdf that existed before the run. The second finds a.pdf is
  // the run's own and takes a_1.pdf, which is replaced because it is older. The third takes
  // a_2.pdf.
  for (const char* bytes : {"one", "two", "three"}) {
    FragmentTarget target = Chosen("a.pdf", NamingOverwrite);
    ASSERT_EQ(FragmentPublish(&target, &run_, Temp(bytes).c_str()), 0u);
  }
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "one");
  EXPECT_EQ(testsupport::ReadFile(Out("a_1.pdf")), "two");
  EXPECT_EQ(testsupport::ReadFile(Out("a_2.pdf")), "three");

  // A name taken meanwhile and then published under the next number is the run's too.
  FragmentTarget target = Chosen("b.pdf", NamingOverwrite);
  testsupport::WriteFile(Out("b.pdf"), "someone else's");
  ASSERT_EQ(FragmentPublish(&target, &run_, Temp("b").c_str()), 0u);
  EXPECT_EQ(PathOf(target), Out("b_1.pdf"));
  // b_1.pdf now counts as the run's, so overwrite steps past it to b_1_1.pdf.
  EXPECT_EQ(PathOf(Chosen("b_1.pdf", NamingOverwrite)), Out("b_1_1.pdf"));

  // The next run finds them all as files from before it.
  FragmentRunEnd(&run_, &job_);
  ASSERT_EQ(FragmentRunBegin(&run_, &job_), 0u);
  FragmentTarget again = Chosen("a.pdf", NamingOverwrite);
  EXPECT_EQ(again.replace, 1);
  ASSERT_EQ(FragmentPublish(&again, &run_, Temp("next run").c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out("a.pdf")), "next run");
}

}  // namespace fragment_naming_test
