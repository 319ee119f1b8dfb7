// Text outputs a person names: links, pipes and devices stay what they are, a text cut by a
// failure keeps its whole records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf_output.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/file/quiet_reports.h"
#include "tests/support/fixtures.h"

namespace pf_output_test {

using testsupport::FileExists;
using testsupport::kFullDevice;
using testsupport::kNullDevice;
using testsupport::MakeCharDevice;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Writes the records through a stream on the output, each marked whole, and publishes.
ErrorNumber WriteRecords(PFTextOutput* output, const std::string& path, PFTextOutputWay way,
                         std::initializer_list<const char*> records) {
  ErrorNumber err = PFTextOutputOpen(output, path.c_str(), kTextOutputLabel, way);
  if (err != 0) return err;
  SBStream stream = nullptr;
  EXPECT_EQ(SBCreateOutputStream(&stream), 0u);
  SBAttachFile(output->file, stream);
  for (const char* record : records) {
    if (err == 0) err = SBWriteString(stream, record);
    if (err == 0) err = SBEndRecord(stream);
  }
  ErrorNumber closed = SBFlushWrite(stream);
  const int64_t whole = SBWholeRecordBytes(stream);
  const ErrorNumber closing = SBCloseStream(stream);
  if (closed == 0) closed = closing;
  if (err == 0) err = closed;
  const ErrorNumber published = PFTextOutputFinish(output, err != 0, whole);
  return err != 0 ? err : published;
}

bool IsKind(const std::string& path, mode_t kind, bool follow = false) {
  struct stat info {};
  const int got = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return got == 0 && (info.st_mode & S_IFMT) == kind;
}

TEST(PFTextOutput, EachKindOfNodeStaysWhatItIs) {
  for (const PFTextOutputWay way : {PFTextOutputWay::kReplace, PFTextOutputWay::kAppend}) {
    const bool append = way == PFTextOutputWay::kAppend;
    SCOPED_TRACE(append ? "append" : "replace");
    TempDir dir;
    const std::string before = append ? "old " : "";
    // A regular file: its text is replaced (or added to).
    WriteFile(dir.File("plain.txt"), "old ");
    PFTextOutput plain;
    ASSERT_EQ(WriteRecords(&plain, dir.File("plain.txt"), way, {"one ", "two"}), 0u);
    EXPECT_EQ(ReadFile(dir.File("plain.txt")), before + "one two");
    // A link stays a link; its target takes the text, also a missing one.
    WriteFile(dir.File("notes.txt"), "old ");
    ASSERT_EQ(::symlink("notes.txt", dir.File("link.txt").c_str()), 0);
    PFTextOutput linked;
    ASSERT_EQ(WriteRecords(&linked, dir.File("link.txt"), way, {"one"}), 0u);
    EXPECT_TRUE(IsKind(dir.File("link.txt"), S_IFLNK));
    EXPECT_EQ(ReadFile(dir.File("notes.txt")), before + "one");
    ASSERT_EQ(::symlink("sub/../made.txt", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
    PFTextOutput dangling;
    ASSERT_EQ(WriteRecords(&dangling, dir.File("dangling"), way, {"new"}), 0u);
    EXPECT_TRUE(IsKind(dir.File("dangling"), S_IFLNK));
    EXPECT_EQ(ReadFile(dir.File("made.txt")), "new");
    // A FIFO is written in place: its reader gets the text and it stays a FIFO.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadFile(dir.File("fifo")); });
    PFTextOutput piped;
    ASSERT_EQ(WriteRecords(&piped, dir.File("fifo"), way, {"to ", "the reader"}), 0u);
    reader.join();
    EXPECT_EQ(got, "to the reader");
    EXPECT_TRUE(IsKind(dir.File("fifo"), S_IFIFO));
    // An inherited descriptor (/dev/fd/N) is written where it stands.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    PFTextOutput inherited;
    ASSERT_EQ(WriteRecords(&inherited, "/dev/fd/" + std::to_string(ends[1]), way, {"fd"}), 0u);
    ::close(ends[1]);
    char buffer[8] = {};
    EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "fd");
    ::close(ends[0]);
    // Nothing of ours is left beside them.
    EXPECT_NE(std::system(("ls -a '" + dir.path() + "' | grep -q '^\\.quorvex-'").c_str()), 0);
  }
}

TEST(PFTextOutput, ADeviceIsWrittenInPlaceAndItsFailureNamesIt) {
  TempDir dir;
  const std::string full = dir.File("full");
  if (!MakeCharDevice(full, kFullDevice)) GTEST_SKIP() << "no device node can be made here";
  const std::string null = dir.File("null");
  ASSERT_TRUE(MakeCharDevice(null, kNullDevice));
  PFTextOutput toNull;
  EXPECT_EQ(WriteRecords(&toNull, null, PFTextOutputWay::kReplace, {"gone"}), 0u);
  EXPECT_TRUE(IsKind(null, S_IFCHR));
  const testsupport::QuietReports quiet;
  gFirstErrorCode.store(0);
  PFTextOutput toFull;
  EXPECT_EQ(WriteRecords(&toFull, full, PFTextOutputWay::kReplace, {"no room"}), 403u);
  EXPECT_TRUE(IsKind(full, S_IFCHR));
  EXPECT_EQ(GetFirstErrorFile(), "output: " + full);
  EXPECT_EQ(GetFirstErrorReason(), "No space left on device");
  gFirstErrorCode.store(0);
}

TEST(PFTextOutput, FoldersSocketsAndBlockDevicesAreRefused) {
  TempDir dir;
  const testsupport::QuietReports quiet;
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  PFTextOutput output;
  EXPECT_EQ(PFTextOutputOpen(&output, dir.File("folder").c_str(), kTextOutputLabel,
                             PFTextOutputWay::kReplace),
            403u);
  if (::mknod(dir.File("block").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0) {
    PFTextOutput block;
    EXPECT_EQ(PFTextOutputOpen(&block, dir.File("block").c_str(), kTextOutputLabel,
                               PFTextOutputWay::kReplace),
              403u);
    EXPECT_TRUE(IsKind(dir.File("block"), S_IFBLK));
  }
}

TEST(PFTextOutput, ATextCutByAFailureKeepsItsWholeRecords) {
  TempDir dir;
  const testsupport::QuietReports quiet;
  // Records marked, then a failure cuts the next one: the records written before it are
  // published, the one cut is not.
  struct Case {
    const char* name;
    PFTextOutputWay way;
    const char* before;  // the file there before, or null
    bool failAfterFirst;
    const char* after;   // what the path holds afterwards, or null: nothing
  };
  const Case cases[] = {
      {"replace, one record whole", PFTextOutputWay::kReplace, "old", true, "first\n"},
      {"replace, none whole: the old text stays", PFTextOutputWay::kReplace, "old", false, "old"},
      {"replace, none whole, new name", PFTextOutputWay::kReplace, nullptr, false, nullptr},
      {"append, one record whole", PFTextOutputWay::kAppend, "old\n", true, "old\nfirst\n"},
      {"append, none whole", PFTextOutputWay::kAppend, "old\n", false, "old\n"},
      {"append, none whole, new name", PFTextOutputWay::kAppend, nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("out.txt");
    ::unlink(path.c_str());
    if (c.before != nullptr) WriteFile(path, c.before);
    PFTextOutput output;
    ASSERT_EQ(PFTextOutputOpen(&output, path.c_str(), kTextOutputLabel, c.way), 0u);
    SBStream stream = nullptr;
    ASSERT_EQ(SBCreateOutputStream(&stream), 0u);
    SBAttachFile(output.file, stream);
    if (c.failAfterFirst) {
      ASSERT_EQ(SBWriteString(stream, "first\n"), 0u);
      ASSERT_EQ(SBEndRecord(stream), 0u);
    }
    ASSERT_EQ(SBWriteString(stream, "second, cut"), 0u);
    // The record is cut here: a failure comes before it ends (its bytes may reach the file).
    const int64_t whole = SBWholeRecordBytes(stream);
    SBFlushWrite(stream);
    SBCloseStream(stream);
    EXPECT_EQ(PFTextOutputFinish(&output, true, whole), 0u);
    if (c.after == nullptr) {
      EXPECT_FALSE(FileExists(path));
    } else {
      EXPECT_EQ(ReadFile(path), c.after);
    }
    EXPECT_NE(std::system(("ls -a '" + dir.path() + "' | grep -q '^\\.quorvex-'").c_str()), 0);
  }
}

TEST(PFTextOutput, OnlyRecordsInTheFileCountAsWhole) {
  TempDir dir;
  const std::string full = dir.File("full");
  if (!MakeCharDevice(full, kFullDevice)) GTEST_SKIP() << "no device node can be made here";
  const testsupport::QuietReports quiet;
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFileNamed(full.c_str(), &file, kPFWrite, 0, kTextOutputLabel, nullptr), 0u);
  SBStream stream = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&stream), 0u);
  SBAttachFile(file, stream);
  ASSERT_EQ(SBWriteString(stream, "a record"), 0u);
  EXPECT_EQ(SBEndRecord(stream), 403u);  // written at once, and the device is full
  EXPECT_EQ(SBWholeRecordBytes(stream), 0);  // so it is not in the file
  SBCloseStream(stream);
  gFirstErrorCode.store(0);
}

}  // namespace pf_output_test
