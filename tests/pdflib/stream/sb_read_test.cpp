// Reading and positioning file streams: the read-ahead must never show through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdflib/memory/mm.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace sb_read_test {

using sbtest::OpenStreamOn;
using sbtest::ReportCapture;

// Bytes whose value tells their position, with a period that is not a power of two.
std::string PatternBytes(size_t size) {
  // Each byte is (7·i + i/251) mod 256, so byte i and byte i+256 differ. At i = 0 they are 0 and
  // (1792 + 1) mod 256 = 1, so a read that lands a multiple of 256 away from where it should shows
  // up as a wrong byte.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Each case runs on a stream read as it goes, on one that holds the whole file in memory
// (SBReadWhole), and on one that was asked to but whose file is larger than it allows.
enum class Whole { kNever, kWhole, kTooLarge };

// Open writes the bytes to a file in a temporary directory, opens stream_ on it and, unless the
// parameter is kNever, calls SBReadWhole on it. TearDown closes stream_ if it is still set, so a
// test that closes it itself must reset it to null.
class FileStreamTest : public ::testing::TestWithParam<Whole> {
 protected:
  void Open(const std::string& bytes) {
    stream_ = OpenStreamOn(dir_.File("data.bin"), bytes);
    ASSERT_NE(stream_, nullptr);
    ReadWhole(stream_, bytes.size());
  }
  void ReadWhole(SBStream stream, size_t size) {
    if (GetParam() == Whole::kNever) return;
    // kWhole allows exactly the file's size and kTooLarge one byte less, e.g. 2 for "abc".
    // SBReadWhole must return 0 in both cases, so a file too large to hold is no error and the
    // stream keeps reading as it goes.
    const int64_t largest = static_cast<int64_t>(size) + (GetParam() == Whole::kWhole ? 0 : -1);
    ASSERT_EQ(SBReadWhole(stream, largest), 0u);
  }
  void TearDown() override {
    if (stream_ != nullptr) {
      EXPECT_EQ(SBCloseStream(stream_), 0u);
    }
  }
  int64_t Pos() {
    // Starts at -7, which no stream position can be, so a call that reports success without
    // writing the position still fails the comparison.
    int64_t position = -7;
    EXPECT_EQ(SBGetPos(stream_, &position), 0u);
    return position;
  }

  // Declared first, so it is built before the directory and the stream and keeps reports silenced
  // and logged for the whole test, TearDown's close included.
  ReportCapture reports_;
  testsupport::TempDir dir_;
  SBStream stream_ = nullptr;
};

TEST_P(FileStreamTest, GetCharStepBackAndEndOfFile) {
  Open("abc");
  unsigned char c = 0;
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'a');
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'b');
  EXPECT_EQ(Pos(), 2);
  ASSERT_EQ(SBStepBack(stream_), 0u);
  EXPECT_EQ(Pos(), 1);
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'b');
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'c');
  // c is set to a non-zero byte so the check below proves that a failed read at the end writes 0
  // rather than leaving c alone, while the position stays at the size, 3.
  c = 'x';
  EXPECT_EQ(SBGetChar(stream_, &c), kErrEofBeforeData);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Pos(), 3);
  // Stepping back over the end brings the last byte again.
  ASSERT_EQ(SBStepBack(stream_), 0u);
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'c');
}

TEST_P(FileStreamTest, StepBackBeforeTheStartFailsAndKeepsThePosition) {
  Open("xyz");
  // At position 0 there is no byte to step back over, so SBStepBack fails with kErrIO.
  EXPECT_EQ(SBStepBack(stream_), kErrIO);
  unsigned char c = 0;
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);  // the read-ahead is now in place
  // A third argument of 0 seeks relative to the current position and 1 to an absolute offset. Both
  // -5 from position 1 and absolute -1 lie before the start, and neither may move the reader, as
  // the position 1 and the byte 'y' below show.
  EXPECT_EQ(SBSeek(stream_, -5, 0), kErrIO);
  EXPECT_EQ(SBSeek(stream_, -1, 1), kErrIO);
  EXPECT_EQ(Pos(), 1);
  ASSERT_EQ(SBGetChar(stream_, &c), 0u);
  EXPECT_EQ(c, 'y');
}

TEST_P(FileStreamTest, ReadAtTheEndGives418AndAShortCountBefore) {
  Open("0123456789");
  char buffer[32] = {};
  int32_t count = 4;
  // An absolute seek to 6 leaves four bytes, so a request for 10 succeeds with a short count of 4;
  // only a read that starts at the end reports kErrEofBeforeData.
  ASSERT_EQ(SBSeek(stream_, 6, 1), 0u);
  count = 10;
  ASSERT_EQ(SBRead(stream_, buffer, &count), 0u);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  count = 10;
  EXPECT_EQ(SBRead(stream_, buffer, &count), kErrEofBeforeData);
  // Seeking past the end is allowed; the error comes only from the read that follows.
  ASSERT_EQ(SBSeek(stream_, 100, 1), 0u);
  count = 1;
  EXPECT_EQ(SBRead(stream_, buffer, &count), kErrEofBeforeData);
}

TEST_P(FileStreamTest, ReadsAcrossTheReadAheadAreWhole) {
  const std::string bytes = PatternBytes(400000);
  Open(bytes);
  // Requests that straddle the read-ahead's edges, and one larger than it.
  const int32_t sizes[] = {1, 65534, 3, 1000, 70000, 65536, 131072, 7};
  size_t offset = 0;
  // 140000 bytes hold the largest request, 131072.
  std::vector<char> buffer(140000);
  for (int32_t size : sizes) {
    int32_t count = size;
    ASSERT_EQ(SBRead(stream_, buffer.data(), &count), 0u) << "at " << offset;
    ASSERT_EQ(count, size) << "at " << offset;
    ASSERT_EQ(std::string(buffer.data(), static_cast<size_t>(count)), bytes.substr(offset, size))
        << "at " << offset;
    offset += static_cast<size_t>(size);
    // After each read the position must have advanced by exactly the count.
    EXPECT_EQ(Pos(), static_cast<int64_t>(offset));
  }
}

TEST_P(FileStreamTest, SeeksAnywhereSeeTheRightBytes) {
  const std::string bytes = PatternBytes(200000);
  Open(bytes);
  // The fixed seed makes the walk the same on every run; position mirrors where the stream should
  // stand.
  uint32_t seed = 12345;
  int64_t position = 0;
  for (int i = 0; i < 3000; ++i) {
    // A linear congruential step in unsigned 32-bit arithmetic, wrapping modulo 2^32.
    seed = seed * 1103515245u + 12345u;
    // Choice 0 is an absolute seek. Choice 1 is a relative seek by distance in [-45000, 44999],
    // taken only when it lands inside the file. Choice 2 steps back, but only when not at the
    // start. Choice 3, or any move not allowed, leaves the position alone.
    const int choice = static_cast<int>(seed >> 16) % 4;
    const int64_t distance = static_cast<int64_t>((seed >> 8) % 90000) - 45000;
    if (choice == 0) {
      position = static_cast<int64_t>((seed >> 4) % bytes.size());
      ASSERT_EQ(SBSeek(stream_, position, 1), 0u);
    } else if (choice == 1 && position + distance >= 0 &&
               position + distance < static_cast<int64_t>(bytes.size())) {
      position += distance;
      ASSERT_EQ(SBSeek(stream_, distance, 0), 0u);
    } else if (choice == 2 && position > 0) {
      ASSERT_EQ(SBStepBack(stream_), 0u);
      position -= 1;
    }
    // Each step is checked twice: first the reported position, then the byte read there against
    // the pattern. The read moves position on by one.
    ASSERT_EQ(Pos(), position);
    unsigned char c = 0;
    ASSERT_EQ(SBGetChar(stream_, &c), 0u);
    ASSERT_EQ(c, static_cast<unsigned char>(bytes[static_cast<size_t>(position)]))
        << "step " << i << " at " << position;
    position += 1;
  }
}

// Reads name their offsets and leave the file alone: a file handed out must still stand
// where the stream's reader stands, wherever the reading stopped.
TEST_P(FileStreamTest, FileHandedOutStandsWhereTheReaderStands) {
  const std::string bytes = PatternBytes(200000);
  struct Case {
    const char* what;
    int64_t seekTo;
    int32_t read;
  };
  // Each case opens a fresh stream on the same pattern, so what one case read cannot affect the
  // next.
  const Case cases[] = {
      {"inside the read-ahead", 100, 10},
      {"at the read-ahead's end", 0, 2048},
      {"after a block larger than the buffer", 5, 70000},
      {"after a jump without reading", 150000, 0},
  };
  for (const Case& c : cases) {
    Open(bytes);
    ASSERT_EQ(SBSeek(stream_, c.seekTo, 1), 0u) << c.what;
    std::vector<char> buffer(static_cast<size_t>(c.read) + 1);
    int32_t count = c.read;
    if (c.read > 0) {
      ASSERT_EQ(SBRead(stream_, buffer.data(), &count), 0u) << c.what;
    }
    // The reader should stand at the seek target plus the bytes read: 5 + 70000 = 70005 for the
    // block larger than the buffer, or 150000 for the jump with nothing read.
    const int64_t expected = c.seekTo + c.read;
    PFFile file = nullptr;
    ASSERT_EQ(SBGetFile(stream_, &file), 0u) << c.what;
    int64_t position = -1;
    // The file's own position must match this, not the end of whatever the stream read ahead or
    // holds in memory.
    ASSERT_EQ(PFGetPos(file, &position), 0u) << c.what;
    EXPECT_EQ(position, expected) << c.what;
    char next = 0;
    count = 1;
    // One byte read straight from the file must be the byte at that same offset.
    ASSERT_EQ(PFRead(file, &count, &next), 0u) << c.what;
    EXPECT_EQ(next, bytes[static_cast<size_t>(expected)]) << c.what;
    // Closed here and set to null, so the next case's Open replaces it and TearDown does not close
    // it twice.
    EXPECT_EQ(SBCloseStream(stream_), 0u);
    stream_ = nullptr;
  }
}

TEST_P(FileStreamTest, MatchKeyword) {
  struct Case {
    const char* input;
    const char* keyword;
    ErrorNumber result;
    int64_t consumed;
  };
  // For "rex" against "rue", the 'r' matches and the 'e' fails, leaving position 2, so the
  // mismatching byte counts as consumed. "xrue" fails on its first byte, at 1. "ru" runs out after
  // two bytes with kErrEofBeforeData. An empty keyword matches at once with nothing consumed.
  const Case cases[] = {
      {"rex", "rue", kErrUnsuccessful, 2},
      {"true", "true", 0, 4},
      {"xrue", "rue", kErrUnsuccessful, 1},
      {"ru", "rue", kErrEofBeforeData, 2},
      {"abc", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Each case opens and closes its own stream on kw.bin, leaving stream_ null for TearDown;
    // ReadWhole still applies the parameter to it.
    SBStream stream = OpenStreamOn(dir_.File("kw.bin"), c.input);
    ASSERT_NE(stream, nullptr);
    ReadWhole(stream, std::string(c.input).size());
    EXPECT_EQ(SBMatchKeyword(stream, c.keyword), c.result);
    int64_t position = -1;
    ASSERT_EQ(SBGetPos(stream, &position), 0u);
    EXPECT_EQ(position, c.consumed);
    ASSERT_EQ(SBCloseStream(stream), 0u);
  }
}

// Runs every TEST_P case once for each Whole value, naming the instances AsItGoes, Whole and
// TooLarge.
INSTANTIATE_TEST_SUITE_P(Reading, FileStreamTest,
                         ::testing::Values(Whole::kNever, Whole::kWhole, Whole::kTooLarge),
                         [](const ::testing::TestParamInfo<Whole>& info) {
                           return std::string(info.param == Whole::kNever   ? "AsItGoes"
                                              : info.param == Whole::kWhole ? "Whole"
                                                                            : "TooLarge");
                         });

// A file held whole is read once: what it says afterwards on disk is not what the reader sees,
// and reading it no longer asks the file for anything.
TEST(FileStreamWholeTest, TheFileIsReadOnceAndServedFromMemory) {
  ReportCapture reports;
  testsupport::TempDir dir;
  const std::string path = dir.File("once.bin");
  const std::string bytes = PatternBytes(100000);
  SBStream stream = OpenStreamOn(path, bytes);
  ASSERT_NE(stream, nullptr);
  unsigned char c = 0;
  // The reader moves to 70000 before SBReadWhole, whose limit of 1 << 20 = 1048576 bytes is far
  // above the 100000-byte file. The whole file is held, and the next byte must still come from
  // 70000.
  ASSERT_EQ(SBSeek(stream, 70000, 1), 0u);
  ASSERT_EQ(SBReadWhole(stream, 1 << 20), 0u);
  EXPECT_EQ(SBGetChar(stream, &c), 0u);  // from where the reader stood
  EXPECT_EQ(c, static_cast<unsigned char>(bytes[70000]));
  // The file on disk is overwritten with 'z' bytes of the same size. The reads below must still
  // give the pattern, so they come from memory.
  testsupport::WriteFile(path, std::string(bytes.size(), 'z'));
  for (const int64_t at : {int64_t{5}, int64_t{99999}, int64_t{65536}}) {
    ASSERT_EQ(SBSeek(stream, at, 1), 0u);
    ASSERT_EQ(SBGetChar(stream, &c), 0u);
    EXPECT_EQ(c, static_cast<unsigned char>(bytes[static_cast<size_t>(at)])) << at;
  }
  // After the read at 65536 the reader stands at 65537, inside the data, so another byte is there.
  EXPECT_EQ(SBGetChar(stream, &c), 0u);
  // 100000 is the size, so seeking there succeeds and the read after it reports the end.
  ASSERT_EQ(SBSeek(stream, 100000, 1), 0u);
  EXPECT_EQ(SBGetChar(stream, &c), kErrEofBeforeData);
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

TEST(FileStreamOpenTest, RefusesFilesOf2GBOrMore) {
  ReportCapture reports;
  testsupport::TempDir dir;
  struct Case {
    int64_t size;
    ErrorNumber result;
  };
  // 0x7FFFFFFF is accepted, and one byte more, 0x80000000, must be refused with kErrPlatformFile.
  const Case cases[] = {{INT64_C(0x7FFFFFFF), 0}, {INT64_C(0x80000000), kErrPlatformFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Each case truncates the same path to its own size, so the file needs no real data.
    const std::string path = dir.File("big.bin");
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, c.size), 0);  // sparse: no disk space used
    ::close(fd);
    PFFile file = nullptr;
    ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
    SBStream stream = nullptr;
    EXPECT_EQ(SBOpenStream(file, &stream), c.result);
    if (c.result == 0) {
      ASSERT_NE(stream, nullptr);
      int64_t size = 0;
      EXPECT_EQ(SBGetSize(stream, &size), 0u);
      // SBGetSize must report the full 0x7FFFFFFF.
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(SBCloseStream(stream), 0u);
    } else {
      // The file is still the caller's.
      EXPECT_EQ(PFCloseFile(file), 0u);
    }
  }
  // The refusal must reach the status log both as its message and under its error number.
  EXPECT_NE(reports.Text().find("File is too large (2 GB or more)."), std::string::npos);
  EXPECT_TRUE(reports.Reported(kErrPlatformFile));
}

TEST(FileStreamOpenTest, BadArguments) {
  ReportCapture reports;
  SBStream stream = nullptr;
  // Each entry point checks its arguments first. A null file, a null out-pointer and a null stream
  // each give their own error code, and SBIsBadStream answers 1 for null.
  EXPECT_EQ(SBOpenStream(nullptr, &stream), kErrFileNull);
  EXPECT_EQ(SBCreateOutputStream(nullptr), kErrNullParameter);
  unsigned char c = 0;
  int32_t count = 1;
  EXPECT_EQ(SBRead(nullptr, &c, &count), kErrStreamNull);
  EXPECT_EQ(SBGetChar(nullptr, &c), kErrStreamNull);
  EXPECT_EQ(SBSeek(nullptr, 0, 1), kErrStreamNull);
  EXPECT_EQ(SBCloseStream(nullptr), kErrStreamNull);
  EXPECT_EQ(SBIsBadStream(nullptr), 1);
}

TEST(FileStreamOpenTest, ClosingReleasesTheFileAndEverythingElse) {
  ReportCapture reports;
  testsupport::TempDir dir;
  // This is the memory manager's block count before the stream exists. The stream, its first read
  // and an atom must add blocks, and closing must bring the count back to exactly this value.
  const int32_t before = MMGetBlockCount();
  SBStream stream = OpenStreamOn(dir.File("a.bin"), PatternBytes(1000));
  ASSERT_NE(stream, nullptr);
  unsigned char c = 0;
  ASSERT_EQ(SBGetChar(stream, &c), 0u);
  SBAtom atom = 0;
  ASSERT_EQ(SBAtomFromName(stream, &atom, "Type", SRC_LINE_FILE), 0u);
  EXPECT_GT(MMGetBlockCount(), before);
  ASSERT_EQ(SBCloseStream(stream), 0u);
  EXPECT_EQ(MMGetBlockCount(), before);
}

}  // namespace sb_read_test
