// The held-fragment list: adding, finding and reading entries, temporary names, clean-up and
// holding a fragment that the list cannot take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdflib/document/held.h"
#include "platform/text/utf8.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace held_list_test {

// Frees the list's contents with DobDocHeldListFree, then deletes the struct that NewList
// allocated with new.
struct ListDeleter {
  void operator()(DDHeldFragmentList* list) const {
    DobDocHeldListFree(list);
    delete list;
  }
};
using ListPtr = std::unique_ptr<DDHeldFragmentList, ListDeleter>;

// Every list is run through DobDocHeldListInit before any other call uses it.
ListPtr NewList() {
  ListPtr list(new DDHeldFragmentList);
  DobDocHeldListInit(list.get());
  return list;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(HeldList, SameFinalPathInAnyCaseOrWidthIsHeldOnce) {
  ListPtr list = NewList();
  // Add returns 1 when it stores the pair and 0 when it does not; a last argument of 1 marks both
  // paths as UTF-16.
  EXPECT_EQ(DobDocHeldListAdd(list.get(), u"/out/Ünïcode/A.pdf", u"/tmp/j/0-A.pdf", 1), 1);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), "/out/b.pdf", "/tmp/j/1-b.pdf", 0), 1);
  // These are the same two final paths with letters in other cases, one wide and one narrow; both
  // are refused as duplicates, so count stays 2.
  EXPECT_EQ(DobDocHeldListAdd(list.get(), u"/OUT/üNÏCODE/a.PDF", u"/tmp/j/2-a.pdf", 1), 0);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), "/OUT/B.PDF", "/tmp/j/3-b.pdf", 0), 0);
  EXPECT_EQ(list->count, 2);

  // Find matches a final path in another case and in the other width; a longer path that has a
  // stored path as its prefix does not match.
  EXPECT_EQ(DobDocHeldListFind(list.get(), "/out/\xC3\x9Cn\xC3\xAF" "code/a.pdf", 0), 1);
  EXPECT_EQ(DobDocHeldListFind(list.get(), u"/Out/B.pdf", 1), 1);
  EXPECT_EQ(DobDocHeldListFind(list.get(), "/out/c.pdf", 0), 0);
  EXPECT_EQ(DobDocHeldListFind(list.get(), "/out/b.pdf.pdf", 0), 0);
}

TEST(HeldList, GetCopiesTheEntryOnlyWhenItFits) {
  ListPtr list = NewList();
  ASSERT_EQ(DobDocHeldListAdd(list.get(), u"/out/a.pdf", u"/tmp/j/0-a.pdf", 1), 1);
  ASSERT_EQ(DobDocHeldListAdd(list.get(), "/out/b.pdf", "/tmp/j/1-b.pdf", 0), 1);

  char16_t finalPath[kDDHeldPathBytes / 2] = {};
  char16_t tempPath[kDDHeldPathBytes / 2] = {};
  uint32_t wide = 7;
  // Get copies both paths in the width they were added in and sets the wide flag; the byte count
  // is the size of each buffer.
  ASSERT_EQ(DobDocHeldListGet(list.get(), 0, finalPath, tempPath, sizeof finalPath, &wide), 1);
  EXPECT_EQ(std::u16string(finalPath), u"/out/a.pdf");
  EXPECT_EQ(std::u16string(tempPath), u"/tmp/j/0-a.pdf");
  EXPECT_EQ(wide, 1u);
  char narrowFinal[kDDHeldPathBytes] = {};
  char narrowTemp[kDDHeldPathBytes] = {};
  ASSERT_EQ(DobDocHeldListGet(list.get(), 1, narrowFinal, narrowTemp, sizeof narrowFinal, &wide),
            1);
  EXPECT_STREQ(narrowFinal, "/out/b.pdf");
  EXPECT_STREQ(narrowTemp, "/tmp/j/1-b.pdf");
  EXPECT_EQ(wide, 0u);

  struct Case {
    int32_t index;
    int32_t bytes;
  };
  // Each refused call must return 0 and leave both buffers and the flag unwritten.
  const Case refused[] = {
      {2, kDDHeldPathBytes},      // beyond count: the entry is empty
      {65535, kDDHeldPathBytes},  // the last slot, empty
      {65536, kDDHeldPathBytes},  // beyond the table
      {-1, kDDHeldPathBytes},     // negative
      {INT32_MIN, kDDHeldPathBytes},
      {1, 14},                    // "/tmp/j/1-b.pdf" needs 15 bytes with its terminator
      {1, 0},
      {1, -5},
  };
  for (const Case& c : refused) {
    char a[kDDHeldPathBytes] = "untouched";
    char b[kDDHeldPathBytes] = "untouched";
    uint32_t flag = 7;
    EXPECT_EQ(DobDocHeldListGet(list.get(), c.index, a, b, c.bytes, &flag), 0) << c.index;
    EXPECT_STREQ(a, "untouched");
    EXPECT_EQ(flag, 7u);
  }
  // 15 bytes just holds the 14-character temporary path and its terminator, and a null flag
  // pointer is accepted.
  EXPECT_EQ(DobDocHeldListGet(list.get(), 1, narrowFinal, narrowTemp, 15, nullptr), 1);
}

TEST(HeldList, PathsThatDoNotFitAreRefusedWhenAdded) {
  ListPtr list = NewList();
  // longest is 1 + (kDDHeldPathBytes - 2) bytes, which fills a kDDHeldPathBytes buffer together
  // with its terminator; the wide one fills kDDHeldPathBytes / 2 units in the same way, and one
  // more character fits in neither.
  const std::string longest = "/" + std::string(kDDHeldPathBytes - 2, 'n');  // 1023 bytes
  const std::u16string longestWide = u"/" + std::u16string(kDDHeldPathBytes / 2 - 2, u'w');
  EXPECT_EQ(DobDocHeldListAdd(list.get(), longest.c_str(), "/t/a", 0), 1);
  // A final path too long, a temporary path too long, a wide path too long and a null final path
  // are each refused, so only two entries are stored.
  EXPECT_EQ(DobDocHeldListAdd(list.get(), (longest + "x").c_str(), "/t/b", 0), 0);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), "/out/c.pdf", (longest + "x").c_str(), 0), 0);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), longestWide.c_str(), u"/t/d", 1), 1);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), (longestWide + u"x").c_str(), u"/t/e", 1), 0);
  EXPECT_EQ(DobDocHeldListAdd(list.get(), nullptr, "/t/f", 0), 0);
  EXPECT_EQ(list->count, 2);
  // What was added comes back whole.
  char finalPath[kDDHeldPathBytes] = {};
  char tempPath[kDDHeldPathBytes] = {};
  ASSERT_EQ(DobDocHeldListGet(list.get(), 0, finalPath, tempPath, kDDHeldPathBytes, nullptr), 1);
  EXPECT_EQ(std::string(finalPath), longest);
}

TEST(HeldList, AFullListIsReportedOnce) {
  ListPtr list = NewList();
  sbtest::ReportCapture capture;
  // The slots themselves play no part in the limit; the count alone says the list is full.
  list->count = kDDHeldFragmentEntries;
  EXPECT_EQ(DobDocHeldListAdd(list.get(), "/out/a.pdf", "/t/a.pdf", 0), 0);
  EXPECT_TRUE(capture.Reported(kErrTooManyHeld));
  // The first refused add reports the overflow and clears reportOverflow, so the second refused
  // add reports nothing more.
  EXPECT_EQ(list->reportOverflow, 0u);
  const std::string once = capture.Text();
  EXPECT_EQ(DobDocHeldListAdd(list.get(), "/out/b.pdf", "/t/b.pdf", 0), 0);
  EXPECT_EQ(capture.Text(), once);
  EXPECT_EQ(list->count, kDDHeldFragmentEntries);
}

TEST(HeldList, TemporaryNamesAreUniqueInTheRun) {
  ListPtr list = NewList();
  // The temporary path is the folder, a serial, a dash and the final path's base name. A trailing
  // slash on the folder is optional, and a backslash separates folders in the final path, so
  // z\part.pdf gives part.pdf. The serial counts up per list: 0, 1, 2.
  PFPath first = DobDocHeldListMakeTempPath(list.get(), "/tmp/job/", "/out/x/part.pdf", 0);
  PFPath second = DobDocHeldListMakeTempPath(list.get(), "/tmp/job", "/out/y/part.pdf", 0);
  PFPath third = DobDocHeldListMakeTempPath(list.get(), "/tmp/job/", u"/out/z\\part.pdf", 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_STREQ(first, "/tmp/job/0-part.pdf");
  EXPECT_STREQ(second, "/tmp/job/1-part.pdf");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(third)), u"/tmp/job/2-part.pdf");
  PFDestroyPath(first);
  PFDestroyPath(second);
  PFDestroyPath(third);
  // A name that could not be held is not made.
  const std::string longName = "/out/" + std::string(kDDHeldPathBytes, 'n') + ".pdf";
  // The refused name uses no serial, so the next two names below get 3 and then 4.
  EXPECT_EQ(DobDocHeldListMakeTempPath(list.get(), "/tmp/job/", longName.c_str(), 0), nullptr);

  // A final name at the file system's 255 bytes: the serial still fits, the name is cut at a
  // character boundary (here 3-byte characters).
  std::string han;
  for (int i = 0; i < 83; ++i) han += "\u6F22";
  // 83 three-byte characters are 249 bytes, and "_1.PDF" adds 6, so the base name is 255 bytes.
  // With the serial and dash in front it must be cut: the test requires the first 80 characters
  // (240 bytes) right after the serial, a result of at most 255 bytes, and no split character.
  const std::string atLimit = "/out/" + han + "_1.PDF";  // 255 bytes
  for (uint32_t wide : {0u, 1u}) {
    const std::u16string wideName = PlatformUtf8ToUtf16(atLimit);
    const void* name = wide ? static_cast<const void*>(wideName.c_str()) : atLimit.c_str();
    PFPath temp = DobDocHeldListMakeTempPath(list.get(), "/tmp/job/", name, wide);
    ASSERT_NE(temp, nullptr);
    const std::string text =
        wide ? PlatformUtf16ToUtf8(reinterpret_cast<const char16_t*>(temp)) : std::string(temp);
    const std::string base = text.substr(std::string("/tmp/job/").size());
    EXPECT_LE(base.size(), 255u) << base;
    EXPECT_EQ(base.rfind(std::to_string(3 + wide) + "-" + han.substr(0, 3 * 80), 0), 0u) << base;
    EXPECT_EQ(PlatformUtf16ToUtf8(PlatformUtf8ToUtf16(base)), base);  // no half character
    PFDestroyPath(temp);
  }
}

TEST(HeldList, CleanUpDeletesTemporaryFilesButLeavesTheirFolders) {
  testsupport::TempDir dir;
  const std::string job = dir.File("job");
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(job.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  testsupport::WriteFile(job + "/0-a.pdf", "a");
  testsupport::WriteFile(job + "/1-b.pdf", "b");
  testsupport::WriteFile(shared + "/0-c.pdf", "c");
  testsupport::WriteFile(shared + "/other.txt", "someone else's");

  ListPtr list = NewList();
  ASSERT_EQ(DobDocHeldListAdd(list.get(), "/out/a.pdf", (job + "/0-a.pdf").c_str(), 0), 1);
  const std::u16string wideTemp = u"" + std::u16string(job.begin(), job.end()) + u"/1-b.pdf";
  ASSERT_EQ(DobDocHeldListAdd(list.get(), u"/out/b.pdf", wideTemp.c_str(), 1), 1);
  ASSERT_EQ(DobDocHeldListAdd(list.get(), "/out/c.pdf", (shared + "/0-c.pdf").c_str(), 0), 1);
  // Already gone: no error.
  ASSERT_EQ(DobDocHeldListAdd(list.get(), "/out/d.pdf", (job + "/2-d.pdf").c_str(), 0), 1);
  // Free deletes each listed temporary file, narrow or wide. It leaves other files and both
  // folders alone, and afterwards no entry can be read or found, although count stays 4.
  ASSERT_EQ(DobDocHeldListFree(list.get()), 0u);

  // The job's folder is the job's to remove (a watched folder's next run holds files there).
  EXPECT_TRUE(IsFolder(job));
  EXPECT_TRUE(std::filesystem::is_empty(job));
  EXPECT_FALSE(testsupport::FileExists(shared + "/0-c.pdf"));
  EXPECT_TRUE(testsupport::FileExists(shared + "/other.txt"));
  EXPECT_TRUE(IsFolder(shared));
  EXPECT_EQ(list->count, 4);  // kept as it was
  char finalPath[kDDHeldPathBytes] = {};
  char tempPath[kDDHeldPathBytes] = {};
  EXPECT_EQ(DobDocHeldListGet(list.get(), 0, finalPath, tempPath, kDDHeldPathBytes, nullptr), 0);
  EXPECT_EQ(DobDocHeldListFind(list.get(), "/out/a.pdf", 0), 0);
}

TEST(HeldList, TemporaryNamesAreToldFromKeptOnesAndOthers) {
  testsupport::TempDir dir;
  ListPtr list = NewList();
  PFPath temp = DobDocHeldListMakeTempPath(list.get(), dir.path().c_str(), "/out/a-1.pdf", 0);
  ASSERT_NE(temp, nullptr);
  const std::string made = temp;
  PFDestroyPath(temp);
  // The name made for a-1.pdf must itself be recognised as temporary.
  EXPECT_EQ(DobDocHeldIsTempName(made.substr(made.rfind('/') + 1).c_str()), 1) << made;
  struct Case {
    const char* name;
    int temporary;
  };
  // A temporary name starts with one or more digits followed by a dash; text before the digits, a
  // missing dash, an empty string or null does not count.
  for (const Case& c : {Case{"0-a.pdf", 1}, Case{"12-x", 1}, Case{"7-", 1},
                        Case{"kept-0-a.pdf", 0}, Case{"a.pdf", 0}, Case{"12", 0},
                        Case{"-1-a.pdf", 0}, Case{"", 0}}) {
    EXPECT_EQ(DobDocHeldIsTempName(c.name), c.temporary) << c.name;
  }
  EXPECT_EQ(DobDocHeldIsTempName(nullptr), 0);
}

TEST(HeldList, HoldingAFinalPathTwiceLeavesTheSecondFileToTheCaller) {
  testsupport::TempDir dir;
  ListPtr list = NewList();
  testsupport::WriteFile(dir.File("0-a.pdf"), "first");
  testsupport::WriteFile(dir.File("1-a.pdf"), "second");
  const std::string finalPath = dir.File("a.pdf");
  // The first hold succeeds and keeps its file in the list. The second hold of the same final path
  // fails with kErrFileExists, adds no entry, and leaves its file and contents to the caller, and
  // the final path itself is never created.
  EXPECT_EQ(DobDocHoldFragment(list.get(), finalPath.c_str(), dir.File("0-a.pdf").c_str(), 0),
            0u);
  EXPECT_EQ(DobDocHoldFragment(list.get(), finalPath.c_str(), dir.File("1-a.pdf").c_str(), 0),
            kErrFileExists);
  EXPECT_EQ(list->count, 1);
  EXPECT_FALSE(testsupport::FileExists(finalPath));
  EXPECT_EQ(testsupport::ReadFile(dir.File("1-a.pdf")), "second");
}

}  // namespace held_list_test
