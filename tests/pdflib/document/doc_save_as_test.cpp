/*
 * Tests DobDocSaveAs from start to finish. A document is saved to paths in a temporary folder, and
 * each test checks the bytes, the folder listing and the file modes that the save leaves. The
 * fixture gives each test a new empty document and closes it afterwards, and AddTruncatedStream
 * sets up a document whose save fails partway through. The failure tests check that no file is
 * left behind and that an existing target keeps its old bytes. Files built by ForeignFile and
 * files from the corpus then check three things: a whole save reads back, saving it again repeats
 * it byte for byte, and it passes qpdf when that tool is installed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "tests/pdflib/document/doc_fixture.h"

namespace doc_save_as_test {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A new document saved to a path: the objects as by the save through a stream, then the
// trailer written line by line with Size, Info and Root alone.
const std::string kEmptyDocumentSavedAs =
    "%PDF-1.3\r%\xE2\xE3\xCF\xD3\r\n"s
    "1 0 obj\r<< \r/Type /Catalog \r/Pages 2 0 R \r/Outlines 3 0 R \r>> \rendobj\r"
    "2 0 obj\r<< \r/Type /Pages \r/Count 0 \r/Kids [ ] \r>> \rendobj\r"
    "3 0 obj\r<< \r/Type /Outlines \r/Count 0 \r>> \rendobj\r"
    "4 0 obj\r<< \r/ModDate (D:19991223183848-05'00') \r"
    "/CreationDate (D:19991223183848-05'00') \r>> \rendobj\r"
    "xref\r0 5 \r0000000000 65535 f \r0000000016 00000 n \r0000000086 00000 n \r"
    "0000000144 00000 n \r0000000194 00000 n \r"
    "trailer\r<< \r/Size 5\r/Info 4 0 R\r/Root 1 0 R\r>> \rstartxref\r294\r%%EOF\r";

// Lists the plain names in one folder, sorted so that tests can compare them with a fixed vector
// whatever order the directory gives; any leftover temporary or partial file from a save shows up
// here as an extra name.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a new empty document in doc_ and its own temporary folder in dir_; SetUp fails
// the test if DobDocNew returns an error.
class SaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DobDocNew(&doc_), 0u); }
  // The document is closed before source_, which is the stream that AddTruncatedStream's object
  // reads from; source_ stays null in every other test, so only doc_ is closed there.
  void TearDown() override {
    if (doc_ != nullptr) DobDocClose(doc_, 1);
    if (source_ != nullptr) SBCloseStream(source_);
  }

  // Adds a stream object whose source file holds fewer bytes than its Length says.
  void AddTruncatedStream() {
    // The source holds only these 100 bytes while the dictionary below claims a Length of 50000,
    // so the save fails with kErrStreamMissingData when it writes this object.
    source_ = sbtest::OpenStreamOn(dir_.File("source.bin"), std::string(100, 'x'));
    ASSERT_NE(source_, nullptr);
    DobObject dictionary = DobNullValue();
    ASSERT_EQ(DobInitDict(&dictionary, 1, doc_->objectHeap, doc_), 0u);
    ASSERT_EQ(DobDictPutIntByKeyName("Length", 50000, &dictionary, 0, doc_->objectHeap, doc_),
              0u);
    DobObject stream = DobNullValue();
    ASSERT_EQ(DobNewStream(&stream, &dictionary, source_, 10, 1, doc_->objectHeap, doc_), 0u);
  }

  testsupport::TempDir dir_;
  DobDoc doc_ = nullptr;
  SBStream source_ = nullptr;
};

// The whole file must equal kEmptyDocumentSavedAs, and the folder must hold nothing but the
// target, so no temporary file may remain after a successful save.
TEST_F(SaveAsTest, NewDocumentGivesItsObjectsAndAShortTrailer) {
  const std::string path = dir_.File("saved.pdf");
  ASSERT_EQ(DobDocSaveAs(doc_, path.c_str(), 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), kEmptyDocumentSavedAs);
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"saved.pdf"});
}

TEST_F(SaveAsTest, MissingFoldersAreCreated) {
  // The backslash counts as a folder separator as well, so the folders a, b and c are all created
  // and the file lands at a/b/c/saved.pdf.
  const std::string path = dir_.File("a/b\\c/saved.pdf");
  ASSERT_EQ(DobDocSaveAs(doc_, path.c_str(), 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(dir_.File("a/b/c/saved.pdf")), kEmptyDocumentSavedAs);
}

TEST_F(SaveAsTest, UnicodePathIsUsed) {
  const std::u16string path =
      PlatformUtf8ToUtf16(dir_.path()) + u"/Gr\u00FC\u00DFe \u65E5\u672C.pdf";
  // The last argument 1 marks the path as UTF-16; the file must then exist under the UTF-8
  // spelling of the same name.
  ASSERT_EQ(DobDocSaveAs(doc_, path.c_str(), 1), 0u);
  EXPECT_EQ(testsupport::ReadFile(dir_.File("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC.pdf")),
            kEmptyDocumentSavedAs);
}

TEST_F(SaveAsTest, ExistingLargerFileHoldsExactlyTheNewBytes) {
  const std::string path = dir_.File("saved.pdf");
  // The existing target is far longer than the new output, so none of its 100000 bytes may remain
  // past the new end of the file.
  testsupport::WriteFile(path, std::string(100000, '#'));
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(DobDocSaveAs(doc_, path.c_str(), 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), kEmptyDocumentSavedAs);
  // The 0640 mode set before the save must still be on the file afterwards, and no second file may
  // appear beside it.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"saved.pdf"});
}

TEST_F(SaveAsTest, FailedWriteLeavesNoFileAndAnExistingOneUntouched) {
  sbtest::ReportCapture capture;
  AddTruncatedStream();
  const std::string fresh = dir_.File("out/fresh.pdf");
  // The folder out does not exist yet; it is listed afterwards, so the failed save must still
  // create it but leave no file in it.
  EXPECT_EQ(DobDocSaveAs(doc_, fresh.c_str(), 0), static_cast<ErrorNumber>(kErrStreamMissingData));
  EXPECT_TRUE(capture.Reported(kErrStreamMissingData));
  EXPECT_TRUE(FolderEntries(dir_.File("out")).empty());

  const std::string existing = dir_.File("out/existing.pdf");
  testsupport::WriteFile(existing, "old contents");
  // A failed save over an existing file must keep its old contents and leave no other entry beside
  // it.
  EXPECT_EQ(DobDocSaveAs(doc_, existing.c_str(), 0),
            static_cast<ErrorNumber>(kErrStreamMissingData));
  EXPECT_EQ(testsupport::ReadFile(existing), "old contents");
  EXPECT_EQ(FolderEntries(dir_.File("out")), std::vector<std::string>{"existing.pdf"});
}

TEST_F(SaveAsTest, DocumentWithoutInfoFailsWithoutAFile) {
  sbtest::ReportCapture capture;
  SBAtom info = 0;
  ASSERT_EQ(SBAtomFromName(doc_->stream, &info, "Info", SRC_LINE_FILE), 0u);
  DobObject null = DobNullValue();
  // The trailer's Info is set to null; the save needs a dictionary there, so it fails with
  // kErrDictExpected and no file may remain.
  ASSERT_EQ(DobDictPutDirect(&doc_->trailer, info, null.type, null.value, doc_->trailerHeap), 0u);
  const std::string path = dir_.File("saved.pdf");
  EXPECT_EQ(DobDocSaveAs(doc_, path.c_str(), 0), static_cast<ErrorNumber>(kErrDictExpected));
  EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

TEST_F(SaveAsTest, UnwritableTargetsAreRefused) {
  sbtest::ReportCapture capture;
  // A folder that is a file, a folder of a read-only file system, and a folder as the target.
  testsupport::WriteFile(dir_.File("plain"), "x");
  fs::create_directory(dir_.File("folder"));
  testsupport::WriteFile(dir_.File("folder/inside"), "y");
  for (const std::string& path :
       {dir_.File("plain/saved.pdf"), "/proc/quorvex-save-test.pdf"s, dir_.File("folder")}) {
    // Only a nonzero result is required here; the checks after the loop show that the plain file,
    // the folder's contents and the /proc location are all left as they were.
    EXPECT_NE(DobDocSaveAs(doc_, path.c_str(), 0), 0u) << path;
  }
  EXPECT_EQ(testsupport::ReadFile(dir_.File("plain")), "x");
  EXPECT_EQ(FolderEntries(dir_.File("folder")), std::vector<std::string>{"inside"});
  EXPECT_FALSE(testsupport::FileExists("/proc/quorvex-save-test.pdf"));
}

TEST_F(SaveAsTest, ReadOnlyFolderAndReadOnlyFileAreRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  sbtest::ReportCapture capture;
  fs::create_directory(dir_.File("locked"));
  testsupport::WriteFile(dir_.File("locked/existing.pdf"), "old");
  testsupport::WriteFile(dir_.File("readonly.pdf"), "kept");
  ::chmod(dir_.File("readonly.pdf").c_str(), 0444);
  ::chmod(dir_.File("locked").c_str(), 0555);
  // A 0555 folder takes neither a new file nor a rewrite of an existing one, and a 0444 file
  // cannot be overwritten; each of the three saves gives kErrIO.
  EXPECT_EQ(DobDocSaveAs(doc_, dir_.File("locked/new.pdf").c_str(), 0),
            static_cast<ErrorNumber>(kErrIO));
  EXPECT_EQ(DobDocSaveAs(doc_, dir_.File("locked/existing.pdf").c_str(), 0),
            static_cast<ErrorNumber>(kErrIO));
  EXPECT_EQ(DobDocSaveAs(doc_, dir_.File("readonly.pdf").c_str(), 0),
            static_cast<ErrorNumber>(kErrIO));
  ::chmod(dir_.File("locked").c_str(), 0755);
  // Write permission was given back to locked just above; the listing and the contents show that
  // the failed saves left nothing new and changed nothing.
  EXPECT_EQ(FolderEntries(dir_.File("locked")), std::vector<std::string>{"existing.pdf"});
  EXPECT_EQ(testsupport::ReadFile(dir_.File("locked/existing.pdf")), "old");
  EXPECT_EQ(testsupport::ReadFile(dir_.File("readonly.pdf")), "kept");
}

// A file as another program might write it: a stream, a free entry, an entry no section
// lists, and trailer keys that a full save does not keep.
std::string ForeignFile() {
  doctest::SectionedPdf pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  pdf.Object(4, "<< /Length 30 >>\nstream\nBT /F1 12 Tf 10 10 Td ET     \nendstream");
  pdf.Object(5, "<< /Producer (hand \\(made\\)) /Title <FEFF00480069> >>");
  pdf.Free(6);
  pdf.Object(8, "[1 2.5 -3 true null /N#20ame (s)]");
  // Size 9 covers numbers 0 through 8; number 7 is neither defined nor freed, and /ID and /Extra
  // are the keys that the whole save's trailer leaves out.
  pdf.Section("/Size 9 /Root 1 0 R /Info 5 0 R /ID [<01> <02>] /Extra 1");
  return pdf.Finish();
}

TEST_F(SaveAsTest, ReopenedDocumentIsWrittenWhole) {
  doctest::OpenedFile file(ForeignFile());
  ASSERT_EQ(file.result(), 0u);
  const std::string path = dir_.File("whole.pdf");
  ASSERT_EQ(DobDocSaveAs(file.doc(), path.c_str(), 0), 0u);
  const std::string bytes = testsupport::ReadFile(path);

  // The stream is rewritten in the writer's layout, with a blank after each dictionary entry, CR
  // line ends and CR LF after the stream keyword, while its 30 data bytes, trailing blanks
  // included, are copied unchanged.
  EXPECT_NE(bytes.find("4 0 obj\r<< \r/Length 30 \r>> \rstream\r\n"
                       "BT /F1 12 Tf 10 10 Td ET     \nendstream\rendobj\r"),
            std::string::npos);
  // The array comes back with blanks inside the brackets, the real 2.5 written with four decimals
  // as 2.5000, and the name kept in its escaped form /N#20ame.
  EXPECT_NE(bytes.find("8 0 obj\r[ 1 2.5000 -3 true null /N#20ame (s) ]\rendobj\r"),
            std::string::npos);
  // The hex string <FEFF00480069> is written as a literal string holding the same six bytes.
  EXPECT_NE(bytes.find("/Title (\xFE\xFF\x00H\x00i) \r"s), std::string::npos);
  EXPECT_EQ(bytes.find("6 0 obj"), std::string::npos);
  EXPECT_EQ(bytes.find("7 0 obj"), std::string::npos);
  const size_t xref = bytes.find("xref\r0 9 \r0000000000 65535 f \r");
  ASSERT_NE(xref, std::string::npos);
  // Entries 6 and 7 are free; every line is 20 bytes.
  const std::string table = bytes.substr(xref + 10, 9 * 20);
  for (int n = 0; n < 9; ++n) {
    const std::string line = table.substr(static_cast<size_t>(n) * 20, 20);
    EXPECT_EQ(line.back(), '\r');
    EXPECT_EQ(line[17], (n == 0 || n == 6 || n == 7) ? 'f' : 'n') << n;
  }
  // The trailer keeps only Size, Info and Root, and startxref must hold the byte offset at which
  // the xref keyword was found.
  EXPECT_NE(bytes.find("trailer\r<< \r/Size 9\r/Info 5 0 R\r/Root 1 0 R\r>> \rstartxref\r" +
                       std::to_string(xref) + "\r%%EOF\r"),
            std::string::npos);

  // The written file opens again and lists the same objects.
  doctest::OpenedFile again(bytes);
  ASSERT_EQ(again.result(), 0u);
  // Each object defined in the source must resolve in the reopened file; 6 and 7 are skipped
  // because they were never written.
  for (uint32_t n : {1u, 2u, 3u, 4u, 5u, 8u}) {
    DobObject reference = DobNullValue();
    DobInitRef(&reference, n);
    DobObject* resolved = nullptr;
    EXPECT_EQ(DobResolve(&reference, &resolved, again.doc()->objectHeap, again.doc()), 0u);
    EXPECT_NE(resolved, nullptr) << n;
  }

  // The qpdf check runs only where the tool is installed; without it the test rests on the checks
  // above.
  if (doctest::HaveTool("qpdf")) {
    std::string output;
    EXPECT_EQ(doctest::RunCommand("qpdf --check '" + path + "'", &output), 0) << output;
  }
}

TEST_F(SaveAsTest, SavingOverItsOwnSourceKeepsTheSourceReadable) {
  doctest::OpenedFile file(ForeignFile());
  ASSERT_EQ(file.result(), 0u);
  // The save goes to the very path the document was opened from.
  ASSERT_EQ(DobDocSaveAs(file.doc(), file.path().c_str(), 0), 0u);
  const std::string bytes = testsupport::ReadFile(file.path());
  EXPECT_EQ(bytes.compare(0, 9, "%PDF-1.3\r"), 0);
  // The open document still reads the file it was opened from.
  const std::string copy = dir_.File("copy.pdf");
  // A second save, to another path, must give exactly the bytes that replaced the source, so the
  // document still reads its objects after its own source was overwritten.
  ASSERT_EQ(DobDocSaveAs(file.doc(), copy.c_str(), 0), 0u);
  EXPECT_EQ(testsupport::ReadFile(copy), bytes);
}

// What the whole save wrote, saved whole again, is the same bytes: the reason objects never
// loaded may be copied as they stand. Shown on a hand-made file and on real ones.
TEST_F(SaveAsTest, AFileTheSaveWroteSavesToTheSameBytes) {
  std::vector<std::pair<std::string, std::string>> inputs = {{"hand-made", ForeignFile()}};
  for (const std::string& name : {"pdflatex-4-pages-classic.pdf"s, "libreoffice-form.pdf"s}) {
    inputs.emplace_back(name, testsupport::ReadFile(testsupport::CorpusPath(name)));
  }
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    doctest::OpenedFile first(input);
    ASSERT_EQ(first.result(), 0u);
    const std::string once = dir_.File("once.pdf");
    ASSERT_EQ(DobDocSaveAs(first.doc(), once.c_str(), 0), 0u);
    const std::string written = testsupport::ReadFile(once);
    // Each input is saved once, and that output is reopened and saved again, once without and once
    // with DobDocKeepUnloadedAsWritten; both must give back the once-saved bytes exactly.
    for (bool asWritten : {false, true}) {
      doctest::OpenedFile again(written);
      ASSERT_EQ(again.result(), 0u);
      if (asWritten) DobDocKeepUnloadedAsWritten(again.doc());
      const std::string twice = dir_.File("twice.pdf");
      ASSERT_EQ(DobDocSaveAs(again.doc(), twice.c_str(), 0), 0u);
      EXPECT_EQ(testsupport::ReadFile(twice), written) << "as written: " << asWritten;
    }
  }
}

// Marked as written by the save, an object never loaded keeps its bytes; a loaded one, and
// everything of a file laid out otherwise, goes through the writer.
TEST_F(SaveAsTest, ObjectsNeverLoadedAreCopiedAsTheyStand) {
  doctest::OpenedFile foreign(ForeignFile());
  ASSERT_EQ(foreign.result(), 0u);
  const std::string once = dir_.File("once.pdf");
  ASSERT_EQ(DobDocSaveAs(foreign.doc(), once.c_str(), 0), 0u);
  const std::string written = testsupport::ReadFile(once);
  // The same length laid out otherwise: the writer would put the blank first.
  std::string changed = written;
  const size_t info = changed.find("5 0 obj\r<< \r/Producer");
  ASSERT_NE(info, std::string::npos);
  // info points at "5 0 obj" and a CR, 8 bytes, so the replace swaps the 4 bytes "<< " plus CR for
  // "<<", CR and a blank: the length stays the same, but the layout is not the one the writer
  // makes.
  changed.replace(info + 8, 4, "<<\r ");
  ASSERT_EQ(changed.size(), written.size());

  // Each case gives an input (changed, or ForeignFile's bytes when null), whether unloaded objects
  // are kept as written, whether Info is loaded first, and the bytes expected back. Only the first
  // case keeps the changed layout; loading Info, leaving the file unmarked, or a file the save did
  // not write each yield written.
  const struct {
    const char* what;
    const std::string* input;
    bool asWritten;
    bool loadInfo;
    const std::string* expected;
  } cases[] = {
      {"never loaded, copied", &changed, true, false, &changed},
      {"loaded, written again", &changed, true, true, &written},
      {"not marked, written again", &changed, false, false, &written},
      {"laid out otherwise, written", nullptr, true, false, &written},
  };
  const std::string foreignBytes = ForeignFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doctest::OpenedFile file(c.input != nullptr ? *c.input : foreignBytes);
    ASSERT_EQ(file.result(), 0u);
    if (c.asWritten) DobDocKeepUnloadedAsWritten(file.doc());
    if (c.loadInfo) {
      DobObject* infoDict = nullptr;
      ASSERT_EQ(DobDocGetInfo(file.doc(), &infoDict), 0u);
    }
    const std::string out = dir_.File("out.pdf");
    ASSERT_EQ(DobDocSaveAs(file.doc(), out.c_str(), 0), 0u);
    EXPECT_EQ(testsupport::ReadFile(out), *c.expected);
  }
}

TEST_F(SaveAsTest, CorpusFilesSurviveASaveAs) {
  // The page-count comparison needs qpdf, so without it the whole test is skipped.
  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  for (const std::string& name : {"pdflatex-4-pages-classic.pdf"s, "libreoffice-form.pdf"s,
                                  "attachment.pdf"s, "tounicode-cmap.pdf"s}) {
    doctest::OpenedFile file(testsupport::ReadFile(testsupport::CorpusPath(name)));
    ASSERT_EQ(file.result(), 0u) << name;
    const std::string path = dir_.File(name);
    ASSERT_EQ(DobDocSaveAs(file.doc(), path.c_str(), 0), 0u) << name;
    std::string output;
    // Exit status 3 means warnings only.
    const int status = doctest::RunCommand("qpdf --check '" + path + "'", &output);
    EXPECT_TRUE(status == 0 || status == 3) << name << "\n" << output;
    std::string pages;
    std::string expected;
    // Page counts are read from both the saved file and the corpus original; the exit status is
    // ignored here, and only the two outputs must match.
    doctest::RunCommand("qpdf --show-npages '" + path + "'", &pages);
    doctest::RunCommand("qpdf --show-npages '" + testsupport::CorpusPath(name) + "'", &expected);
    EXPECT_EQ(pages, expected) << name;
  }
}

}  // namespace doc_save_as_test
