/*
 * Checks how streams are written: the dictionary, then CR, "stream" and CRLF, then exactly Length
 * bytes of data, then "endstream". StreamWriterTest keeps one source file whose data sits after a
 * 100-byte prefix, and it builds file-backed streams that start at offset 100; memory streams are
 * tested alongside. Failures cover a source shorter than Length, a missing or invalid Length, and
 * memory data shorter than Length, each after the parts already written.
 */
#include <string>

#include "tests/pdflib/writer/writer_fixture.h"

namespace write_stream_test {

using writertest::WriterTest;

// The keyword follows the dictionary's own trailing space directly, with CR before it and CRLF
// after it.
constexpr char kStreamStart[] = "\rstream\r\n";

class StreamWriterTest : public WriterTest {
 protected:
  void TearDown() override {
    // Closes a source still open when the test ends; a loop that closes sources itself resets
    // source_ to nullptr so nothing is closed twice.
    if (source_ != nullptr) SBCloseStream(source_);
    WriterTest::TearDown();
  }

  // A source file whose data begins after a prefix of 100 bytes.
  void MakeSource(const std::string& data) {
    data_ = data;
    // The 100 '%' bytes come before the data, so a stream that ignored its start offset of 100
    // would copy them instead.
    source_ = sbtest::OpenStreamOn(dir_.File("source.bin"), std::string(100, '%') + data);
    ASSERT_NE(source_, nullptr);
  }
  DobObject FileStream(const DobObject& length) {
    DobObject dictionary = Dict(2);
    Put(&dictionary, "Length", length);
    DobObject stream = DobNullValue();
    // The stream reads from source_ starting at offset 100, and its Length entry decides how many
    // bytes are copied.
    EXPECT_EQ(DobInitStream(&stream, &dictionary, source_, 100, heap(), doc_), 0u);
    return stream;
  }
  static std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term breaks the 256-byte period of i * 7, so data copied from a wrong offset
    // does not match by chance.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
  }
  std::string Prefix(int32_t length) const {
    return "<< \r/Length " + std::to_string(length) + " \r>> " + kStreamStart;
  }

  SBStream source_ = nullptr;
  std::string data_;
};

TEST_F(StreamWriterTest, DataIsCopiedFromTheSourceFile) {
  // The sizes cover an empty body, a single byte, and data just below, at and above the 20000-byte
  // chunk seen in the short-source test, plus more than two chunks.
  for (size_t size : {0u, 1u, 19999u, 20000u, 20001u, 45000u}) {
    MakeSource(Pattern(size));
    const std::string written = Written(FileStream(Int(static_cast<int32_t>(size))));
    EXPECT_EQ(written, Prefix(static_cast<int32_t>(size)) + data_ + "endstream") << size;
    SBCloseStream(source_);
    source_ = nullptr;
  }
}

TEST_F(StreamWriterTest, OnlyLengthBytesAreCopied) {
  MakeSource("0123456789");
  // With Length 4 over 10 source bytes, four bytes are copied and "endstream" follows them with no
  // line break.
  EXPECT_EQ(Written(FileStream(Int(4))), Prefix(4) + "0123endstream");
}

TEST_F(StreamWriterTest, ShortSourceFailsAfterTheCompleteChunks) {
  sbtest::ReportCapture capture;
  MakeSource(Pattern(30000));
  ErrorNumber err = 0;
  // With 30000 bytes and Length 45000, the first 20000-byte chunk is written whole; the second
  // chunk cannot be filled, so none of it is written and kErrStreamMissingData comes back.
  const std::string written = Written(FileStream(Int(45000)), &err);
  EXPECT_EQ(err, static_cast<ErrorNumber>(kErrStreamMissingData));
  EXPECT_TRUE(capture.Reported(kErrStreamMissingData));
  EXPECT_EQ(written, Prefix(45000) + data_.substr(0, 20000));
}

TEST_F(StreamWriterTest, SourceWithNoByteLeftFails) {
  sbtest::ReportCapture capture;
  MakeSource("");
  ErrorNumber err = 0;
  // No data is left to copy, so only the dictionary and keyword are written before the error.
  const std::string written = Written(FileStream(Int(10)), &err);
  EXPECT_NE(err, 0u);
  EXPECT_EQ(written, Prefix(10));
}

TEST_F(StreamWriterTest, IndirectAndRealLengthsAreResolved) {
  MakeSource("abcdefgh");
  DobObject length = DobNullValue();
  // DobNewInt makes an indirect integer 5 whose raw value is its object number, so Length is
  // written as a reference while 5 bytes are copied.
  ASSERT_EQ(DobNewInt(&length, 5, 1, doc_), 0u);
  const std::string reference = std::to_string(DobGetRawValue(&length)) + " 0 R";
  EXPECT_EQ(Written(FileStream(length)),
            "<< \r/Length " + reference + " \r>> " + kStreamStart + "abcdeendstream");
  // 0x2999A is 170394 / 65536, about 2.6, written as "2.6000"; as a Length it copies 3 bytes.
  EXPECT_EQ(Written(FileStream(Real(0x2999A))), "<< \r/Length 2.6000 \r>> " +
                                                    std::string(kStreamStart) + "abcendstream");
}

TEST_F(StreamWriterTest, MissingOrNegativeLengthFailsWith308) {
  sbtest::ReportCapture capture;
  MakeSource("abcdefgh");
  DobObject noLength = Dict(1);
  Put(&noLength, "Filter", Name("FlateDecode"));
  DobObject stream = DobNullValue();
  ASSERT_EQ(DobInitStream(&stream, &noLength, source_, 100, heap(), doc_), 0u);
  ErrorNumber err = 0;
  // Without a Length, the dictionary and keyword are still written before the error.
  EXPECT_EQ(Written(stream, &err), "<< \r/Filter /FlateDecode \r>> " + std::string(kStreamStart));
  EXPECT_EQ(err, static_cast<ErrorNumber>(kErrStreamMissingLength));
  EXPECT_TRUE(capture.Reported(kErrStreamMissingLength));

  // A negative integer or a name as Length fails the same way as a missing one.
  for (const DobObject& bad : {Int(-1), Name("Five")}) {
    err = 0;
    Written(FileStream(bad), &err);
    EXPECT_EQ(err, static_cast<ErrorNumber>(kErrStreamMissingLength));
  }
}

TEST_F(StreamWriterTest, MemoryStreams) {
  static const char kData[] = "hello world";
  DobObject stream = DobNullValue();
  // The stream takes 5 of the buffer's bytes and gets a Length of 5, so only "hello" is written.
  ASSERT_EQ(DobInitStreamWithLength(&stream, kData, 5, heap(), doc_), 0u);
  EXPECT_EQ(Written(stream), Prefix(5) + "helloendstream");

  DobObject empty = Dict(1);
  Put(&empty, "Length", Int(0));
  DobObject noData = DobNullValue();
  // A null data pointer with size 0 is accepted and gives an empty body.
  ASSERT_EQ(DobInitMemoryStream(&noData, &empty, nullptr, 0, heap(), doc_), 0u);
  EXPECT_EQ(Written(noData), Prefix(0) + "endstream");
}

TEST_F(StreamWriterTest, MemoryStreamNeverReadsPastItsData) {
  sbtest::ReportCapture capture;
  static const char kData[] = "abc";
  DobObject dictionary = Dict(1);
  Put(&dictionary, "Length", Int(4000));
  DobObject stream = DobNullValue();
  ASSERT_EQ(DobInitMemoryStream(&stream, &dictionary, kData, 3, heap(), doc_), 0u);
  ErrorNumber err = 0;
  // Length 4000 over 3 bytes of memory writes none of the body, so nothing past kData is read, and
  // the missing-data error comes back.
  EXPECT_EQ(Written(stream, &err), Prefix(4000));
  EXPECT_EQ(err, static_cast<ErrorNumber>(kErrStreamMissingData));
}

TEST_F(StreamWriterTest, StreamInsideAnArrayIsWrittenInPlace) {
  MakeSource("xyz");
  DobObject array = Array();
  Append(&array, FileStream(Int(3)));
  // The whole stream, from its dictionary to "endstream", is written inline between the array's
  // spaces rather than as a reference.
  EXPECT_EQ(Written(array), "[ " + Prefix(3) + "xyzendstream ]");
}

}  // namespace write_stream_test
