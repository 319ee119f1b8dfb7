#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/document/doc_record.h"
#include "pdflib/xref/xref.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace parse_stream_test {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;

struct StreamCase {
  std::string input;
  std::string object;  // "@" stands for the offset of the first "hello", when there is one
  ErrorNumber result = 0;  // when not 0, the number that must be reported too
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
      {"<< /Length 5 >>\nstream\nhello\r\nendstream", "stream<</Length 5>>@"},
      {"<< /Length 5 >>\r\n\t stream\rhelloendstream", "stream<</Length 5>>@"},
      // "stream" LF, and data that begins with LF: that LF is taken as part of the line end.
      {"<< /Length 5 >> stream\n\nhello endstream", "stream<</Length 5>>@"},
      {"<< /Length 5 >>stream hello", "<</Length 5>>"},
      {"<< /Length 5 >>\nstreaM\nhello", "<</Length 5>>"},
      {"<< /Length 5 >>\nstrea", "<</Length 5>>"},
      {"<< /Length 5 >>", "<</Length 5>>"},
      // A /Length that is missing, not an integer or wrong: the data runs to "endstream", its
      // line end left out, and the dictionary says so.
      {"<< /Filter /X >>\nstream\r\nhello\r\nendstream", "stream<</Filter /X /Length 5>>@"},
      {"<< /Length 5.0 >>\nstream\r\nhello\nendstream", "stream<</Length 5>>@"},
      {"<< /Length /Five >>\nstream\r\nhello\rendstream", "stream<</Length 5>>@"},
      {"<< /Length 3 >>\nstream\r\nhello\nendstream", "stream<</Length 5>>@"},
      {"<< /Length 50 >>\nstream\r\nhello\nendstream\nendobj\n2 0 obj 7 endobj",
       "stream<</Length 5>>@"},
      {"<< /Length -1 >>\nstream\r\nhelloendstream", "stream<</Length 5>>@"},
      {"<< >>\nstream\r\nendstream", "stream<</Length 0>>@14"},
      // No "endstream" at all: the object is refused, never kept without its data.
      {"<< /Length 5 >>\nstream\nhello", "", kErrStreamMissingData},
      {"<< /Length 5 >>\nstream\n", "", kErrStreamMissingData},
      {"<< /Filter /X >>\nstream\r\nhello", "", kErrStreamMissingLength},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    ASSERT_EQ(input.Parse(&value), c.result) << c.input;
    if (c.result != 0) {
      EXPECT_TRUE(reports.Reported(c.result)) << c.input;
      continue;
    }
    EXPECT_EQ(Describe(&value, input.stream()), WithDataOffset(c)) << c.input;
    EXPECT_TRUE(reports.NothingReported()) << c.input;
  }
}

TEST(ParseStreamObject, TheSearchForTheEndCrossesReadChunks) {
  // Data longer than one read of the search, "endstream" straddling a chunk's end.
  for (size_t size : {65536 - 4, 65536 - 9, 65536, 3 * 65536 + 1}) {
    const std::string data(size, 'x');
    BytesStream input("<< >>\nstream\n" + data + "\nendstream");
    DobObject value = DobNullValue();
    ASSERT_EQ(input.Parse(&value), 0u) << size;
    EXPECT_EQ(Describe(&value, input.stream()), "stream<</Length " + std::to_string(size) +
                                                    ">>@" + std::to_string(13))
        << size;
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

TEST(ParseStreamObject, WithoutADocumentAnIndirectLengthIsFoundAtEndstream) {
  ReportCapture reports;
  BytesStream input("<< /Length 2 0 R >>\nstream\r\nhello\nendstream");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "stream<</Length 5>>@28");
  EXPECT_TRUE(reports.NothingReported()) << reports.Text();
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
    text_ = text;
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
  std::string text_;
};

TEST_F(IndirectLength, ResolvedThroughTheDocumentMakesAStream) {
  EXPECT_EQ(Resolve(1), "stream<</Length 2 R>>@" + std::to_string(dataOffset_));
  EXPECT_EQ(Resolve(2), "5");  // loaded on the way, cached in the table
}

TEST_F(IndirectLength, ALengthThatIsNotAnIntegerIsFoundAtEndstream) {
  ReportCapture reports;
  std::vector<size_t> data;
  for (size_t at = text_.find("abcde"); at != std::string::npos;
       at = text_.find("abcde", at + 1))
    data.push_back(at);
  ASSERT_EQ(data.size(), 3u);
  // The loop back to itself is refused (reported) and the data still found.
  EXPECT_EQ(Resolve(3), "stream<</Length 5>>@" + std::to_string(data[0]));
  EXPECT_TRUE(reports.Reported(kErrMalformedObject));
  EXPECT_EQ(Resolve(4), "stream<</Length 5>>@" + std::to_string(data[1]));
  EXPECT_EQ(Resolve(5), "stream<</Length 5>>@" + std::to_string(data[2]));
}

}  // namespace parse_stream_test

namespace parse_stream_test {

// Searches from inside a stretch already searched take the remembered answer: the results are
// those of a fresh search.
TEST(ParseStreamObject, LaterSearchesInsideASearchedStretchGiveTheSameEnds) {
  ReportCapture reports;
  BytesStream input("<< >>\nstream\nAAAA\n<< >>\nstream\nBB\nendstream\n<< >>\nstream\nC");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  // The first stream runs to the only "endstream", over the second dictionary.
  EXPECT_EQ(Describe(&value, input.stream()), "stream<</Length 20>>@13");
  ASSERT_EQ(SBSeek(input.stream(), 18, 1), 0u);
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "stream<</Length 2>>@31");
  ASSERT_EQ(SBSeek(input.stream(), 44, 1), 0u);
  EXPECT_EQ(input.Parse(&value), kErrStreamMissingLength);
  // Once more from the start of the file's last stream: the remembered "none" answers.
  ASSERT_EQ(SBSeek(input.stream(), 44, 1), 0u);
  EXPECT_EQ(input.Parse(&value), kErrStreamMissingLength);
}

TEST(StreamSearchMemo, AnswersOnlyInsideTheSearchedStretch) {
  BytesStream input("0123456789");
  SBStream stream = input.stream();
  int64_t found = 7;
  EXPECT_FALSE(SBRecallSearch(stream, "endstream", 0, &found));
  SBNoteSearch(stream, "endstream", 10, 50);
  EXPECT_FALSE(SBRecallSearch(stream, "endobj", 20, &found));   // another keyword
  EXPECT_FALSE(SBRecallSearch(stream, "endstream", 9, &found));  // before the stretch
  EXPECT_FALSE(SBRecallSearch(stream, "endstream", 51, &found));  // past the answer
  EXPECT_TRUE(SBRecallSearch(stream, "endstream", 50, &found));
  EXPECT_EQ(found, 50);
  SBNoteSearch(stream, "endstream", 30, -1);
  EXPECT_TRUE(SBRecallSearch(stream, "endstream", 1000, &found));
  EXPECT_EQ(found, -1);
  EXPECT_FALSE(SBRecallSearch(stream, "endstream", 29, &found));
}

}  // namespace parse_stream_test
