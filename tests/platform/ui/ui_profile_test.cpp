/*
 * Checks the profile functions that keep settings as key=value lines under [section] headers, both
 * on real files under $TMPDIR/profile-test and, through UIProfileSet and UIProfileFind, on
 * strings. Section and key names match without regard to case, and reading gives the default only
 * when the key or file is missing. Writing changes only the line it sets, ending it with CRLF, and
 * leaves other lines as they were.
 */
#include "platform/ui/ui_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ui_profile_test {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// TempPath("") names the shared folder itself, with a trailing slash.
std::string TempPath(const char* name) {
  return std::string(std::getenv("TMPDIR")) + "/profile-test/" + name;
}

struct Lookup {
  const char* text;
  const char* key;
  const char* expected;  // null: the default
};

TEST(UIProfile, GetStringFindsKeysWithoutCaseAndTakesOffQuotesAndBlanks) {
  // Cases cover CRLF, blanks around key and value, both quote kinds, a key in another section or
  // before any header, a commented-out key, an empty value (found, not defaulted) and a value
  // holding '=' past the first.
  const Lookup cases[] = {
      {"[UserSettings]\r\nLogging=1\r\n", "logging", "1"},
      {"[usersettings]\nKEY = spaced value  \n", "Key", "spaced value"},
      {"[UserSettings]\nKey=\"quoted\"\n", "Key", "quoted"},
      {"[UserSettings]\nKey='a'\n", "Key", "a"},
      {"[Other]\nKey=x\n[UserSettings]\nZ=1\n", "Key", nullptr},
      {"[UserSettings]\n;Key=comment\n", "Key", nullptr},
      {"[UserSettings]\nKey=\n", "Key", ""},
      {"Key=outside\n[UserSettings]\n", "Key", nullptr},
      {"[UserSettings]\nKey=a=b\n", "Key", "a=b"},
  };
  const std::string path = TempPath("lookup.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(UIProfileWriteString(path, "x", "y", "z"), 1);  // makes the folder
    // The stream truncates the file, so each case's text replaces the last one whole.
    std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_EQ(UIProfileGetString(path, "UserSettings", c.key, "default"),
              c.expected != nullptr ? c.expected : "default");
  }
}

TEST(UIProfile, GetIntReadsLeadingDigitsAndGivesTheDefaultOnlyWhenMissing) {
  const std::pair<const char*, int32_t> cases[] = {
      {"42", 42}, {"-7", -7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"0x1F", 31}, {" 9 ", 9}};
  const std::string path = TempPath("ints.ini");
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    ASSERT_EQ(UIProfileWriteString(path, "S", "N", value), 1);
    EXPECT_EQ(UIProfileGetInt(path, "S", "N", 555), expected);
  }
  EXPECT_EQ(UIProfileGetInt(path, "S", "Missing", 555), 555);
  EXPECT_EQ(UIProfileGetInt(TempPath("none.ini"), "S", "N", 9999), 9999);
}

TEST(UIProfile, WriteKeepsOtherKeysAndCommentsAndReplacesTheFileWhole) {
  const std::string path = TempPath("keep.ini");
  ASSERT_EQ(UIProfileWriteString(path, "x", "y", "z"), 1);
  std::ofstream(path, std::ios::binary)
      << "; my comment\n[Other]\nA=1\n\n[userSETTINGS]\nlogging=0\nKeep=yes\n\n[Tail]\nB=2\n";
  ASSERT_EQ(UIProfileWriteInt(path, "UserSettings", "Logging", 1), 1);
  ASSERT_EQ(UIProfileWriteString(path, "UserSettings", "New", "v"), 1);
  ASSERT_EQ(UIProfileWriteString(path, "Fresh", "K", ""), 1);
  // Rewritten and added lines end in CRLF while untouched ones keep LF; Logging replaces logging
  // in place with the caller's spelling, New goes after the section's last key and before its
  // blank line, and the missing Fresh section goes at the end.
  EXPECT_EQ(ReadAll(path),
            "; my comment\n[Other]\nA=1\n\n[userSETTINGS]\nLogging=1\r\nKeep=yes\nNew=v\r\n\n"
            "[Tail]\nB=2\n[Fresh]\r\nK=\r\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The file is owner-only (0600) and its folder 0700.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(TempPath("").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(UIProfile, FirstWriteOfANewFileAndAFolderThatCannotBeMade) {
  const std::string path = TempPath("new/first.ini");
  ASSERT_EQ(UIProfileWriteString(path, "UserSettings", "ControlFile", ""), 1);
  ASSERT_EQ(UIProfileWriteInt(path, "UserSettings", "Destination", 0), 1);
  EXPECT_EQ(ReadAll(path), "[UserSettings]\r\nControlFile=\r\nDestination=0\r\n");
  // A plain file where the folder should be means the folder cannot be made, so the write reports
  // 0.
  std::ofstream(TempPath("blocker"), std::ios::binary) << "file";
  EXPECT_EQ(UIProfileWriteString(TempPath("blocker/x.ini"), "S", "K", "V"), 0);
}

}  // namespace ui_profile_test

namespace ui_profile_test {

// Found by fuzzing: a section header that is the file's last line, without a line end, had
// the new key appended onto it.
TEST(UIProfile, ASetAfterALastLineWithoutItsEndStartsANewLine) {
  // Text after the header on the same line still counts as the header, as the Find below shows;
  // the missing line end is added before the new key.
  const std::string set = UIProfileSet("[UserSettings]junk", "UserSettings", "Key", "v");
  EXPECT_EQ(set, "[UserSettings]junk\r\nKey=v\r\n");
  EXPECT_EQ(UIProfileFind(set, "usersettings", "key"), "v");
  EXPECT_EQ(UIProfileSet("[A]\nX=1", "B", "K", "v"), "[A]\nX=1\r\n[B]\r\nK=v\r\n");
  EXPECT_EQ(UIProfileSet("[A]\nX=1", "A", "Y", "2"), "[A]\nX=1\r\nY=2\r\n");
}

}  // namespace ui_profile_test
