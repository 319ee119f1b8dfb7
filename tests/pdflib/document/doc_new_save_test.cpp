/*
 * Tests creating a new document with DobDocNew, then saving and closing it. NewDocumentTest makes
 * one document per test. SaveToFile goes through doctest::SaveAndClose, which sets the output
 * file, saves and always closes, so doc_ is cleared afterwards and TearDown closes only documents
 * that were never saved. The saved bytes are compared with the fixed kEmptyDocument or searched
 * for objects and trailer entries added later. The Info tests check the rules of DobDocSetInfo and
 * DobDocGetInfo. A full device and a file-size limit make the output fail during save or at close.
 */
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "tests/pdflib/document/doc_fixture.h"
#include "tests/support/fixtures.h"

namespace doc_new_save_test {

using namespace std::string_literals;

// The file of a new document saved without changes, byte for byte.
const std::string kEmptyDocument =
    "%PDF-1.3\r%\xE2\xE3\xCF\xD3\r\n"s
    "1 0 obj\r<< \r/Type /Catalog \r/Pages 2 0 R \r/Outlines 3 0 R \r>> \rendobj\r"
    "2 0 obj\r<< \r/Type /Pages \r/Count 0 \r/Kids [ ] \r>> \rendobj\r"
    "3 0 obj\r<< \r/Type /Outlines \r/Count 0 \r>> \rendobj\r"
    "4 0 obj\r<< \r/ModDate (D:19991223183848-05'00') \r"
    "/CreationDate (D:19991223183848-05'00') \r>> \rendobj\r"
    "xref\r0 5 \r0000000000 65535 f \r0000000016 00000 n \r0000000086 00000 n \r"
    "0000000144 00000 n \r0000000194 00000 n \r"
    "trailer\r<< \r/Size 5 \r/Info 4 0 R \r/Root 1 0 R \r>> \rstartxref\r294\r%%EOF\r";

class NewDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DobDocNew(&doc_), 0u); }
  // doc_ is null after SaveToFile or after a test that closed the document itself, so each
  // document is closed exactly once.
  void TearDown() override {
    if (doc_ != nullptr) DobDocClose(doc_, 1);
  }
  // Saves and closes the document; the file's bytes.
  std::string SaveToFile(ErrorNumber expected = 0) {
    // The file lives in the fixture's temporary directory. IndependentCheckerAcceptsTheFile builds
    // the same path to hand it to qpdf.
    const std::string path = dir_.File("new.pdf");
    // SaveAndClose closes the document even when the save fails, so doc_ is cleared in every case.
    EXPECT_EQ(doctest::SaveAndClose(doc_, path), expected);
    doc_ = nullptr;
    return testsupport::ReadFile(path);
  }
  SBAtom Atom(const char* name) const {
    SBAtom atom = 0;
    // Atoms come from the document's own stream, which is the table its names are stored in.
    SBAtomFromName(doc_->stream, &atom, name, SRC_LINE_FILE);
    return atom;
  }

  testsupport::TempDir dir_;
  DobDoc doc_ = nullptr;
};

// Saving with no changes must reproduce kEmptyDocument exactly, including object 4's fixed
// strings. Its startxref of 294 is the offset where later tests expect new objects to begin.
TEST_F(NewDocumentTest, SavedAtOnceGivesTheFixed475Bytes) {
  const std::string bytes = SaveToFile();
  EXPECT_EQ(bytes.size(), 475u);
  EXPECT_EQ(bytes, kEmptyDocument);
}

// Two separately made documents must save to identical bytes. So nothing in a new file depends on
// when a document was made or how many were made before it.
TEST_F(NewDocumentTest, EveryNewDocumentIsTheSame) {
  DobDoc second = nullptr;
  ASSERT_EQ(DobDocNew(&second), 0u);
  const std::string path = dir_.File("second.pdf");
  ASSERT_EQ(doctest::SaveAndClose(second, path), 0u);
  EXPECT_EQ(SaveToFile(), testsupport::ReadFile(path));
}

// A new document has heaps for objects, trailer, catalog, outlines and info from the start. The
// pages heap is made on the first DobDocGetPagesHeap call and then kept in the record. The catalog
// is held as reference 1, and the stream points back to its document.
TEST_F(NewDocumentTest, RecordHoldsTheExpectedHeapsAndCatalog) {
  EXPECT_NE(doc_->objectHeap, nullptr);
  EXPECT_NE(doc_->trailerHeap, nullptr);
  EXPECT_NE(doc_->catalogHeap, nullptr);
  EXPECT_NE(doc_->outlinesHeap, nullptr);
  EXPECT_NE(doc_->infoHeap, nullptr);
  EXPECT_EQ(doc_->pagesHeap, nullptr);
  EXPECT_EQ(doc_->destsHeap, nullptr);
  EXPECT_EQ(doc_->pageCache.cursorUsable, 0u);
  DobObject* catalog = nullptr;
  ASSERT_EQ(DobDocGetCatalog(doc_, &catalog), 0u);
  EXPECT_EQ(DobGetRawType(catalog), static_cast<uint32_t>(DobRef));
  EXPECT_EQ(DobGetRawValue(catalog), 1u);
  MMHeap pages = nullptr;
  ASSERT_EQ(DobDocGetPagesHeap(doc_, &pages), 0u);
  EXPECT_NE(pages, nullptr);
  EXPECT_EQ(doc_->pagesHeap, pages);
  EXPECT_EQ(SBGetOwnerDoc(doc_->stream), doc_);
}

// Uses DobDocSaveAs and then a second save through SaveAndClose. Equal block and heap counts
// before and after show that the saves and the close return all the memory the document took.
TEST(NewDocument, SaveAndCloseGiveBackEveryBlock) {
  testsupport::TempDir dir;
  const int32_t blocks = MMGetBlockCount();
  const int32_t heaps = MMGetHeapCount();
  DobDoc doc = nullptr;
  ASSERT_EQ(DobDocNew(&doc), 0u);
  ASSERT_EQ(DobDocSaveAs(doc, dir.File("a.pdf").c_str(), 0), 0u);
  ASSERT_EQ(doctest::SaveAndClose(doc, dir.File("b.pdf")), 0u);
  EXPECT_EQ(MMGetBlockCount(), blocks);
  EXPECT_EQ(MMGetHeapCount(), heaps);
}

// New indirect objects take the numbers after the four of a new document, 5 and 6. When saved,
// object 5 starts at 294, where the empty file's xref used to start. Object 6 starts at 312,
// because "5 0 obj\r42\rendobj\r" is 18 bytes long. The xref then covers 0 to 6, and /Size becomes
// 7.
TEST_F(NewDocumentTest, ObjectsMadeLaterAreNumberedAndWrittenInOrder) {
  DobObject first = DobNullValue();
  DobObject second = DobNullValue();
  ASSERT_EQ(DobNewInt(&first, 42, 1, doc_), 0u);
  // The parentheses and the carriage return must be escaped in the written literal, as
  // "(\\(x\\)\\r)" in the search below shows.
  ASSERT_EQ(DobNewString(&second, "(x)\r", 4, 1, doc_->objectHeap, doc_), 0u);
  EXPECT_EQ(DobGetRawValue(&first), 5u);
  EXPECT_EQ(DobGetRawValue(&second), 6u);
  const std::string bytes = SaveToFile();
  const size_t fifth =
      bytes.find("5 0 obj\r42\rendobj\r6 0 obj\r(\\(x\\)\\r)\rendobj\rxref\r0 7 \r");
  ASSERT_NE(fifth, std::string::npos);
  EXPECT_EQ(fifth, 294u);
  EXPECT_NE(bytes.find("0000000294 00000 n \r0000000312 00000 n \rtrailer\r"), std::string::npos);
  EXPECT_NE(bytes.find("/Size 7 \r"), std::string::npos);
}

// DobDocSetInfo with the new indirect dictionary 5 repoints /Info to object 5. Object 4 is not
// removed and is still written, so /Size becomes 6.
TEST_F(NewDocumentTest, InfoCanBeReplacedAndTheOldOneIsStillWritten) {
  DobObject* info = nullptr;
  ASSERT_EQ(DobDocGetInfo(doc_, &info), 0u);
  EXPECT_EQ(DobGetRawValue(info), 4u);

  DobObject replacement = DobNullValue();
  ASSERT_EQ(DobNewDict(&replacement, 1, 1, doc_->infoHeap, doc_), 0u);
  ASSERT_EQ(DobDictPutNameByKeyName("Producer", "Test", &replacement, 0, doc_->infoHeap, doc_), 0u);
  ASSERT_EQ(DobDocSetInfo(doc_, &replacement), 0u);
  ASSERT_EQ(DobDocGetInfo(doc_, &info), 0u);
  EXPECT_EQ(DobGetRawValue(info), 5u);

  const std::string bytes = SaveToFile();
  EXPECT_NE(bytes.find("4 0 obj\r<< \r/ModDate"), std::string::npos);
  EXPECT_NE(bytes.find("5 0 obj\r<< \r/Producer /Test \r>> \rendobj\r"), std::string::npos);
  // The key keeps its place in the trailer.
  EXPECT_NE(bytes.find("trailer\r<< \r/Size 6 \r/Info 5 0 R \r/Root 1 0 R \r>> "),
            std::string::npos);
}

// Each of three refusals leaves /Info at object 4. A direct dictionary fails with
// kErrInfoNotIndirect. A direct name and an indirect integer both fail with kErrDictExpected, so a
// direct non-dictionary is reported as the wrong type rather than as direct.
TEST_F(NewDocumentTest, InfoMustBeAnIndirectDictionary) {
  sbtest::ReportCapture capture;
  DobObject direct = DobNullValue();
  ASSERT_EQ(DobInitDict(&direct, 1, doc_->infoHeap, doc_), 0u);
  EXPECT_EQ(DobDocSetInfo(doc_, &direct), static_cast<ErrorNumber>(kErrInfoNotIndirect));
  EXPECT_TRUE(capture.Reported(kErrInfoNotIndirect));

  DobObject name = DobNullValue();
  DobInitName(&name, Atom("Info"));
  EXPECT_EQ(DobDocSetInfo(doc_, &name), static_cast<ErrorNumber>(kErrDictExpected));
  EXPECT_TRUE(capture.Reported(kErrDictExpected));

  DobObject indirectInt = DobNullValue();
  ASSERT_EQ(DobNewInt(&indirectInt, 1, 1, doc_), 0u);
  EXPECT_EQ(DobDocSetInfo(doc_, &indirectInt), static_cast<ErrorNumber>(kErrDictExpected));

  DobObject* info = nullptr;
  ASSERT_EQ(DobDocGetInfo(doc_, &info), 0u);
  EXPECT_EQ(DobGetRawValue(info), 4u);
}

// The integer 3 is written directly into the trailer's /Info. DobDocGetInfo must then report
// kErrDictExpected instead of handing back the integer.
TEST_F(NewDocumentTest, InfoThatIsNoDictionaryIsReported) {
  sbtest::ReportCapture capture;
  DobObject number = DobNullValue();
  DobInitInt(&number, 3);
  ASSERT_EQ(DobDictPutDirect(&doc_->trailer, Atom("Info"), number.type, number.value,
                             doc_->trailerHeap),
            0u);
  DobObject* info = nullptr;
  EXPECT_EQ(DobDocGetInfo(doc_, &info), static_cast<ErrorNumber>(kErrDictExpected));
  EXPECT_TRUE(capture.Reported(kErrDictExpected));
}

// Each entry point rejects a null document with an error code, except DobDocIsEntryLoaded, which
// simply answers 0.
TEST_F(NewDocumentTest, BadHandlesAndArguments) {
  sbtest::ReportCapture capture;
  EXPECT_EQ(DobDocNew(nullptr), static_cast<ErrorNumber>(kErrNullParameter));
  EXPECT_EQ(DobDocSave(nullptr), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DobDocSaveAs(nullptr, "x.pdf", 0), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DobDocSetInfo(nullptr, nullptr), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DobDocGetInfo(nullptr, nullptr), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DobDocSetOutputFile(nullptr, nullptr), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_TRUE(capture.Reported(kErrDocNull));
  EXPECT_EQ(DobDocIsEntryLoaded(nullptr), 0);
}

// Writing to the full device must make the save or the close return an error. Since either call
// may be where the write happens, the test accepts a failure from either one.
TEST_F(NewDocumentTest, FailingOutputFailsTheSave) {
  const std::string full = dir_.File("full");
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  sbtest::ReportCapture capture;
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(full.c_str(), &file, kPFWrite, 0), 0u);
  ASSERT_EQ(DobDocSetOutputFile(file, doc_), 0u);
  // A small document stays in the stream's buffer until the close, which must then fail.
  const ErrorNumber saved = DobDocSave(doc_);
  const ErrorNumber closed = DobDocClose(doc_, 1);
  doc_ = nullptr;
  EXPECT_TRUE(saved != 0 || closed != 0);
}

// The file may grow to 300 bytes: the whole small document stays in the stream's buffer during
// the save and reaches the file only when the close flushes the stream.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so that going over the limit makes the write return an error instead of
  // ending the process. The old handler and the old limits are kept for the destructor.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered, which lets the destructor raise it back.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit and the handler are restored in the reverse order from how they were set.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// The two results are checked separately: the save must succeed and the close must fail. So a
// close that dropped the flush error would make the test fail.
TEST_F(NewDocumentTest, FailedFlushAtCloseIsAFailure) {
  sbtest::ReportCapture capture;
  const std::string path = dir_.File("limited.pdf");
  ASSERT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  ASSERT_EQ(DobDocSetOutputFile(file, doc_), 0u);
  ErrorNumber saved = 0;
  ErrorNumber closed = 0;
  {
    // The scope covers both save and close and ends before the expectations run, so nothing else
    // written by the test runs under the limit.
    FileSizeLimit limit(300);
    saved = DobDocSave(doc_);
    closed = DobDocClose(doc_, 1);
  }
  doc_ = nullptr;
  EXPECT_EQ(saved, 0u);
  EXPECT_NE(closed, 0u);
}

// qpdf checks the structure of the saved file and counts its pages, and the empty page tree must
// give "0". The test is skipped where qpdf is absent.
TEST_F(NewDocumentTest, IndependentCheckerAcceptsTheFile) {
  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  SaveToFile();
  std::string output;
  // The path is put in single quotes for the shell.
  EXPECT_EQ(doctest::RunCommand("qpdf --check '" + dir_.File("new.pdf") + "'", &output), 0)
      << output;
  EXPECT_EQ(doctest::RunCommand("qpdf --show-npages '" + dir_.File("new.pdf") + "'", &output), 0);
  EXPECT_EQ(output, "0\n");
}

}  // namespace doc_new_save_test
