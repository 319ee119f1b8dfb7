// A counting file keeps nothing and only counts: saving through it measures a save.
#include <gtest/gtest.h>

#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/errors/status_log_capture.h"

namespace pf_counting_test {

TEST(PFCountingFileTest, WritesMoveThePositionAndTheSize) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  PFFile file = nullptr;
  // The counting file has no path, so a write only moves a position and a size.
  ASSERT_EQ(PFOpenCountingFile(&file), 0u);
  EXPECT_EQ(PFWrite(file, 5, "hello"), 0u);
  EXPECT_EQ(PFWrite(file, 0, nullptr), 0u);
  int64_t position = -1;
  int64_t size = -1;
  EXPECT_EQ(PFGetPos(file, &position), 0u);
  EXPECT_EQ(PFGetSize(file, &size), 0u);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(size, 5);
  // Seeking back to 2 moves only the position; the size stays at 5.
  EXPECT_EQ(PFSetPos(file, 2, kPFFromStart), 0u);
  EXPECT_EQ(PFGetPos(file, &position), 0u);
  EXPECT_EQ(position, 2);
  // A position below 0 is refused, never taken.
  EXPECT_EQ(PFSetPos(file, -3, kPFFromCurrent), kErrIO);
  char byte = 0;
  int32_t count = 1;
  // Reading gives kErrEofBeforeData, since the counting file keeps no bytes to read back.
  EXPECT_EQ(PFRead(file, &count, &byte), kErrEofBeforeData);
  EXPECT_EQ(PFCloseFile(file), 0u);
}

TEST(PFCountingFileTest, AStreamThroughItCountsBufferedBytesOnceFlushed) {
  SBStream stream = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&stream), 0u);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenCountingFile(&file), 0u);
  ASSERT_EQ(SBAttachFile(file, stream), 0u);
  const std::string big(50000, 'x');
  EXPECT_EQ(SBWriteString(stream, "abc"), 0u);
  EXPECT_EQ(SBWriteString(stream, big.c_str()), 0u);
  int64_t position = 0;
  EXPECT_EQ(SBGetPos(stream, &position), 0u);
  // "abc" plus 50000 'x' gives 50003, the stream's position after both writes, counted before the
  // close flushes the buffer.
  EXPECT_EQ(position, 50003);
  EXPECT_EQ(SBCloseStream(stream), 0u);  // closes the file too
}

}  // namespace pf_counting_test
