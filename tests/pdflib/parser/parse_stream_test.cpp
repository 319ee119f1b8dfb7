#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdflib/document/doc_record.h"
#include "pdflib/xref/xref.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;

struct StreamCase {
  std::string input;
  std::string object;  // "@" stands for the offset of the first "hello", when there is one
};

std::string WithDataOffset(const StreamCase& c) {
  std::string expected = c.object;
  const size_t at = expected.find('@');
  if (at != std::string::npos && at + 1 == expected.size()) {
    const size_t data = c.input.find("hello");
    expected += std::to_string(data == std::string::npos ? c.input.size() : data);
  }
  return expected;
}

TEST(ParseStreamObject, DataOffsetsAndPlainDictionaries) {
  const StreamCase cases[] = {
      {"<< /Length 5 >>stream\r\nhello\nendstream", "stream<</Length 5>>@"},
      {"<< /Length 5 >>\nstream\nhello", "stream<</Length 5>>@"},
      {"<< /Length 5 >>\r\n\t stream\rhello", "stream<</Length 5>>@"},
      // "stream" LF, and data that begins with LF: that LF is taken as part of the line end.
      {"<< /Length 5 >> stream\n\nhello", "stream<</Length 5>>@"},
      {"<< /Length 5 >>\nstream\n", "stream<</Length 5>>@"},
      {"<< /Length 5 >>stream hello", "<</Length 5>>"},
      {"<< /Length 5 >>\nstreaM\nhello", "<</Length 5>>"},
      {"<< /Length 5 >>\nstrea", "<</Length 5>>"},
      {"<< /Length 5 >>", "<</Length 5>>"},
      {"<< /Filter /X >>\nstream\r\nhello", "<</Filter /X>>"},
      {"<< /Length 5.0 >>\nstream\r\nhello", "<</Length f327680>>"},
      {"<< /Length /Five >>\nstream\r\nhello", "<</Length /Five>>"},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    ASSERT_EQ(input.Parse(&value), 0u) << c.input;
    EXPECT_EQ(Describe(&value, input.stream()), WithDataOffset(c)) << c.input;
    EXPECT_TRUE(reports.NothingReported()) << c.input;
  }
}

TEST(ParseStreamObject, WhatFollowsAPlainDictionaryIsReadNext) {
  BytesStream input("<< /Length 5 >> 42\n");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(DobGetRawType(&value), DobDict);
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "42");
}

TEST(ParseStreamObject, AnIndirectLengthNeedsADocument) {
  ReportCapture reports;
  BytesStream input("<< /Length 2 0 R >>\nstream\r\nhello");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "<</Length 2 R>>");
  EXPECT_TRUE(reports.Reported(kErrNoHeapForIndirect));
}

// Objects at known offsets, resolved through a table and a document record made here.
class IndirectLength : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string objects[] = {
        "",
        "<< /Length 2 0 R >>\nstream\r\nhello\nendstream",
        "5",
        "<< /Length 3 0 R >>\nstream\nabcde\nendstream",  // refers to itself
        "<< /Length 9 0 R >>\nstream\nabcde\nendstream",  // beyond the table
        "<< /Length 6 0 R >>\nstream\nabcde\nendstream",  // a free object
        "",
    };
    std::string text = "%PDF-1.4\n";
    ASSERT_EQ(XRCreateTable(&table_, 7), 0u);
    for (uint32_t n = 1; n <= 5; ++n) {
      XREntry entry{};
      entry.fileOffset = static_cast<int32_t>(text.size());
      ASSERT_EQ(XRSetEntry(table_, n, &entry), 0u);
      text += std::to_string(n) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    XREntry free{};
    ASSERT_EQ(XRSetEntry(table_, 6, &free), 0u);
    dataOffset_ = static_cast<int64_t>(text.find("hello"));
    input_ = std::make_unique<BytesStream>(text);
    document_ = DobDocAlloc();
    ASSERT_NE(document_, nullptr);
    document_->stream = input_->stream();
    document_->xref = table_;
  }
  void TearDown() override {
    if (document_ != nullptr) DobDocFreeHandle(document_);
    if (table_ != nullptr) XRDestroyTable(table_);
  }
  std::string Resolve(uint32_t number) {
    DobObject reference = DobNullValue();
    DobInitRef(&reference, number);
    DobObject* resolved = nullptr;
    const ErrorNumber error = DobResolve(&reference, &resolved, input_->heap(), document_);
    if (error != 0) return "error " + std::to_string(error);
    return resolved == nullptr ? "nothing" : Describe(resolved, input_->stream());
  }

  XRTable table_ = nullptr;
  DobDoc document_ = nullptr;
  std::unique_ptr<BytesStream> input_;
  int64_t dataOffset_ = 0;
};

TEST_F(IndirectLength, ResolvedThroughTheDocumentMakesAStream) {
  EXPECT_EQ(Resolve(1), "stream<</Length 2 R>>@" + std::to_string(dataOffset_));
  EXPECT_EQ(Resolve(2), "5");  // loaded on the way, cached in the table
}

TEST_F(IndirectLength, ALengthThatIsNotAnIntegerLeavesThePlainDictionary) {
  ReportCapture reports;
  EXPECT_EQ(Resolve(3), "<</Length 3 R>>");  // the loop back to itself is refused
  EXPECT_EQ(Resolve(4), "<</Length 9 R>>");
  EXPECT_EQ(Resolve(5), "<</Length 6 R>>");
}

}  // namespace
