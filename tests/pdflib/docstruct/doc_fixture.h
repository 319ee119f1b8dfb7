// Documents for the page-tree and copy tests: a small PDF written in the test (catalog 1, one
// classic cross-reference section) or a corpus file, opened as the library opens any file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "tests/support/fixtures.h"

namespace dstest {

// The objects of a file by number; Build writes them with a section and a trailer.
class PdfText {
 public:
  void Object(int number, const std::string& body) { objects_[number] = body; }

  std::string Build() const {
    std::string out = "%PDF-1.3\n";
    std::map<int, long long> offsets;
    int size = 1;
    for (const auto& [number, body] : objects_) {
      offsets[number] = static_cast<long long>(out.size());
      out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
      size = std::max(size, number + 1);
    }
    const long long xref = static_cast<long long>(out.size());
    out += "xref\n0 " + std::to_string(size) + "\n";
    for (int n = 0; n < size; ++n) {
      char line[32];
      auto found = offsets.find(n);
      if (found == offsets.end()) {
        std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, 65535);
      } else {
        std::snprintf(line, sizeof line, "%010lld %05d n\r\n", found->second, 0);
      }
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }

 private:
  std::map<int, std::string> objects_;
};

// A document opened from a file; closed (with its stream) at the end of the scope.
class OpenedDoc {
 public:
  explicit OpenedDoc(const PdfText& text) {
    const std::string path = dir_.File("fixture.pdf");
    testsupport::WriteFile(path, text.Build());
    Open(path);
  }
  explicit OpenedDoc(const std::string& path) { Open(path); }
  ~OpenedDoc() {
    if (document_ != nullptr) {
      DobDocClose(document_, 1);
    } else if (stream_ != nullptr) {
      SBCloseStream(stream_);
    }
  }
  OpenedDoc(const OpenedDoc&) = delete;
  OpenedDoc& operator=(const OpenedDoc&) = delete;

  DobDoc doc() const { return document_; }
  ErrorNumber openResult() const { return result_; }
  MMHeap pagesHeap() const {
    MMHeap heap = nullptr;
    DobDocGetPagesHeap(document_, &heap);
    return heap;
  }
  SBAtom Atom(const char* name) const {
    SBAtom atom = 0;
    SBAtomFromName(DobDocGetStream(document_), &atom, name, SRC_LINE_FILE);
    return atom;
  }

 private:
  void Open(const std::string& path) {
    PFFile file = nullptr;
    result_ = PFOpenFile(path.c_str(), &file, kPFRead, 0);
    if (result_ != 0) return;
    result_ = SBOpenStream(file, &stream_);
    if (result_ != 0) {
      PFCloseFile(file);
      return;
    }
    result_ = DobDocOpen(stream_, &document_, nullptr, 0, nullptr);
  }

  testsupport::TempDir dir_;
  SBStream stream_ = nullptr;
  DobDoc document_ = nullptr;
  ErrorNumber result_ = 0;
};

// A new, empty destination document, closed at the end of the scope.
class NewDoc {
 public:
  NewDoc() { result_ = DobDocNew(&document_); }
  ~NewDoc() {
    if (document_ != nullptr) DobDocClose(document_, 1);
  }
  NewDoc(const NewDoc&) = delete;
  NewDoc& operator=(const NewDoc&) = delete;
  DobDoc doc() const { return document_; }
  ErrorNumber result() const { return result_; }

 private:
  DobDoc document_ = nullptr;
  ErrorNumber result_ = 0;
};

// Runs the cursor switch at a chosen value for one scope (it is process-wide).
class PageCursorScope {
 public:
  explicit PageCursorScope(uint32_t enabled) : previous_(gPageCursorEnabled.exchange(enabled)) {}
  ~PageCursorScope() { gPageCursorEnabled.store(previous_); }
  PageCursorScope(const PageCursorScope&) = delete;
  PageCursorScope& operator=(const PageCursorScope&) = delete;

 private:
  uint32_t previous_;
};

inline DobObject Ref(uint32_t number) {
  DobObject ref = DobNullValue();
  DobInitRef(&ref, number);
  return ref;
}

}  // namespace dstest
