// Output streams: what reaches the file, and when.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/stream/sb_record.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace sb_write_test {

using sbtest::ReportCapture;

// A block of count bytes all equal to fill.
std::string Block(size_t count, char fill) { return std::string(count, fill); }

class OutputStreamTest : public ::testing::Test {
 protected:
  // The file is created at path_, opened for reading and writing and attached to a new output
  // stream; TearDown closes the stream unless the test already did.
  void SetUp() override {
    path_ = dir_.File("out.pdf");
    ASSERT_EQ(PFCreateFileFromPath(path_.c_str(), 1, 0), 0u);
    PFFile file = nullptr;
    ASSERT_EQ(PFOpenFile(path_.c_str(), &file, kPFRead | kPFWrite, 0), 0u);
    ASSERT_EQ(SBCreateOutputStream(&stream_), 0u);
    ASSERT_EQ(SBAttachFile(file, stream_), 0u);
  }
  void TearDown() override {
    if (stream_ != nullptr) {
      EXPECT_EQ(SBCloseStream(stream_), 0u);
    }
  }
  // Reads the file from disk, so it shows only bytes already sent out, not those still buffered.
  std::string OnDisk() const { return testsupport::ReadFile(path_); }

  ReportCapture reports_;
  testsupport::TempDir dir_;
  std::string path_;
  SBStream stream_ = nullptr;
};

TEST_F(OutputStreamTest, SmallPiecesWaitAndLargeBlocksGoStraightThrough) {
  constexpr size_t kBuffer = kSBWriteBufferSize;
  struct Step {
    size_t count;
    char fill;
    size_t onDiskAfter;
  };
  // With kBuffer as the write buffer's size: the 3000 'a' bytes wait. 'b' is larger than the
  // buffer, so the 3000 go out, then its own kBuffer + 5000, making kBuffer + 8000. 'c' and 'd'
  // fill the buffer to exactly kBuffer without sending it. The single 'e' sends that full buffer
  // first. 'f' sends the waiting 'e' and goes straight through. 'g' waits until the flush.
  const Step steps[] = {
      {3000, 'a', 0},                           // buffered
      {kBuffer + 5000, 'b', kBuffer + 8000},    // the 3000 first, then straight from the caller
      {kBuffer / 2, 'c', kBuffer + 8000},       // buffered
      {kBuffer / 2, 'd', kBuffer + 8000},       // fills the buffer exactly
      {1, 'e', 2 * kBuffer + 8000},             // the full buffer goes out first
      {kBuffer, 'f', 3 * kBuffer + 8001},       // as large as the buffer: straight through
      {kBuffer - 1, 'g', 3 * kBuffer + 8001},
  };
  std::string expected;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fill);
    const std::string block = Block(step.count, step.fill);
    ASSERT_EQ(SBWrite(stream_, block.data(), static_cast<int32_t>(block.size())), 0u);
    expected += block;
    // The position counts buffered bytes without sending them to the file.
    int64_t position = 0;
    ASSERT_EQ(SBGetPos(stream_, &position), 0u);
    EXPECT_EQ(position, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(OnDisk(), expected.substr(0, step.onDiskAfter));
  }
  // Sends out the bytes still buffered, here the kBuffer - 1 bytes of 'g'.
  ASSERT_EQ(SBFlushWrite(stream_), 0u);
  EXPECT_EQ(OnDisk(), expected);
}

TEST_F(OutputStreamTest, WidenedTextCrossesItsBufferWhole) {
  // Longer than one 256-unit part, so a seam between parts would show.
  std::string narrow;
  for (int i = 0; i < 600; ++i) narrow += static_cast<char>('a' + i % 26);
  // The 600 bytes become 1200 on disk, each narrow byte followed by a zero byte. The empty write
  // that follows must succeed and add nothing.
  ASSERT_EQ(SBWriteWidened(stream_, narrow.data(), narrow.size()), 0u);
  ASSERT_EQ(SBWriteWidened(stream_, "", 0), 0u);
  ASSERT_EQ(SBFlushWrite(stream_), 0u);
  std::string expected;
  for (char ch : narrow) expected += std::string{ch, '\0'};
  EXPECT_EQ(OnDisk(), expected);
}

TEST_F(OutputStreamTest, CountedPositionFollowsSeeksAndReads) {
  ASSERT_EQ(SBWriteString(stream_, "0123456789"), 0u);
  // After the seek to 4, reading "45" moves the position to 6, so the next write lands on "67" and
  // leaves the position at 8.
  ASSERT_EQ(SBSeek(stream_, 4, 1), 0u);
  char two[2] = {};
  int32_t count = 2;
  ASSERT_EQ(SBRead(stream_, two, &count), 0u);
  EXPECT_EQ(std::string(two, 2), "45");
  ASSERT_EQ(SBWriteString(stream_, "xy"), 0u);  // over "67"
  int64_t position = 0;
  ASSERT_EQ(SBGetPos(stream_, &position), 0u);
  EXPECT_EQ(position, 8);
  // Seeking back to 0 and writing "AB" replaces the first two bytes, and the position counts from
  // the seek, giving 2.
  ASSERT_EQ(SBSeek(stream_, 0, 1), 0u);
  ASSERT_EQ(SBGetPos(stream_, &position), 0u);
  EXPECT_EQ(position, 0);
  ASSERT_EQ(SBWriteString(stream_, "AB"), 0u);
  ASSERT_EQ(SBGetPos(stream_, &position), 0u);
  EXPECT_EQ(position, 2);
  ASSERT_EQ(SBFlushWrite(stream_), 0u);
  EXPECT_EQ(OnDisk(), "AB2345xy89");
}

TEST_F(OutputStreamTest, SizeSeekAndCloseFlushFirst) {
  ASSERT_EQ(SBWriteString(stream_, "%PDF-1.4\r\n"), 0u);
  int64_t size = 0;
  // SBGetSize must count the 10 buffered bytes, so it sends them out before answering.
  ASSERT_EQ(SBGetSize(stream_, &size), 0u);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(SBWriteString(stream_, "1 0 obj"), 0u);
  // A seek sends the pending "1 0 obj" out too, as the disk check shows. The "%X" written at 0
  // then overwrites "%P" and reaches the disk when the stream closes.
  ASSERT_EQ(SBSeek(stream_, 0, 1), 0u);
  EXPECT_EQ(OnDisk(), "%PDF-1.4\r\n1 0 obj");
  ASSERT_EQ(SBWriteString(stream_, "%X"), 0u);
  ASSERT_EQ(SBCloseStream(stream_), 0u);
  // Reset so TearDown does not close the stream a second time.
  stream_ = nullptr;
  EXPECT_EQ(OnDisk(), "%XDF-1.4\r\n1 0 obj");
}

TEST_F(OutputStreamTest, ReadsAfterWritesAndWritesAfterReadsMeetInTheRightPlace) {
  ASSERT_EQ(SBWriteString(stream_, "hello world"), 0u);
  ASSERT_EQ(SBSeek(stream_, 0, 1), 0u);
  char buffer[16] = {};
  int32_t count = 2;
  ASSERT_EQ(SBRead(stream_, buffer, &count), 0u);
  EXPECT_EQ(std::string(buffer, 2), "he");
  // The read-ahead went to the end of the file; the write must land after "he".
  ASSERT_EQ(SBWriteString(stream_, "XY"), 0u);
  // "XY" went over "ll" at offsets 2 and 3, so this read of 3 starts at 4 and must give "o w" from
  // the file, not from what was read ahead before the write.
  count = 3;
  ASSERT_EQ(SBRead(stream_, buffer, &count), 0u);  // the pending write goes out first
  EXPECT_EQ(std::string(buffer, 3), "o w");
  ASSERT_EQ(SBSeek(stream_, 0, 1), 0u);
  count = 16;
  ASSERT_EQ(SBRead(stream_, buffer, &count), 0u);
  // Reading from the start shows the write landed at offset 2: "heXYo world".
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "heXYo world");
}

TEST_F(OutputStreamTest, GetFileHandsOverTheFileWhereTheStreamStands) {
  ASSERT_EQ(SBWriteString(stream_, "0123456789"), 0u);
  ASSERT_EQ(SBSeek(stream_, 3, 1), 0u);
  unsigned char c = 0;
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  PFFile file = nullptr;
  ASSERT_EQ(SBGetFile(stream_, &file), 0u);
  int64_t position = 0;
  ASSERT_EQ(PFGetPos(file, &position), 0u);
  // After the seek to 3 and one character read, the file must stand at 4, where the stream's
  // reader stands.
  EXPECT_EQ(position, 4);
}

TEST(OutputStreamNoFileTest, WritesBeforeTheFileIsAttachedWaitForIt) {
  ReportCapture reports;
  testsupport::TempDir dir;
  SBStream stream = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&stream), 0u);
  // With no file attached, these 6 bytes wait in the buffer. SBSetFile then attaches the file, and
  // the close sends both writes out in order.
  ASSERT_EQ(SBWriteString(stream, "early "), 0u);
  const std::string path = dir.File("late.pdf");
  ASSERT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  ASSERT_EQ(SBSetFile(stream, file), 0u);
  ASSERT_EQ(SBWriteString(stream, "bird"), 0u);
  ASSERT_EQ(SBCloseStream(stream), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "early bird");
}

TEST(OutputStreamNoFileTest, WithoutAFileTheFileLayerAnswers) {
  ReportCapture reports;
  SBStream stream = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&stream), 0u);
  const std::string big = Block(kSBWriteBufferSize + 1, 'z');  // straight to the file layer
  // With no file, a write larger than the buffer and a position query both reach the file layer,
  // which answers kErrNullParameter. A negative count is refused with kErrBadParameter, and
  // closing still succeeds.
  EXPECT_EQ(SBWrite(stream, big.data(), static_cast<int32_t>(big.size())), kErrNullParameter);
  int64_t position = 0;
  EXPECT_EQ(SBGetPos(stream, &position), kErrNullParameter);
  EXPECT_EQ(SBWrite(stream, big.data(), -1), kErrBadParameter);
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

}  // namespace sb_write_test
