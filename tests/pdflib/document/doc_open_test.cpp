/*
 * Tests DobDocOpen on files built with SectionedPdf and on corpus files. Most go through
 * OpenedFile, which lets DobDocClose close the stream and closes the stream itself only when the
 * open failed. The tests check what a successful open loads: the catalog, and each catalog
 * subtree's top object in its own heap. They also check how chained cross-reference sections
 * merge, and that bad trailers, cancelling, encryption and missing cross-reference data fail
 * without leaving a document tied to the stream. Other tests check that closing returns every
 * memory block and heap.
 */
#include <atomic>
#include <string>
#include <vector>

#include "pdflib/xref/xref.h"
#include "tests/pdflib/document/doc_fixture.h"

namespace doc_open_test {

using doctest::OpenedFile;
using doctest::SectionedPdf;
using namespace std::string_literals;

// The default trailer's /Size 4 covers the free object 0 plus the three objects of
// AddMinimalDocument.
std::string MinimalFile(const std::string& trailer = "/Size 4 /Root 1 0 R") {
  SectionedPdf pdf;
  doctest::AddMinimalDocument(&pdf);
  pdf.Section(trailer);
  return pdf.Finish();
}

// A count of 4 includes the free object 0. The catalog is kept as reference 1 and peeks as a
// dictionary. Unlike a new document, an opened one has a usable page-cache cursor.
TEST(DocumentOpen, MinimalDocumentOpens) {
  OpenedFile file(MinimalFile());
  ASSERT_EQ(file.result(), 0u);
  DobDoc doc = file.doc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->stream, file.stream());
  EXPECT_EQ(SBGetOwnerDoc(file.stream()), doc);
  EXPECT_EQ(XRGetCount(doc->xref), 4);
  DobObject* catalog = nullptr;
  ASSERT_EQ(DobDocGetCatalog(doc, &catalog), 0u);
  EXPECT_TRUE(DobIsRef(catalog));
  EXPECT_EQ(DobGetRawValue(catalog), 1u);
  EXPECT_EQ(DobPeekType(catalog, doc), static_cast<uint32_t>(DobDict));
  // The catalog and the page tree root are loaded, each into its own heap.
  EXPECT_EQ(XRGetEntryAddress(doc->xref, 1)->heap, doc->catalogHeap);
  EXPECT_EQ(XRGetEntryAddress(doc->xref, 2)->heap, doc->pagesHeap);
  // Page 3 is reached only through the page tree's /Kids, so the open leaves it on disk.
  EXPECT_FALSE(DobDocIsEntryLoaded(XRGetEntryAddress(doc->xref, 3)));
  for (MMHeap heap : {doc->objectHeap, doc->trailerHeap, doc->catalogHeap, doc->infoHeap,
                      doc->pagesHeap}) {
    EXPECT_NE(heap, nullptr);
  }
  // A heap is null here when its catalog entry is absent from this file.
  for (MMHeap heap : {doc->destsHeap, doc->outlinesHeap, doc->threadsHeap, doc->acroFormHeap,
                      doc->namesHeap}) {
    EXPECT_EQ(heap, nullptr);
  }
  EXPECT_NE(doc->pageCache.cursorUsable, 0u);
}

// The outlines heap is made on the first request and stored in the record, so a second call
// returns the same heap.
TEST(DocumentOpen, MissingOutlinesHeapIsMadeOnRequest) {
  OpenedFile file(MinimalFile());
  ASSERT_EQ(file.result(), 0u);
  EXPECT_EQ(file.doc()->outlinesHeap, nullptr);
  MMHeap heap = nullptr;
  ASSERT_EQ(DobDocGetOutlinesHeap(file.doc(), &heap), 0u);
  EXPECT_NE(heap, nullptr);
  EXPECT_EQ(file.doc()->outlinesHeap, heap);
  MMHeap again = nullptr;
  ASSERT_EQ(DobDocGetOutlinesHeap(file.doc(), &again), 0u);
  EXPECT_EQ(again, heap);
}

// The catalog names all six subtrees, objects 2 and 4 to 8. Each top object must be loaded into
// the heap that matches its key.
TEST(DocumentOpen, EveryCatalogSubtreeLoadsIntoItsOwnHeap) {
  SectionedPdf pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests 4 0 R /Outlines 5 0 R /Threads 6 0 R "
                "/AcroForm 7 0 R /Names 8 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(4, "<< /A [3 0 R /Fit] >>");
  pdf.Object(5, "<< /Type /Outlines /Count 0 >>");
  pdf.Object(6, "[]");
  pdf.Object(7, "<< /Fields [] >>");
  pdf.Object(8, "<< >>");
  pdf.Section("/Size 9 /Root 1 0 R");
  OpenedFile file(pdf.Finish());
  ASSERT_EQ(file.result(), 0u);
  DobDoc doc = file.doc();
  const std::vector<std::pair<uint32_t, MMHeap>> expected = {
      {4, doc->destsHeap},   {5, doc->outlinesHeap},  {2, doc->pagesHeap},
      {6, doc->threadsHeap}, {7, doc->acroFormHeap}, {8, doc->namesHeap},
  };
  for (const auto& [number, heap] : expected) {
    ASSERT_NE(heap, nullptr) << number;
    const XREntry* entry = XRGetEntryAddress(doc->xref, number);
    ASSERT_TRUE(DobDocIsEntryLoaded(entry)) << number;
    EXPECT_EQ(entry->heap, heap) << number;
  }
  // Only the top objects: what they refer to stays on disk.
  EXPECT_FALSE(DobDocIsEntryLoaded(XRGetEntryAddress(doc->xref, 3)));
}

// Passing false leaves out the "%PDF" header lines, and the file must still open from its xref.
TEST(DocumentOpen, FileWithoutHeaderLineOpens) {
  SectionedPdf pdf(false);
  // Object 1 must not start at offset 0, which names a free object.
  pdf.Raw("% made by hand\n");
  doctest::AddMinimalDocument(&pdf);
  pdf.Section("/Size 4 /Root 1 0 R");
  OpenedFile file(pdf.Finish());
  EXPECT_EQ(file.result(), 0u);
  EXPECT_NE(file.doc(), nullptr);
}

// Object 4 is written in all three sections, and object 5 only in the oldest. The newest offset
// must win for 4, while 5 is still found by following /Prev. /Mark shows which trailer the record
// kept.
TEST(DocumentOpen, ChainOfThreeSectionsTheNewestOffsetWins) {
  SectionedPdf pdf;
  doctest::AddMinimalDocument(&pdf);
  pdf.Object(4, "(oldest)");
  pdf.Object(5, "(only in the oldest)");
  pdf.Section("/Size 6 /Root 1 0 R /Mark 1");
  pdf.Object(4, "(middle)");
  pdf.Section("/Size 6 /Root 1 0 R /Mark 2 /Prev %PREV%");
  pdf.Object(4, "(newest)");
  pdf.Section("/Size 6 /Root 1 0 R /Mark 3 /Prev %PREV%");
  OpenedFile file(pdf.Finish());
  ASSERT_EQ(file.result(), 0u);
  DobDoc doc = file.doc();
  for (const auto& [number, text] : std::vector<std::pair<uint32_t, std::string>>{
           {4, "newest"}, {5, "only in the oldest"}}) {
    // Reading through a reference parses the object from the offset that the merged table chose.
    DobObject reference = DobNullValue();
    DobInitRef(&reference, number);
    const unsigned char* bytes = nullptr;
    int32_t length = 0;
    ASSERT_EQ(DobGetString(&reference, &bytes, &length, doc->objectHeap, doc), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)),
              text);
  }
  // Only the newest trailer stays in the record.
  DobObject* mark = nullptr;
  ASSERT_EQ(DobDictGet(&doc->trailer, file.Atom("Mark"), &mark, doc->objectHeap, doc), 0u);
  int32_t value = 0;
  ASSERT_EQ(DobGetIntDirect(mark, &value), 0u);
  EXPECT_EQ(value, 3);
}

// The first section's /Prev points at itself. Following the chain must stop there instead of
// looping, and the open must succeed.
TEST(DocumentOpen, PrevLoopEndsTheChain) {
  SectionedPdf pdf;
  doctest::AddMinimalDocument(&pdf);
  pdf.Section("/Size 4 /Root 1 0 R /Prev %SELF%");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Section("/Size 4 /Root 1 0 R /Prev %PREV%");
  OpenedFile file(pdf.Finish());
  EXPECT_EQ(file.result(), 0u);
}

struct BadTrailerCase {
  const char* trailer;
  ErrorNumber expected;
};

TEST(DocumentOpen, BadSizeOrRootFailsAndLeavesNoDocument) {
  // A /Size that is missing, real, zero, negative or a string fails with kErrBadTrailer. 9000000
  // passes the trailer check but fails with kErrXRef. A /Root that is missing, a plain integer,
  // object 7 beyond /Size 4, or an array fails with kErrBadRoot.
  const std::vector<BadTrailerCase> cases = {
      {"/Root 1 0 R", kErrBadTrailer},
      {"/Size 4.0 /Root 1 0 R", kErrBadTrailer},
      {"/Size 0 /Root 1 0 R", kErrBadTrailer},
      {"/Size -1 /Root 1 0 R", kErrBadTrailer},
      {"/Size (4) /Root 1 0 R", kErrBadTrailer},
      {"/Size 9000000 /Root 1 0 R", kErrXRef},
      {"/Size 4", kErrBadRoot},
      {"/Size 4 /Root 2", kErrBadRoot},
      {"/Size 4 /Root 7 0 R", kErrBadRoot},
      {"/Size 4 /Root [1 0 R]", kErrBadRoot},
  };
  for (const BadTrailerCase& c : cases) {
    sbtest::ReportCapture capture;
    OpenedFile file(MinimalFile(c.trailer));
    EXPECT_EQ(file.result(), c.expected) << c.trailer;
    EXPECT_TRUE(capture.Reported(c.expected)) << c.trailer;
    EXPECT_EQ(file.doc(), nullptr) << c.trailer;
    // The caller's stream is intact and remembers no freed document.
    ASSERT_NE(file.stream(), nullptr);
    // Each failure leaves the stream without an owner document and still able to seek back to its
    // start.
    EXPECT_EQ(SBGetOwnerDoc(file.stream()), nullptr) << c.trailer;
    EXPECT_EQ(SBSeek(file.stream(), 0, 1), 0u);
  }
}

// Root 1 is listed and loads, but it holds an integer, so the open fails with kErrBadRoot and
// leaves no document.
TEST(DocumentOpen, RootThatIsNoDictionaryFails) {
  sbtest::ReportCapture capture;
  SectionedPdf pdf;
  pdf.Object(1, "42");
  pdf.Object(2, "(" + std::string(300, '-') + ")");
  pdf.Section("/Size 3 /Root 1 0 R");
  OpenedFile file(pdf.Finish());
  EXPECT_EQ(file.result(), static_cast<ErrorNumber>(kErrBadRoot));
  EXPECT_EQ(file.doc(), nullptr);
}

// A cancel flag that is already set stops the open with kErrUserCancel. The stream stays open
// without an owner, and its first byte still reads '%'.
TEST(DocumentOpen, CancelFailsWith104AndKeepsTheStream) {
  sbtest::ReportCapture capture;
  std::atomic<int32_t> cancel{1};
  OpenedFile file(MinimalFile(), &cancel);
  EXPECT_EQ(file.result(), static_cast<ErrorNumber>(kErrUserCancel));
  EXPECT_EQ(file.doc(), nullptr);
  ASSERT_NE(file.stream(), nullptr);
  EXPECT_EQ(SBGetOwnerDoc(file.stream()), nullptr);
  unsigned char byte = 0;
  ASSERT_EQ(SBSeek(file.stream(), 0, 1), 0u);
  ASSERT_EQ(SBGetChar(file.stream(), &byte), 0u);
  EXPECT_EQ(byte, '%');
}

TEST(DocumentOpen, EncryptedFileIsRefused) {
  sbtest::ReportCapture capture;
  // An encrypted corpus file is refused with kErrNotImplemented, and no document is left behind.
  OpenedFile file(testsupport::ReadFile(testsupport::CorpusPath("libreoffice-encrypted.pdf")));
  EXPECT_EQ(file.result(), static_cast<ErrorNumber>(kErrNotImplemented));
  EXPECT_EQ(file.doc(), nullptr);
}

TEST(DocumentOpen, NoCrossReferenceDataFails) {
  sbtest::ReportCapture capture;
  // Three inputs with no usable cross-reference data: a header followed by text, an empty file,
  // and 5000 zero bytes. Each must fail and leave no document.
  for (const std::string& bytes :
       {std::string("%PDF-1.4\nnothing here\n"), std::string(), std::string(5000, '\0')}) {
    OpenedFile file(bytes);
    EXPECT_NE(file.result(), 0u);
    EXPECT_EQ(file.doc(), nullptr);
  }
}

// The catalog refers to object 3, but the section lists only objects 0 to 2. Resolving the
// reference gives null, and no error text is reported.
TEST(DocumentOpen, ReferenceToAnUnlistedObjectResolvesToNull) {
  sbtest::ReportCapture capture;
  SectionedPdf pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Extra 3 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.Section("/Size 4 /Root 1 0 R");
  OpenedFile file(pdf.Finish());
  ASSERT_EQ(file.result(), 0u);
  DobObject reference = DobNullValue();
  DobInitRef(&reference, 3);
  // resolved starts out non-null, so the null result is seen to be written by DobResolve.
  DobObject* resolved = &reference;
  EXPECT_EQ(DobResolve(&reference, &resolved, file.doc()->objectHeap, file.doc()), 0u);
  EXPECT_EQ(resolved, nullptr);
  EXPECT_EQ(capture.Text().find("Error:"), std::string::npos) << capture.Text();
}

// Release takes ownership away from the fixture. Closing with 0 must leave the stream open and
// clear its owner, so after seeking to 1 it still reads 'P'. The test then closes the stream
// itself.
TEST(DocumentOpen, CloseWithoutFreeStreamLeavesItOpen) {
  OpenedFile file(MinimalFile());
  ASSERT_EQ(file.result(), 0u);
  SBStream stream = file.stream();
  DobDoc doc = file.Release();
  EXPECT_EQ(DobDocClose(doc, 0), 0u);
  EXPECT_EQ(SBGetOwnerDoc(stream), nullptr);
  unsigned char byte = 0;
  ASSERT_EQ(SBSeek(stream, 1, 1), 0u);
  ASSERT_EQ(SBGetChar(stream, &byte), 0u);
  EXPECT_EQ(byte, 'P');
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

// One good trailer, one without /Root, and one with /Size 0 fail or succeed at different points.
// Each fixture cleans up at the end of its scope, as does an opened corpus file with outlines. The
// block and heap counts must then match their starting values.
TEST(DocumentOpen, CloseAndFailedOpensGiveBackEveryBlock) {
  sbtest::ReportCapture capture;
  const int32_t blocks = MMGetBlockCount();
  const int32_t heaps = MMGetHeapCount();
  for (const std::string& trailer : {"/Size 4 /Root 1 0 R"s, "/Size 4"s, "/Size 0"s}) {
    OpenedFile file(MinimalFile(trailer));
  }
  {
    OpenedFile file(testsupport::ReadFile(testsupport::CorpusPath("outlines-4-pages.pdf")));
    ASSERT_EQ(file.result(), 0u);
  }
  EXPECT_EQ(MMGetBlockCount(), blocks);
  EXPECT_EQ(MMGetHeapCount(), heaps);
}

TEST(DocumentOpen, BadArguments) {
  sbtest::ReportCapture capture;
  EXPECT_EQ(DobDocOpen(nullptr, nullptr, nullptr, 0, nullptr),
            static_cast<ErrorNumber>(kErrNullParameter));
  // The handle starts out non-null, which shows that a failed open writes nullptr to the output.
  DobDoc doc = reinterpret_cast<DobDoc>(1);
  EXPECT_EQ(DobDocOpen(nullptr, &doc, nullptr, 0, nullptr),
            static_cast<ErrorNumber>(kErrStreamNull));
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(DobDocClose(nullptr, 1), static_cast<ErrorNumber>(kErrDocNull));
  DobObject* catalog = nullptr;
  EXPECT_EQ(DobDocGetCatalog(nullptr, &catalog), static_cast<ErrorNumber>(kErrDocNull));
  MMHeap heap = nullptr;
  EXPECT_EQ(DobDocGetPagesHeap(nullptr, &heap), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_EQ(DobDocGetOutlinesHeap(nullptr, &heap), static_cast<ErrorNumber>(kErrDocNull));
  DSPageCache* cache = nullptr;
  EXPECT_EQ(DobDocGetPageCache(nullptr, &cache), static_cast<ErrorNumber>(kErrDocNull));
  EXPECT_TRUE(capture.Reported(kErrDocNull));
}

// Every corpus file except the encrypted one must open, have a catalog and a pages heap, and close
// without error. Closing with 1 also closes the stream opened here.
TEST(DocumentOpen, EveryCorpusFileOpens) {
  for (const std::string& name : testsupport::CorpusFiles()) {
    if (name == "libreoffice-encrypted.pdf") continue;
    PFFile pf = nullptr;
    ASSERT_EQ(PFOpenFile(testsupport::CorpusPath(name).c_str(), &pf, kPFRead, 0), 0u) << name;
    SBStream stream = nullptr;
    ASSERT_EQ(SBOpenStream(pf, &stream), 0u) << name;
    DobDoc doc = nullptr;
    ASSERT_EQ(DobDocOpen(stream, &doc, nullptr, 0, nullptr), 0u) << name;
    DobObject* catalog = nullptr;
    EXPECT_EQ(DobDocGetCatalog(doc, &catalog), 0u) << name;
    EXPECT_NE(doc->pagesHeap, nullptr) << name;
    EXPECT_EQ(DobDocClose(doc, 1), 0u) << name;
  }
}

}  // namespace doc_open_test
