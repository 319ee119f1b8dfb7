/*
 * Tests the file layer behind PFFile handles: opening with flag checks, creating, reading, reading
 * at an offset, writing, seeking, sizes, deleting, null handles and unseekable files. Each fixture
 * test runs in silent mode with a status log in a temporary folder, so reports are checked as log
 * text. Results are error numbers: 0 for success, 100 for a null argument, 101 for a negative
 * count and 401 for bad open flags. I/O failures give 403, end of file 418, and an existing file
 * 419.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "pdflib/file/pf.h"
#include "tests/pdflib/errors/status_log_capture.h"
#include "tests/support/fixtures.h"

namespace pf_file_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Reports are checked in the status log; silent mode keeps them off the terminal.
class PFFileTest : public ::testing::Test {
 protected:
  // Member order matters: silent mode starts before the log opens, and members are destroyed in
  // reverse, so the log closes before silent mode ends.
  SilentModeScope silent_{1};
  StatusLogCapture log_;
  TempDir dir_;

  // Writes the bytes to a new file in the test's folder and returns its full path.
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }
};

TEST_F(PFFileTest, OpenFlagsAreChecked) {
  const std::string path = Make("a.bin", "abc");
  struct Case {
    uint32_t flags;
    ErrorNumber result;
  };
  // Flag values 0, 5, 10, 15, 16 and 17 are refused with 401, while 1, 2, 4, 8 and the
  // combinations 3, 6, 9 and 12 open.
  const Case cases[] = {{0, 401},  {5, 401},  {10, 401}, {15, 401}, {16, 401}, {17, 401},
                        {1, 0},    {2, 0},    {4, 0},    {8, 0},    {12, 0},   {3, 0},
                        {6, 0},    {9, 0}};
  for (const Case& c : cases) {
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(path.c_str(), &file, c.flags, 0), c.result) << c.flags;
    // A failed open leaves file null, and a successful one sets it.
    EXPECT_EQ(file == nullptr, c.result != 0) << c.flags;
    if (file != nullptr) {
      EXPECT_EQ(PFCloseFile(file), 0u);
    }
  }
  EXPECT_EQ(log_.Content(), "");  // bad flags are warnings only
}

TEST_F(PFFileTest, SharedReadWriteOpenAllowsOtherHandles) {
  const std::string path = Make("rw.bin", "0123456789");
  PFFile first = nullptr, second = nullptr;
  // Flags 12 open the file read-write in a shared way, so a second open of the same path succeeds
  // while the first is still open.
  ASSERT_EQ(PFOpenFile(path.c_str(), &first, 12, 0), 0u);
  ASSERT_EQ(PFOpenFile(path.c_str(), &second, 12, 0), 0u);
  ASSERT_EQ(PFSetPos(first, 2, kPFFromStart), 0u);
  ASSERT_EQ(PFWrite(first, 2, "AB"), 0u);
  char buffer[16] = {};
  int32_t count = 10;
  ASSERT_EQ(PFRead(second, &count, buffer), 0u);
  // The second handle reads from its own position 0 and sees the first handle's bytes at 2, so the
  // write reached the file before any close.
  EXPECT_EQ(std::string(buffer, count), "01AB456789");
  PFCloseFile(first);
  PFCloseFile(second);
}

TEST_F(PFFileTest, OpenFailuresAreReportedWithTheSystemMessage) {
  const std::string missing = dir_.File("missing.pdf");
  // A non-null dummy value shows that a failed open leaves the out pointer untouched.
  PFFile file = reinterpret_cast<PFFile>(0x1);
  EXPECT_EQ(PFOpenFile(missing.c_str(), &file, kPFRead, 0), 403u);
  EXPECT_EQ(file, reinterpret_cast<PFFile>(0x1));  // untouched
  EXPECT_NE(log_.Content().find(std::string("IO Error (403)")), std::string::npos);
  // The logged line ends with the system message, two spaces, the path and CRLF.
  EXPECT_NE(log_.Content().find(std::string(strerror(ENOENT)) + "  " + missing + "\r\n"),
            std::string::npos)
      << log_.Content();

  EXPECT_EQ(PFOpenFile(dir_.path().c_str(), &file, kPFRead, 0), 403u);  // a folder
  EXPECT_NE(log_.Content().find(strerror(EISDIR)), std::string::npos);
  EXPECT_EQ(PFOpenFile(nullptr, &file, kPFRead, 0), 100u);
  EXPECT_EQ(PFOpenFile("x", nullptr, kPFRead, 0), 100u);
}

TEST_F(PFFileTest, PathsTakeBothSeparatorsAndBothWidths) {
  std::filesystem::create_directory(dir_.File("sub"));
  Make("sub/caf\xc3\xa9.pdf", "wide");
  Make("sub/plain.pdf", "narrow");
  // Backslashes in a narrow path are taken as separators.
  const std::string backslashed = dir_.path() + "\\sub\\plain.pdf";
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(backslashed.c_str(), &file, kPFRead, 0), 0u);
  PFCloseFile(file);

  std::u16string wide;
  // The folder path is widened byte by byte, then the rest is appended as UTF-16, with a mixed
  // separator and é. The last argument 1 marks the path as wide.
  for (char c : dir_.path()) wide += static_cast<char16_t>(c);
  wide += u"\\sub/caf\u00e9.pdf";
  ASSERT_EQ(PFOpenFile(wide.c_str(), &file, kPFRead, 1), 0u);
  char buffer[8] = {};
  int32_t count = 8;
  ASSERT_EQ(PFRead(file, &count, buffer), 0u);
  EXPECT_EQ(std::string(buffer, count), "wide");
  PFCloseFile(file);

  // Drops the last five units, "é.pdf", and adds "ü.pdf"; the new file must appear under its UTF-8
  // name.
  const std::u16string newWide = wide.substr(0, wide.size() - 5) + u"\u00fc.pdf";
  EXPECT_EQ(PFCreateFileFromPath(newWide.c_str(), 0, 1), 0u);
  EXPECT_TRUE(testsupport::FileExists(dir_.File("sub/caf\xc3\xbc.pdf")));
}

TEST_F(PFFileTest, CreateMakesEmptyFilesAndRefusesExistingOnes) {
  const std::string path = dir_.File("new.pdf");
  EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  EXPECT_TRUE(testsupport::FileExists(path));
  EXPECT_EQ(ReadFile(path), "");

  // This 419 is returned without a log line, while PFCreateNewFile below reports the same case.
  EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 419u);
  EXPECT_EQ(log_.Content(), "");  // quiet: nothing reported

  EXPECT_EQ(PFCreateNewFile(path.c_str()), 419u);
  const std::string content = log_.Content();
  // The report starts with CRLF and a header naming the code and source file; the line number is
  // left unchecked.
  EXPECT_EQ(content.rfind("\r\nError: File already exists (419)  from source code pf_file.cpp line ",
                          0),
            0u)
      << content;
  // After the header, the next line gives the message, two spaces and the path, followed by a
  // blank CRLF.
  EXPECT_EQ(content.substr(content.find("\r\n", 2)),
            "\r\nTried to create a file that already exists  " + path + "\r\n\r\n");

  // A missing parent folder is a different failure: it gives 403 and is reported with the system's
  // reason.
  EXPECT_EQ(PFCreateFileFromPath(dir_.File("no/such/dir.pdf").c_str(), 1, 0), 403u);
  EXPECT_NE(log_.Content().find(strerror(ENOENT)), std::string::npos);
}

TEST_F(PFFileTest, ReadGivesWhatIsLeftThenEndOfFile) {
  const std::string path = Make("r.bin", "0123456789");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  ASSERT_EQ(PFSetPos(file, 6, kPFFromStart), 0u);
  char buffer[10];
  int32_t count = 10;
  EXPECT_EQ(PFRead(file, &count, buffer), 0u);
  // From position 6 of ten bytes, 4 are left, and count is lowered to the number actually read.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  count = 10;
  // At the end the result is 418, and count keeps the requested 10 rather than dropping to 0.
  EXPECT_EQ(PFRead(file, &count, buffer), 418u);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(log_.Content(), "");  // end of file is not reported
  count = -1;
  // A negative count is refused with 101, and a null count pointer with 100.
  EXPECT_EQ(PFRead(file, &count, buffer), 101u);
  EXPECT_EQ(PFRead(file, nullptr, buffer), 100u);
  PFCloseFile(file);
}

TEST_F(PFFileTest, ReadAtReadsThereAndLeavesThePosition) {
  const std::string path = Make("ra.bin", "0123456789");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  ASSERT_EQ(PFSetPos(file, 2, kPFFromStart), 0u);
  char buffer[10];
  int32_t count = 10;
  EXPECT_EQ(PFReadAt(file, 6, &count, buffer), 0u);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  int64_t position = 0;
  ASSERT_EQ(PFGetPos(file, &position), 0u);
  // PFReadAt leaves the handle's position at 2, so the next PFRead continues from there with
  // "234".
  EXPECT_EQ(position, 2);
  count = 3;
  EXPECT_EQ(PFRead(file, &count, buffer), 0u);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(log_.Content(), "");

  count = 1;
  // Offset 10 equals the size, so this is a quiet end of file, whereas offset -1 below is a
  // reported I/O failure.
  EXPECT_EQ(PFReadAt(file, 10, &count, buffer), 418u);  // end of file, not reported
  EXPECT_EQ(log_.Content(), "");
  EXPECT_EQ(PFReadAt(file, -1, &count, buffer), 403u);
  EXPECT_NE(log_.Content().find("IO Error (403)"), std::string::npos);
  count = -1;
  EXPECT_EQ(PFReadAt(file, 0, &count, buffer), 101u);
  EXPECT_EQ(PFReadAt(file, 0, nullptr, buffer), 100u);
  PFCloseFile(file);
}

TEST_F(PFFileTest, CreateForWritingMakesAnOpenNewFileAndRefusesExistingOnes) {
  const std::string path = dir_.File("w.pdf");
  PFFile file = nullptr;
  ASSERT_EQ(PFCreateFileForWriting(path.c_str(), 0, &file), 0u);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(PFWrite(file, 3, "abc"), 0u);
  ASSERT_EQ(PFCloseFile(file), 0u);
  EXPECT_EQ(ReadFile(path), "abc");

  file = nullptr;
  // The create is exclusive: an existing path gives 419, leaves file null and keeps the old
  // content.
  EXPECT_EQ(PFCreateFileForWriting(path.c_str(), 0, &file), 419u);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(ReadFile(path), "abc");   // the existing file is left as it was
  EXPECT_EQ(log_.Content(), "");      // quiet: the caller tries another name

  const std::u16string wide = u"caf\u00e9.pdf";
  // File("") yields the folder with a trailing separator, so the wide name can be appended to it
  // directly.
  const std::string folder = dir_.File("");
  const std::u16string widePath = std::u16string(folder.begin(), folder.end()) + wide;
  ASSERT_EQ(PFCreateFileForWriting(widePath.c_str(), 1, &file), 0u);
  PFCloseFile(file);
  EXPECT_TRUE(testsupport::FileExists(dir_.File("caf\xc3\xa9.pdf")));

  EXPECT_EQ(PFCreateFileForWriting(dir_.File("no/such/dir.pdf").c_str(), 0, &file), 403u);
  EXPECT_NE(log_.Content().find(strerror(ENOENT)), std::string::npos);
  EXPECT_EQ(PFCreateFileForWriting(nullptr, 0, &file), 100u);
}

TEST_F(PFFileTest, SeekModes) {
  const std::string path = Make("s.bin", "0123456789");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  struct Case {
    int64_t offset;
    int32_t mode;
    int64_t position;
  };
  // Positions trace as 4, then 4+3 = 7, then 10-2 = 8, then 1 and 5 from the start, then 5-5 = 0,
  // and finally 20, past the end of the ten bytes, which a seek accepts.
  const Case cases[] = {
      {4, kPFFromStart, 4}, {3, kPFFromCurrent, 7}, {-2, kPFFromEnd, 8},
      {1, 3, 1},  // any other mode counts from the start
      {5, 0, 5},  {-5, kPFFromCurrent, 0}, {20, kPFFromStart, 20},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PFSetPos(file, c.offset, c.mode), 0u) << c.offset << " " << c.mode;
    int64_t position = -2;
    ASSERT_EQ(PFGetPos(file, &position), 0u);
    EXPECT_EQ(position, c.position) << c.offset << " " << c.mode;
  }
  PFCloseFile(file);
}

TEST_F(PFFileTest, NegativeResultingPositionsFail) {
  const std::string path = Make("n.bin", "0123456789");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  ASSERT_EQ(PFSetPos(file, 3, kPFFromStart), 0u);
  // From position 3, each of these targets -1 (-1 from the start, 3-4 from current, 10-11 from the
  // end), and each is refused with 403.
  EXPECT_EQ(PFSetPos(file, -1, kPFFromStart), 403u);
  EXPECT_EQ(PFSetPos(file, -4, kPFFromCurrent), 403u);
  EXPECT_EQ(PFSetPos(file, -11, kPFFromEnd), 403u);
  int64_t position = 0;
  ASSERT_EQ(PFGetPos(file, &position), 0u);
  EXPECT_EQ(position, 3);  // a failed seek does not move
  EXPECT_NE(log_.Content().find("IO Error (403)"), std::string::npos);
  PFCloseFile(file);
}

TEST_F(PFFileTest, PositionsAndSizesAre64Bit) {
  const std::string path = Make("big.bin", "");
  // 5,000,000,000 is above 2^32, so the size and position match only if both are carried in 64
  // bits. truncate makes the file sparse without writing the bytes.
  ASSERT_EQ(truncate(path.c_str(), 5'000'000'000LL), 0);  // sparse
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  int64_t size = 0;
  ASSERT_EQ(PFGetSize(file, &size), 0u);
  EXPECT_EQ(size, 5'000'000'000LL);
  ASSERT_EQ(PFSetPos(file, -1, kPFFromEnd), 0u);
  int64_t position = 0;
  ASSERT_EQ(PFGetPos(file, &position), 0u);
  EXPECT_EQ(position, 4'999'999'999LL);
  PFCloseFile(file);
}

TEST_F(PFFileTest, WriteToAFullDeviceIsAnError) {
  const std::string full = dir_.File("full");
  // Makes a full-device node inside the test folder, and skips the test where such nodes cannot be
  // made.
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(full.c_str(), &file, kPFWrite, 0), 0u);
  const std::string data(100000, 'x');
  // Writing 100000 bytes to the full device fails with 403, and the failure is logged.
  EXPECT_EQ(PFWrite(file, static_cast<int32_t>(data.size()), data.data()), 403u);
  EXPECT_NE(log_.Content().find("IO Error (403)"), std::string::npos);
  // A zero-length write returns 0 even on this device, and a negative length gives 101.
  EXPECT_EQ(PFWrite(file, 0, nullptr), 0u);
  EXPECT_EQ(PFWrite(file, -1, "x"), 101u);
  PFCloseFile(file);
}

TEST_F(PFFileTest, WriteWritesEverything) {
  const std::string path = dir_.File("w.bin");
  ASSERT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0u);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  std::string data;
  // 300000 bytes cycle through the byte values via i*7 mod 256, so the full comparison shows that
  // every byte was written in order.
  for (int i = 0; i < 300000; ++i) data += static_cast<char>(i * 7);
  ASSERT_EQ(PFWrite(file, static_cast<int32_t>(data.size()), data.data()), 0u);
  int64_t size = 0;
  ASSERT_EQ(PFGetSize(file, &size), 0u);
  EXPECT_EQ(size, static_cast<int64_t>(data.size()));
  PFCloseFile(file);
  EXPECT_EQ(ReadFile(path), data);
}

TEST_F(PFFileTest, UnseekableFileHandsBackMinusOne) {
  const std::string path = dir_.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, 12, 0), 0u);  // read-write: does not wait for a peer
  int64_t position = 0;
  EXPECT_EQ(PFGetPos(file, &position), 403u);
  // On a FIFO the position is unknown: PFGetPos fails with 403 and stores -1.
  EXPECT_EQ(position, -1);
  EXPECT_EQ(PFSetPos(file, 0, kPFFromStart), 403u);
  PFCloseFile(file);
}

TEST_F(PFFileTest, NullHandlesAreRefused) {
  char buffer[4];
  int32_t count = 4;
  int64_t value = 0;
  EXPECT_EQ(PFRead(nullptr, &count, buffer), 100u);
  EXPECT_EQ(PFWrite(nullptr, 1, "x"), 100u);
  EXPECT_EQ(PFSetPos(nullptr, 0, 1), 100u);
  EXPECT_EQ(PFGetPos(nullptr, &value), 100u);
  EXPECT_EQ(PFGetSize(nullptr, &value), 100u);
  EXPECT_EQ(PFCloseFile(nullptr), 100u);
  EXPECT_EQ(PFIsBadFile(nullptr), 1);
  // The null-handle refusals are reported in the log with code 100.
  EXPECT_NE(log_.Content().find("Null parameter passed to function (100)"), std::string::npos);
  // This call has no result to check; the test only makes the call with null.
  PFSetOwnerStream(nullptr, nullptr);
}

TEST_F(PFFileTest, OpenedFileIsGoodAndKeepsItsOwner) {
  const std::string path = Make("o.bin", "x");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFRead, 0), 0u);
  EXPECT_EQ(PFIsBadFile(file), 0);
  // The owner is a dummy value, and the close still succeeds with it set.
  PFSetOwnerStream(file, reinterpret_cast<SBStream>(0x8));
  EXPECT_EQ(PFCloseFile(file), 0u);
}

TEST_F(PFFileTest, DeleteIgnoresItsOutcome) {
  const std::string path = Make("d.bin", "x");
  EXPECT_EQ(PFDeleteFile(path.c_str()), 0u);
  EXPECT_FALSE(testsupport::FileExists(path));
  // Deleting a file that is already gone still returns 0; only a null path is refused, with 100.
  EXPECT_EQ(PFDeleteFile(path.c_str()), 0u);  // already gone
  EXPECT_EQ(PFDeleteFile(nullptr), 100u);
  const std::string backslashed = Make("e.bin", "x");
  std::string windows = backslashed;
  // Replaces the separator after the folder with a backslash; the delete takes it as a separator
  // and removes the file.
  windows[dir_.path().size()] = '\\';
  EXPECT_EQ(PFDeleteFile(windows.c_str()), 0u);
  EXPECT_FALSE(testsupport::FileExists(backslashed));
}

}  // namespace pf_file_test
