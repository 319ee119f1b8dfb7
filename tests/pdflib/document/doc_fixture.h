// Helpers of the document tests: PDF files built in the test with any number of
// cross-reference sections, opened as documents; new documents saved to files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"

namespace doctest {

// Objects, then sections. Each section lists the objects written since the previous one (the
// first also lists object 0 as free). In a trailer text "%PREV%" becomes the offset of the
// previous section and "%SELF%" the section's own offset.
class SectionedPdf {
 public:
  explicit SectionedPdf(bool header = true) {
    if (header) bytes_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  }

  void Object(int number, const std::string& body) {
    pending_[number] = static_cast<long long>(bytes_.size());
    bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Free(int number) { pending_[number] = -1; }
  void Raw(const std::string& bytes) { bytes_ += bytes; }

  long long Section(const std::string& trailerBody) {
    const long long self = static_cast<long long>(bytes_.size());
    bytes_ += "xref\n";
    if (last_ < 0) bytes_ += "0 1\n0000000000 65535 f \n";
    for (const auto& [number, offset] : pending_) {
      char line[64];
      std::snprintf(line, sizeof line, "%d 1\n%010lld %05d %c \n", number,
                    offset < 0 ? 0 : offset, offset < 0 ? 1 : 0, offset < 0 ? 'f' : 'n');
      bytes_ += line;
    }
    pending_.clear();
    std::string trailer = trailerBody;
    Replace(&trailer, "%PREV%", std::to_string(last_));
    Replace(&trailer, "%SELF%", std::to_string(self));
    bytes_ += "trailer\n<< " + trailer + " >>\n";
    last_ = self;
    return self;
  }

  std::string Finish() const {
    return bytes_ + "startxref\n" + std::to_string(last_) + "\n%%EOF\n";
  }
  size_t Size() const { return bytes_.size(); }

 private:
  static void Replace(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from)) {
      text->replace(at, from.size(), to);
    }
  }

  std::string bytes_;
  std::map<int, long long> pending_;
  long long last_ = -1;
};

// The usual small document: catalog 1, pages 2 with one page 3, and more on request.
inline void AddMinimalDocument(SectionedPdf* pdf) {
  pdf->Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf->Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf->Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

// A stream on a file and the document opened from it; the stream is closed with the
// document or, when the open failed, by the fixture.
class OpenedFile {
 public:
  OpenedFile(const std::string& bytes, const std::atomic<int32_t>* cancel = nullptr)
      : path_(dir_.File("input.pdf")) {
    stream_ = sbtest::OpenStreamOn(path_, bytes);
    if (stream_ != nullptr) result_ = DobDocOpen(stream_, &doc_, nullptr, 0, cancel);
  }
  ~OpenedFile() {
    if (doc_ != nullptr) {
      DobDocClose(doc_, 1);
    } else if (stream_ != nullptr) {
      SBCloseStream(stream_);
    }
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  ErrorNumber result() const { return result_; }
  DobDoc doc() const { return doc_; }
  SBStream stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Hands the document over to the caller, who closes it.
  DobDoc Release() {
    DobDoc doc = doc_;
    doc_ = nullptr;
    stream_ = nullptr;
    return doc;
  }
  SBAtom Atom(const char* name) const {
    SBAtom atom = 0;
    SBAtomFromName(stream_, &atom, name, SRC_LINE_FILE);
    return atom;
  }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  SBStream stream_ = nullptr;
  DobDoc doc_ = nullptr;
  ErrorNumber result_ = 0;
};

// Saves a document through its own stream into a new file and closes it.
inline ErrorNumber SaveAndClose(DobDoc doc, const std::string& path) {
  EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  PFFile file = nullptr;
  EXPECT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  EXPECT_EQ(DobDocSetOutputFile(file, doc), 0u);
  const ErrorNumber saved = DobDocSave(doc);
  const ErrorNumber closed = DobDocClose(doc, 1);
  return saved != 0 ? saved : closed;
}

using testsupport::HaveTool;
using testsupport::RunCommand;

}  // namespace doctest
