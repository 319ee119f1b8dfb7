// Files named with their role: every failure names the role and path with the system's reason;
// files that cannot seek are read whole; waits on pipes end with a stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_internal.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/file/quiet_reports.h"
#include "tests/support/fixtures.h"

namespace pf_named_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A FIFO of the test's own with a reader that never reads, so that it opens for writing.
struct FifoWithReader {
  explicit FifoWithReader(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) == 0) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~FifoWithReader() {
    if (reader >= 0) ::close(reader);
  }
  int reader = -1;
};

TEST(PFNamedFiles, EveryFailureOfEveryRoleNamesTheRolePathAndReason) {
  const char* roles[] = {kTextInputLabel,          kTextOutputLabel,   kTextStatusLogLabel,
                         kTextControlFileLabel,    kTextCoordinateFileLabel,
                         kTextTextFileLabel,       kTextWatchedFolderLabel};
  struct Operation {
    const char* name;
    int error;  // what the system says
    // Makes the failure happen on a file named role at path (in folder dir).
    std::function<ErrorNumber(const std::string& dir, const std::string& path, const char* role)>
        fail;
  };
  const Operation operations[] = {
      {"open", ENOENT,
       [](const std::string&, const std::string& path, const char* role) {
         PFFile file = nullptr;
         return PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, role, nullptr);
       }},
      {"read", EBADF,
       [](const std::string&, const std::string& path, const char* role) {
         WriteFile(path, "bytes");
         PFFile file = nullptr;
         EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFWrite, 0, role, nullptr), 0u);
         char buffer[4];
         int32_t count = 4;
         const ErrorNumber err = PFRead(file, &count, buffer);
         PFCloseFile(file);
         return err;
       }},
      {"seek", ESPIPE,
       [](const std::string&, const std::string& path, const char* role) {
         const FifoWithReader fifo(path);
         PFFile file = nullptr;
         EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFWrite, 0, role, nullptr), 0u);
         const ErrorNumber err = PFSetPos(file, 10, kPFFromStart);
         PFCloseFile(file);
         return err;
       }},
      {"write", EBADF,
       [](const std::string&, const std::string& path, const char* role) {
         WriteFile(path, "bytes");
         PFFile file = nullptr;
         EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, role, nullptr), 0u);
         const ErrorNumber err = PFWrite(file, 3, "abc");
         PFCloseFile(file);
         return err;
       }},
      {"flush", EBADF,
       [](const std::string&, const std::string& path, const char* role) {
         WriteFile(path, "bytes");
         PFFile file = nullptr;
         EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, role, nullptr), 0u);
         SBStream stream = nullptr;
         EXPECT_EQ(SBCreateOutputStream(&stream), 0u);
         SBAttachFile(file, stream);
         SBWrite(stream, "abc", 3);  // buffered: the flush meets the failure
         const ErrorNumber err = SBFlushWrite(stream);
         SBCloseStream(stream);
         return err;
       }},
      {"close", EBADF,
       [](const std::string&, const std::string& path, const char* role) {
         WriteFile(path, "bytes");
         PFFile file = nullptr;
         EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, role, nullptr), 0u);
         ::close(file->fd);  // gone under it: the close fails as a late write would
         return PFCloseFile(file);
       }},
  };
  for (const char* role : roles) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(role) + " x " + operation.name);
      TempDir dir;
      const std::string path = dir.File("the file");
      const testsupport::QuietReports quiet;
      gFirstErrorCode.store(0);
      EXPECT_EQ(operation.fail(dir.path(), path, role), 403u);
      EXPECT_EQ(GetFirstErrorCode(), 403u);
      EXPECT_EQ(GetFirstErrorFile(), std::string(role) + ": " + path);
      EXPECT_EQ(GetFirstErrorReason(), std::strerror(operation.error));
    }
  }
  gFirstErrorCode.store(0);
}

TEST(PFNamedFiles, AnUnnamedFileIsReportedAsBeforeWithTheReason) {
  TempDir dir;
  WriteFile(dir.File("f"), "bytes");
  const testsupport::QuietReports quiet;
  gFirstErrorCode.store(0);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(dir.File("f").c_str(), &file, kPFRead, 0), 0u);
  EXPECT_EQ(PFFileRole(file), "");
  EXPECT_EQ(PFWrite(file, 3, "abc"), 403u);
  EXPECT_EQ(GetFirstErrorFile(), "");  // nothing named, as before: the caller's scope decides
  PFCloseFile(file);
  gFirstErrorCode.store(0);
}

// Writes bytes into a FIFO from another thread once a reader has it open.
void WriteToFifo(const std::string& path, std::string bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);  // waits for the reader under test
  if (fd < 0) return;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

TEST(PFWholeInput, AFifoIsReadWholeAndServesEveryReadAndSeek) {
  TempDir dir;
  const std::string path = dir.File("in.fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string bytes(200000, 'x');  // more than a pipe holds at once
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>('a' + i % 26);
  std::thread writer(WriteToFifo, path, bytes);
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, kTextInputLabel, nullptr), 0u);
  writer.join();
  int64_t size = 0;
  ASSERT_EQ(PFGetSize(file, &size), 0u);
  EXPECT_EQ(size, static_cast<int64_t>(bytes.size()));
  char buffer[16];
  int32_t count = 10;
  ASSERT_EQ(PFReadAt(file, 199995, &count, buffer), 0u);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::string(buffer, 5), bytes.substr(199995));
  ASSERT_EQ(PFSetPos(file, -3, kPFFromEnd), 0u);
  count = 16;
  ASSERT_EQ(PFRead(file, &count, buffer), 0u);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), bytes.substr(bytes.size() - 3));
  count = 16;
  EXPECT_EQ(PFRead(file, &count, buffer), 418u);  // the end, as a file's
  int64_t at = 0;
  ASSERT_EQ(PFGetPos(file, &at), 0u);
  EXPECT_EQ(at, size);
  EXPECT_EQ(PFCloseFile(file), 0u);
}

TEST(PFWholeInput, APipeWithoutWriterNeverBlocksAStoppedOpenOrWrite) {
  TempDir dir;
  const std::string path = dir.File("in.fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const testsupport::QuietReports quiet;
  std::atomic<int32_t> cancel{1};  // stopped before anything comes: nothing may wait
  const PFStopScope stops(&cancel);
  PFFile file = nullptr;
  EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, kTextInputLabel, nullptr), 104u);
  EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFWrite, 0, kTextOutputLabel, nullptr), 104u);
  // Every wait of every thread ends the same way once all are stopped.
  cancel.store(0);
  PFStopAllWaits(true);
  EXPECT_EQ(PFOpenFileNamed(path.c_str(), &file, kPFRead, 0, kTextInputLabel, nullptr), 104u);
  PFStopAllWaits(false);
  EXPECT_FALSE(PFWaitIsStopped());
}

}  // namespace pf_named_test
