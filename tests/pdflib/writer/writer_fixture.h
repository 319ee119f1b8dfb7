// Helpers of the writer tests: a new document whose heaps and atoms hold the objects, and the
// bytes the writer gives for one object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/writer/object_writer.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace writertest {

class WriterTest : public ::testing::Test {
 protected:
  // SetUp asserts that DobDocNew succeeded. TearDown closes the document only when doc_ is
  // non-null, so a fixture whose document was never created is not closed.
  void SetUp() override { ASSERT_EQ(DobDocNew(&doc_), 0u); }
  void TearDown() override {
    if (doc_ != nullptr) DobDocClose(doc_, 1);
  }

  // String, Dict, Array, Put and Append all allocate from this object heap of the current
  // document, so the objects they build belong to that document.
  MMHeap heap() const { return doc_->objectHeap; }

  // Atom turns a name into an atom of the document's stream. On failure it records a non-fatal
  // failure and returns 0, so the test goes on with atom 0.
  SBAtom Atom(const std::string& name) const {
    SBAtom atom = 0;
    EXPECT_EQ(SBAtomFromName(doc_->stream, &atom, name.c_str(), SRC_LINE_FILE), 0u);
    return atom;
  }
  DobObject Int(int32_t value) const {
    // Each builder starts from DobNullValue, so every field is set before the matching DobInit
    // call fills in its type and value.
    DobObject object = DobNullValue();
    DobInitInt(&object, value);
    return object;
  }
  DobObject Real(Fixed value) const {
    DobObject object = DobNullValue();
    DobInitFixed(&object, value);
    return object;
  }
  DobObject Name(const std::string& text) const {
    DobObject object = DobNullValue();
    DobInitName(&object, Atom(text));
    return object;
  }
  // hexFlag goes straight to DobInitString; the default 0 is what most tests use.
  DobObject String(const std::string& bytes, uint32_t hexFlag = 0) const {
    DobObject object = DobNullValue();
    EXPECT_EQ(DobInitString(&object, bytes.data(), static_cast<int32_t>(bytes.size()), heap(),
                            doc_, hexFlag),
              0u);
    return object;
  }
  DobObject Ref(uint32_t number) const {
    DobObject object = DobNullValue();
    DobInitRef(&object, number);
    return object;
  }
  // Dict's capacity and Array's growth are passed on unchanged; the array always starts with 0
  // elements.
  DobObject Dict(int32_t capacity = 4) const {
    DobObject object = DobNullValue();
    EXPECT_EQ(DobInitDict(&object, capacity, heap(), doc_), 0u);
    return object;
  }
  DobObject Array(int32_t growth = 4) const {
    DobObject object = DobNullValue();
    EXPECT_EQ(DobInitArray(&object, 0, growth, heap()), 0u);
    return object;
  }
  void Put(DobObject* dictionary, const std::string& key, const DobObject& value) const {
    // ASSERT inside a void helper ends only this helper on failure; the calling test keeps
    // running.
    ASSERT_EQ(DobDictPutDirect(dictionary, Atom(key), value.type, value.value, heap()), 0u);
  }
  void Append(DobObject* array, const DobObject& value) const {
    ASSERT_EQ(DobArrayPutDirect(array, &value, kDobAppend, heap()), 0u);
  }

  // The bytes of the object as written to a file; *result receives the writer's result.
  std::string Written(const DobObject& object, ErrorNumber* result = nullptr) const {
    // serial_ gives each call its own file (out1.bin, out2.bin, ...), so several Written calls in
    // one test never share a file; it is mutable because Written is const.
    const std::string path = dir_.File("out" + std::to_string(++serial_) + ".bin");
    EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
    SBStream output = nullptr;
    EXPECT_EQ(SBCreateOutputStream(&output), 0u);
    SBAttachFile(file, output);
    // The writer's error is kept and acted on only after the stream has been closed, so the file
    // is always read back after closing.
    const ErrorNumber err = DobWriteObject(output, &object, doc_);
    EXPECT_EQ(SBCloseStream(output), 0u);
    // With a result pointer, the error is handed to the caller unchecked, so a test can expect a
    // failure; without one, anything but 0 fails the test.
    if (result != nullptr) {
      *result = err;
    } else {
      EXPECT_EQ(err, 0u);
    }
    return testsupport::ReadFile(path);
  }

  testsupport::TempDir dir_;
  DobDoc doc_ = nullptr;
  mutable int serial_ = 0;
};

}  // namespace writertest
