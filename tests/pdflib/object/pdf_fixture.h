// A small PDF built in the test, with a real cross-reference section, opened as a document
// whose objects load on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "pdflib/document/doc_record.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "pdflib/xref/xref.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace dobtest {

class PdfBuilder {
 public:
  PdfBuilder() { entries_[0] = {0, 'f'}; }

  // "n 0 obj", the body, "endobj"; the entry points at the header.
  void Object(int number, const std::string& body) {
    entries_[number] = {static_cast<long long>(bytes_.size()), 'n'};
    bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  // Listed in the section as free.
  void Free(int number) { entries_[number] = {0, 'f'}; }
  // Listed as in use at an offset of the caller's choice.
  void Entry(int number, long long offset) { entries_[number] = {offset, 'n'}; }
  void Raw(const std::string& bytes) { bytes_ += bytes; }

  // The whole file: the objects, one section of consecutive runs, the trailer.
  std::string Finish(int size, long long* xrefOffset) {
    *xrefOffset = static_cast<long long>(bytes_.size());
    std::string out = bytes_ + "xref\n";
    auto it = entries_.begin();
    while (it != entries_.end()) {
      auto end = it;
      int count = 0;
      while (end != entries_.end() && end->first == it->first + count) {
        ++end;
        ++count;
      }
      out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
      for (; it != end; ++it) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", it->second.offset,
                      it->second.kind == 'f' ? 65535 : 0, it->second.kind);
        out += line;
      }
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " >>\nstartxref\n" +
           std::to_string(*xrefOffset) + "\n%%EOF\n";
    return out;
  }

 private:
  struct Slot {
    long long offset;
    char kind;
  };
  std::string bytes_ = "%PDF-1.4\n";
  std::map<int, Slot> entries_;
};

// The document of a built file: its stream, its table and a heap for what loads.
class OpenedPdf {
 public:
  OpenedPdf(PdfBuilder& builder, int size) {
    long long xrefOffset = 0;
    bytes_ = builder.Finish(size, &xrefOffset);
    stream_ = sbtest::OpenStreamOn(dir_.File("fixture.pdf"), bytes_);
    if (stream_ == nullptr) return;
    document_ = DobDocAlloc();
    DobDocSetStream(stream_, document_);
    if (XRCreateTable(&document_->xref, size) != 0) return;
    if (SBSeek(stream_, xrefOffset, 1) != 0) return;
    if (OPReadXRefSection(document_->xref, stream_, nullptr, 0, nullptr) != 0) return;
    if (MMCreateHeap(&heap_, 100000, SRC_LINE_FILE, 0) != 0) return;
    ready_ = true;
  }
  ~OpenedPdf() {
    if (heap_ != nullptr) MMDestroyHeap(heap_);
    if (document_ != nullptr) {
      if (document_->xref != nullptr) XRDestroyTable(document_->xref);
      DobDocFreeHandle(document_);
    }
    if (stream_ != nullptr) SBCloseStream(stream_);
  }
  OpenedPdf(const OpenedPdf&) = delete;
  OpenedPdf& operator=(const OpenedPdf&) = delete;

  bool ready() const { return ready_; }
  DobDoc document() const { return document_; }
  SBStream stream() const { return stream_; }
  MMHeap heap() const { return heap_; }
  XREntry* Entry(uint32_t number) const { return XRGetEntryAddress(document_->xref, number); }
  DobObject Ref(uint32_t number) const {
    DobObject ref = DobNullValue();
    DobInitRef(&ref, number);
    return ref;
  }
  SBAtom Atom(const char* name) const {
    SBAtom atom = 0;
    SBAtomFromName(stream_, &atom, name, SRC_LINE_FILE);
    return atom;
  }

 private:
  testsupport::TempDir dir_;
  std::string bytes_;
  SBStream stream_ = nullptr;
  DobDoc document_ = nullptr;
  MMHeap heap_ = nullptr;
  bool ready_ = false;
};

}  // namespace dobtest
