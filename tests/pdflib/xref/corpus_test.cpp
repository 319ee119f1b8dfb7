// Every sample PDF written by other programs: the trailer chain reads, and every object in use
// parses. Where qpdf is installed, its view of the cross-reference table must match ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "pdflib/document/doc_record.h"
#include "pdflib/xref/trailer.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace corpus_test {

using parsetest::ReportCapture;

// The encrypted sample is passed over by both corpus-wide tests and checked on its own in
// TheEncryptedSampleIsRefusedWith103.
const char kEncrypted[] = "libreoffice-encrypted.pdf";

// Object number to offset of every uncompressed object, as qpdf lists them; empty when qpdf
// cannot be run.
std::map<uint32_t, int32_t> QpdfOffsets(const std::string& path) {
  std::map<uint32_t, int32_t> offsets;
  // The path is wrapped in single quotes for the shell, and qpdf's error output is discarded.
  const std::string command = "qpdf --show-xref '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // If popen fails, the map comes back empty.
  if (pipe == nullptr) return offsets;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    unsigned number = 0;
    unsigned generation = 0;
    long offset = 0;
    // Only lines of the uncompressed form count. For example "12/0: uncompressed; offset = 3456"
    // gives offsets[12] = 3456. Lines that do not match all three fields are passed over, and the
    // generation is parsed but not kept.
    if (std::sscanf(line, "%u/%u: uncompressed; offset = %ld", &number, &generation, &offset) ==
        3)
      offsets[number] = static_cast<int32_t>(offset);
  }
  pclose(pipe);
  return offsets;
}

// One opened sample: stream, heaps, table, trailer and a document record over them.
class Sample {
 public:
  // The constructor leaves stream_ null when the file does not open, so opened() turns false. When
  // the stream cannot be opened, the file is closed here because nothing else holds it.
  explicit Sample(const std::string& name) {
    const std::string path = testsupport::CorpusPath(name);
    PFFile file = nullptr;
    if (PFOpenFile(path.c_str(), &file, kPFRead, 0) != 0) return;
    if (SBOpenStream(file, &stream_) != 0) {
      PFCloseFile(file);
      return;
    }
    // The heaps are made only once the stream is open; a sample that returned earlier has none for
    // the destructor to free.
    MMCreateHeap(&trailerHeap_, 100000, __LINE__, "trailer", 0);
    MMCreateHeap(&objectHeap_, 100000, __LINE__, "objects", 0);
    // The chain's result is stored for result(), and the document record is built whatever the
    // result is.
    result_ = OPReadTrailerChain(stream_, trailerHeap_, objectHeap_, &table_, &trailer_, nullptr,
                                 0, nullptr);
    // The record points at the sample's stream and table, so DobResolve can find objects by number
    // through them.
    document_ = DobDocAlloc();
    document_->stream = stream_;
    document_->xref = table_;
  }
  // Handles are freed in reverse order of creation, and each is guarded by a null check because
  // the constructor may stop early.
  ~Sample() {
    if (document_ != nullptr) DobDocFreeHandle(document_);
    if (table_ != nullptr) XRDestroyTable(table_);
    if (objectHeap_ != nullptr) MMDestroyHeap(objectHeap_);
    if (trailerHeap_ != nullptr) MMDestroyHeap(trailerHeap_);
    if (stream_ != nullptr) SBCloseStream(stream_);
  }
  // Copies are deleted because the destructor frees every handle the sample holds.
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;

  bool opened() const { return stream_ != nullptr; }
  ErrorNumber result() const { return result_; }
  XRTable table() const { return table_; }
  // Resolve builds a reference to the object number alone and resolves it through the document
  // record into the sample's object heap.
  ErrorNumber Resolve(uint32_t number, DobObject** resolvedOut) {
    DobObject reference = DobNullValue();
    DobInitRef(&reference, number);
    return DobResolve(&reference, resolvedOut, objectHeap_, document_);
  }

 private:
  SBStream stream_ = nullptr;
  MMHeap trailerHeap_ = nullptr;
  MMHeap objectHeap_ = nullptr;
  XRTable table_ = nullptr;
  DobObject trailer_ = DobNullValue();
  DobDoc document_ = nullptr;
  // result_ starts non-zero, so a sample that never reached OPReadTrailerChain does not read as a
  // success.
  ErrorNumber result_ = 9999;
};

// A fresh ReportCapture per file means any report from one sample fails that file only.
TEST(XRefCorpus, EveryObjectInUseParses) {
  const auto files = testsupport::CorpusFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& name : files) {
    if (name == kEncrypted) continue;
    ReportCapture reports;
    Sample sample(name);
    ASSERT_TRUE(sample.opened()) << name;
    ASSERT_EQ(sample.result(), 0u) << name << "\n" << reports.Text();
    const int32_t count = XRGetCount(sample.table());
    int parsed = 0;
    // The loop runs from 1 to XRGetCount minus 1, so object 0 is never resolved.
    for (uint32_t n = 1; n < static_cast<uint32_t>(count); ++n) {
      XREntry entry{};
      ASSERT_EQ(XRGetEntry(sample.table(), n, &entry), 0u);
      // Offsets of 0 (free) and -1 (named by no section) are passed over; only objects in use are
      // resolved.
      if (entry.fileOffset <= 0) continue;
      DobObject* object = nullptr;
      EXPECT_EQ(sample.Resolve(n, &object), 0u) << name << " object " << n;
      EXPECT_NE(object, nullptr) << name << " object " << n;
      ++parsed;
    }
    // Each file must yield at least one object in use, so a table that came back empty cannot
    // pass.
    EXPECT_GT(parsed, 0) << name;
    EXPECT_TRUE(reports.NothingReported()) << name << "\n" << reports.Text();
  }
}

TEST(XRefCorpus, OffsetsAgreeWithQpdf) {
  // The whole test is skipped when qpdf cannot be run.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not installed";
  for (const auto& name : testsupport::CorpusFiles()) {
    if (name == kEncrypted) continue;
    const auto expected = QpdfOffsets(testsupport::CorpusPath(name));
    // An empty map here means qpdf gave no uncompressed entries for the file, which fails it.
    ASSERT_FALSE(expected.empty()) << name;
    Sample sample(name);
    ASSERT_EQ(sample.result(), 0u) << name;
    for (const auto& [number, offset] : expected) {
      XREntry entry{};
      // Only the numbers qpdf lists are compared, so entries that qpdf reports as compressed are
      // not checked.
      XRGetEntry(sample.table(), number, &entry);
      EXPECT_EQ(entry.fileOffset, offset) << name << " object " << number;
    }
  }
}

TEST(XRefCorpus, TheEncryptedSampleIsRefusedWith103) {
  ReportCapture reports;
  Sample sample(kEncrypted);
  ASSERT_TRUE(sample.opened());
  // The encrypted sample opens as a file but is refused with kErrNotImplemented, and no table is
  // kept.
  EXPECT_EQ(sample.result(), kErrNotImplemented);
  EXPECT_EQ(sample.table(), nullptr);
  EXPECT_NE(reports.Text().find("Encrypted PDF files are not supported."), std::string::npos);
}

}  // namespace corpus_test
