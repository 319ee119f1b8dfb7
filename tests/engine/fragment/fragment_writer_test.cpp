// The common fragment writer: pages, names from documents confined to the output folder, the
// naming rules, page lists, information entries and update mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/fragment/fragment_writer.h"
#include "tests/engine/split/split_fixture.h"

namespace fragment_writer_test {

namespace fs = std::filesystem;
using splittest::Text;

// The value of one line "Key:   value" of pdfinfo's output.
std::string Field(const std::string& output, const std::string& key) {
  // Returns the text after the first "key:" found, skipping the spaces after the colon, up to the
  // next newline. A missing key gives "". On a last line with no newline, npos minus start makes
  // substr take the rest.
  const size_t at = output.find(key + ":");
  if (at == std::string::npos) return {};
  const size_t start = output.find_first_not_of(' ', at + key.size() + 1);
  return output.substr(start, output.find('\n', start) - start);
}

// Each test gets a four-page source and a fresh job. Write takes zero-based page indexes, so 0 is
// the page that shows "Page 1". A run must be started with Begin before writing.
class FragmentWriterTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    source_doc_ = OpenSource(splittest::TextPdf(4, true));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
  }
  void TearDown() override {
    // Ends a run only if Begin started it and End did not close it, so no run is ended twice.
    if (runStarted_) FragmentRunEnd(&run_, job_);
    splittest::SplitTest::TearDown();
  }

  void Begin() {
    ASSERT_EQ(FragmentRunBegin(&run_, job_), 0u);
    runStarted_ = true;
  }
  void End() {
    FragmentRunEnd(&run_, job_);
    runStarted_ = false;
  }

  // name is passed writable because the writer may rewrite it in place, and the tests read the
  // final name back from it. An empty folder means Out(); no mark, info entries or page list are
  // given.
  ErrorNumber Write(char* name, int32_t first, int32_t last, const std::string& folder = "") {
    return SplitByCoordinateFileWriteFragment(source_doc_, name, folder.empty() ? Out().c_str()
                                                                                : folder.c_str(),
                                              first, last, job_, nullptr, nullptr, 0, 0, nullptr,
                                              0, &run_);
  }
  // Copies into a zeroed 300-byte buffer the writer may change; snprintf cuts longer names to fit.
  ErrorNumber WriteNamed(const std::string& name, int32_t first, int32_t last) {
    char buffer[300] = {};
    std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
    return Write(buffer, first, last);
  }

  DobDoc source_doc_ = nullptr;
  SplitJob* job_ = nullptr;
  FragmentRun run_{};
  bool runStarted_ = false;
};

// Pages 1..2 are the second and third pages, so two pages and one file are counted.
TEST_F(FragmentWriterTest, WritesTheRunOfPagesUnderItsName) {
  Begin();
  ASSERT_EQ(WriteNamed("part.pdf", 1, 2), 0u);
  EXPECT_EQ(Text(Out() + "/part.pdf"), "Page 2\nPage 3");
  EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/part.pdf"));
  EXPECT_EQ(job_->pagesDone, 2);
  EXPECT_EQ(job_->pagesSinceFlush, 2);
  EXPECT_EQ(job_->filesDone, 1);
  // Only the fragment is left: no temporary file beside it.
  EXPECT_EQ(splittest::FilesIn(Out()), std::vector<std::string>{"part.pdf"});
}

// A name from the document makes no folder: it is one file name, and the caller sees it.
TEST_F(FragmentWriterTest, ANameWithSeparatorsIsOneFileName) {
  Begin();
  // Both backslash and slash become '_', so no subfolder is made.
  char name[64] = "chapter\\one/two.pdf";
  ASSERT_EQ(Write(name, 0, 0), 0u);
  EXPECT_STREQ(name, "chapter_one_two.pdf");
  EXPECT_EQ(splittest::FilesIn(Out()), std::vector<std::string>{"chapter_one_two.pdf"});
  EXPECT_EQ(Text(Out() + "/chapter_one_two.pdf"), "Page 1");
}

TEST_F(FragmentWriterTest, NamesFromTheDocumentNeverLeaveTheOutputFolder) {
  // A name that would leave is written inside, its separators replaced and, so made one file
  // name, never hidden; the caller sees it.
  Begin();
  const std::string absolute = Work() + "/abs.pdf";
  std::string flatAbsolute = absolute;
  std::replace(flatAbsolute.begin(), flatAbsolute.end(), '/', '_');
  // Each separator and ':' becomes '_', and a leading '.' also becomes '_', so the result is never
  // hidden. For example, "../x.pdf" becomes ".._x.pdf" and then "_._x.pdf". An absolute path loses
  // its leading '/' the same way.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"..\\..\\x.pdf", "_._.._x.pdf"}, {"../x.pdf", "_._x.pdf"},
      {"a/../../x.pdf", "a_.._.._x.pdf"}, {"C:\\x.pdf", "C__x.pdf"},
      {"\\x.pdf", "_x.pdf"},            {absolute, flatAbsolute},
  };
  for (const auto& [name, placed] : cases) {
    char buffer[kFragmentPathBytes] = {};
    std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
    EXPECT_EQ(Write(buffer, 0, 0), 0u) << name;
    EXPECT_EQ(std::string(buffer), placed);
    EXPECT_EQ(Text(Out() + "/" + placed), "Page 1") << placed;
  }
  // Flattens to "_._.._x.pdf", which the first case already wrote, so the wide name comes back
  // with the _1 suffix, here holding the second page.
  char16_t wide[64] = u"..\\..\\x.pdf";
  EXPECT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, wide, Out().c_str(), 1, 1, job_,
                                               nullptr, nullptr, 0, 0, nullptr, 1, &run_),
            0u);
  EXPECT_TRUE(std::u16string(wide) == u"_._.._x_1.pdf");
  EXPECT_EQ(Text(Out() + "/_._.._x_1.pdf"), "Page 2");
  // Nothing landed beside the source, and no x.pdf appeared in the temporary folder.
  EXPECT_EQ(splittest::FilesIn(Work()), std::vector<std::string>{"source.pdf"});
  EXPECT_FALSE(fs::exists(temp_.File("x.pdf")));
  // Six byte-string cases plus the wide one.
  EXPECT_EQ(job_->filesDone, 7);
  // Escaping names are rewritten, not refused.
  EXPECT_FALSE(reports_->Reported(kErrBadFilename));
}

TEST_F(FragmentWriterTest, AFragmentNamedLikeTheSourceNeverReplacesIt) {
  const std::string before = testsupport::ReadFile(sourcePath_);
  // Checked in both update modes, with overwrite naming, writing into the source's own folder.
  for (uint32_t update : {0u, 1u}) {
    job_->namingType = NamingOverwrite;
    job_->updateMode = update;
    Begin();
    char name[64] = "source.pdf";
    ASSERT_EQ(Write(name, 0, 0, Work()), 0u) << "update " << update;
    End();
    EXPECT_STREQ(name, "source_1.pdf");
    EXPECT_EQ(testsupport::ReadFile(sourcePath_), before);
    EXPECT_EQ(Text(Work() + "/source_1.pdf"), "Page 1");
    // Removed so that the next round's collision again yields source_1.pdf.
    fs::remove(Work() + "/source_1.pdf");
  }
}

TEST_F(FragmentWriterTest, TheChosenSuffixGoesIntoTheCallersName) {
  // A file that already exists is kept even under default naming, so the write takes the _1
  // suffix.
  testsupport::WriteFile(Out() + "/a.pdf", "kept");
  Begin();
  char name[64] = "a.pdf";
  ASSERT_EQ(Write(name, 0, 0), 0u);
  EXPECT_STREQ(name, "a_1.pdf");
  // a_1.pdf now exists too, so the next free suffix is 2.
  char16_t wide[64] = u"a.pdf";
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, wide, Out().c_str(), 1, 1, job_,
                                               nullptr, nullptr, 0, 0, nullptr, 1, &run_),
            0u);
  EXPECT_EQ(std::u16string(wide), u"a_2.pdf");
  EXPECT_EQ(testsupport::ReadFile(Out() + "/a.pdf"), "kept");
  EXPECT_EQ(Text(Out() + "/a_2.pdf"), "Page 2");

  // A name cut to the system's limit reaches the caller cut.
  char16_t longName[128] = {};
  // 84 wide units plus ".PDF" are too long; after the second write collides with the first, the
  // suffixed name keeps only 83 units plus "_1.PDF".
  for (int i = 0; i < 84; ++i) longName[i] = u'\u6F22';
  std::char_traits<char16_t>::copy(longName + 84, u".PDF", 5);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, longName, Out().c_str(), 0, 0,
                                                 job_, nullptr, nullptr, 0, 0, nullptr, 1, &run_),
              0u);
  }
  const std::u16string cut(83, u'\u6F22');
  EXPECT_TRUE(std::u16string(longName) == cut + u"_1.PDF");
  // a.pdf, a_1.pdf, a_2.pdf and the two long names.
  EXPECT_EQ(splittest::FilesIn(Out()).size(), 5u);
}

TEST_F(FragmentWriterTest, APageListIsAppendedInItsOrderAndCounted) {
  Begin();
  // Zero-based page strings, written in list order with the repeat kept: the fourth page, then the
  // first, then the fourth again.
  const char* pages[] = {"3", "0", "3"};
  const FragmentPageList list{pages, 3};
  char name[64] = "list.pdf";
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, name, Out().c_str(), 0, 3, job_,
                                               nullptr, nullptr, 0, 1, &list, 0, &run_),
            0u);
  EXPECT_EQ(Text(Out() + "/list.pdf"), "Page 4\nPage 1\nPage 4");
  // The pages written, not last - first + 1.
  EXPECT_EQ(job_->pagesDone, 3);

  // An empty list writes nothing and counts nothing.
  const FragmentPageList empty{pages, 0};
  char none[64] = "none.pdf";
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, none, Out().c_str(), 0, 3, job_,
                                               nullptr, nullptr, 0, 1, &empty, 0, &run_),
            0u);
  EXPECT_EQ(splittest::FilesIn(Out()), std::vector<std::string>{"list.pdf"});
  EXPECT_EQ(job_->filesDone, 1);

  // A list entry that is not a number fails the whole call, and no partial file is left.
  const char* bad[] = {"x1"};
  const FragmentPageList malformed{bad, 1};
  char badName[64] = "bad.pdf";
  EXPECT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, badName, Out().c_str(), 0, 3, job_,
                                               nullptr, nullptr, 0, 1, &malformed, 0, &run_),
            kErrBadParameter);
  EXPECT_FALSE(fs::exists(Out() + "/bad.pdf"));
}

TEST_F(FragmentWriterTest, InformationEntriesBecomeTheFragmentsInfo) {
  // pdfinfo must be installed; otherwise the test is skipped.
  if (!doctest::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo is missing";
  Begin();
  // Entries come in key/value order, with a count of 4 for two pairs. The non-ASCII title must
  // come back as UTF-8 bytes when pdfinfo is run with -enc UTF-8.
  char16_t info[4][kFragmentInfoUnits] = {u"Title", u"\u00c9t\u00e9 2024", u"Author",
                                          u"Quorvex"};
  char name[64] = "info.pdf";
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, name, Out().c_str(), 0, 0, job_,
                                               nullptr, info, 4, 0, nullptr, 0, &run_),
            0u);
  std::string output;
  ASSERT_EQ(doctest::RunCommand("pdfinfo -enc UTF-8 " + splittest::Quoted(Out() + "/info.pdf"),
                                &output),
            0);
  EXPECT_EQ(Field(output, "Title"), "\xC3\x89t\xC3\xA9 2024") << output;
  EXPECT_EQ(Field(output, "Author"), "Quorvex") << output;
}

TEST_F(FragmentWriterTest, APageMarkIsWrittenOnEveryPage) {
  Begin();
  FragmentPageMark mark{};
  std::snprintf(mark.text, sizeof mark.text, "MARK");
  std::snprintf(mark.fontName, sizeof mark.fontName, "Helvetica");
  mark.x = 72 << 16;
  mark.y = 72 << 16;
  char name[64] = "marked.pdf";
  // Pages 0..1 give two pages, and each page's text must contain the mark.
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, name, Out().c_str(), 0, 1, job_,
                                               &mark, nullptr, 0, 0, nullptr, 0, &run_),
            0u);
  const std::vector<std::string> pages = splittest::PageTexts(Out() + "/marked.pdf");
  ASSERT_EQ(pages.size(), 2u);
  for (const std::string& page : pages) EXPECT_NE(page.find("MARK"), std::string::npos) << page;
  // An empty mark adds nothing.
  mark.text[0] = '\0';
  char plain[64] = "plain.pdf";
  ASSERT_EQ(SplitByCoordinateFileWriteFragment(source_doc_, plain, Out().c_str(), 0, 0, job_,
                                               &mark, nullptr, 0, 0, nullptr, 0, &run_),
            0u);
  EXPECT_EQ(Text(Out() + "/plain.pdf"), "Page 1");
}

// Update mode with overwrite naming: fragments are held in the job until End, so a repeated name
// gets a suffix, and an existing file is replaced only when the run ends.
TEST_F(FragmentWriterTest, UpdateModeKeepsSameNamesApartAndLinksTheFragments) {
  testsupport::WriteFile(Out() + "/old.pdf", "old");
  job_->updateMode = 1;
  job_->namingType = NamingOverwrite;
  Begin();
  ASSERT_EQ(WriteNamed("same.pdf", 0, 0), 0u);
  ASSERT_EQ(WriteNamed("same.pdf", 1, 3), 0u);
  ASSERT_EQ(WriteNamed("old.pdf", 2, 2), 0u);
  // Held until the end of the run: nothing under the final names yet, the old file intact.
  EXPECT_EQ(splittest::FilesIn(Out()), std::vector<std::string>{"old.pdf"});
  EXPECT_EQ(testsupport::ReadFile(Out() + "/old.pdf"), "old");
  End();

  EXPECT_EQ(splittest::FilesIn(Out()),
            (std::vector<std::string>{"old.pdf", "same.pdf", "same_1.pdf"}));
  EXPECT_EQ(Text(Out() + "/same.pdf"), "Page 1");
  EXPECT_EQ(Text(Out() + "/same_1.pdf"), "Page 2\nPage 3\nPage 4");
  // The existing old.pdf was replaced by the fragment holding the third page.
  EXPECT_EQ(Text(Out() + "/old.pdf"), "Page 3");
  for (const char* name : {"same.pdf", "same_1.pdf", "old.pdf"}) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
  // Page 1's link to page 2 now leads to the fragment that holds page 2.
  const std::string first = testsupport::ReadFile(Out() + "/same.pdf");
  // The cross-fragment link is a remote go-to that names the second file.
  EXPECT_NE(first.find("/GoToR"), std::string::npos);
  EXPECT_NE(first.find("same_1.pdf"), std::string::npos);
  // The job's temporary files are gone.
  EXPECT_FALSE(fs::exists(job_->tempFolder) && !fs::is_empty(job_->tempFolder));
}

}  // namespace fragment_writer_test
