/*
 * Exercises a registry kept per root in a file of its own. Keys are opened by backslash or slash
 * paths in any letter case, and binary, DWORD and string values are set and read back as raw
 * bytes. The store file is kept owner-only and is rewritten only when its text or its mode must
 * change. Deleting trees and listing subkeys are checked against keys that share a name prefix.
 * The machine root is read-only and is read from a text file under the home variable's system
 * folder, and the text format must parse back what it formats and refuse malformed input.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys/user_dirs.h"

namespace registry_test {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stores outlive a single test, so each test first clears the current user's Software tree
    // and, with an empty path, everything under the classes root; the tests only create keys below
    // these.
    RegDeleteTree(RegRoot::kCurrentUser, "Software");
    RegDeleteTree(RegRoot::kClassesRoot, "");
  }
};

// Copies the value's raw bytes into a string so comparisons see embedded zeros and 0xFF unchanged.
std::string Bytes(const RegValue& value) {
  return std::string(value.data.begin(), value.data.end());
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackAndNamesIgnoreCase) {
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\Kestrine", &key), kRegOk);
  // Bytes the text form must carry through: a zero, a line break, '=' that separates a name from
  // its value, and '%' that starts an escape.
  const uint8_t binary[] = {0, 1, '\n', '=', '%', 0xFF};
  const uint32_t dword = 0x01020304;
  const std::string text = "a=b [c] %20 \n\xC3\xA9";
  ASSERT_EQ(RegSetValue(key, "Bin", kRegBinary, binary, sizeof binary), kRegOk);
  ASSERT_EQ(RegSetValue(key, "Num", kRegDword, &dword, 4), kRegOk);
  // The empty name is a value name of its own, stored beside the others.
  ASSERT_EQ(RegSetValue(key, "", kRegSz, text.data(), text.size()), kRegOk);

  RegKey again;
  // Another spelling reaches the same key: a lower-case root segment, an upper-case child and '/'
  // in place of a backslash.
  ASSERT_EQ(RegOpenKey(RegRoot::kCurrentUser, "software/KESTRINE", &again), kRegOk);
  RegValue value;
  ASSERT_EQ(RegQueryValue(again, "bin", &value), kRegOk);
  EXPECT_EQ(value.type, kRegBinary);
  EXPECT_EQ(Bytes(value), std::string(reinterpret_cast<const char*>(binary), sizeof binary));
  ASSERT_EQ(RegQueryValue(again, "NUM", &value), kRegOk);
  EXPECT_EQ(value.type, kRegDword);
  // The DWORD comes back lowest byte first: 0x01020304 reads 04 03 02 01.
  EXPECT_EQ(Bytes(value), std::string("\x04\x03\x02\x01", 4));
  ASSERT_EQ(RegQueryValue(again, "", &value), kRegOk);
  EXPECT_EQ(value.type, kRegSz);
  EXPECT_EQ(Bytes(value), text);
  EXPECT_EQ(RegQueryValue(again, "missing", &value), kRegNotFound);
  // Parents exist as keys of their own.
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "Software", nullptr), kRegOk);
  // Creating Software\Kestrine made its parent but no other child; a null handle pointer is passed
  // where only the result code matters.
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "Software\\Other", nullptr), kRegNotFound);
}

TEST_F(RegistryTest, FileIsPrivateAndRootsAreSeparate) {
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "CLSID\\x", &key), kRegOk);
  ASSERT_EQ(RegSetValue(key, "v", kRegSz, "1", 1), kRegOk);
  struct stat info;
  // The classes root's store file is read/write for the owner only once a value is set.
  ASSERT_EQ(stat(RegStoreFile(RegRoot::kClassesRoot).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Each root keeps its own keys, so the same path under the current user is not found.
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "CLSID\\x", nullptr), kRegNotFound);
}

TEST_F(RegistryTest, AChangeThatChangesNothingLeavesTheFileAlone) {
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\Kestrine\\Same", &key), kRegOk);
  ASSERT_EQ(RegSetValue(key, "v", kRegSz, "1", 1), kRegOk);
  const std::string file = RegStoreFile(RegRoot::kCurrentUser);
  // A write puts a new file in the old one's place, so an unchanged inode number shows nothing was
  // written.
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  // The same key and value again: no new file takes the old one's place.
  ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\Kestrine\\Same", &key), kRegOk);
  ASSERT_EQ(RegSetValue(key, "v", kRegSz, "1", 1), kRegOk);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A file that others may read is written again, private, even when its text stays.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(RegSetValue(key, "v", kRegSz, "1", 1), kRegOk);
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  // A real change is written.
  ASSERT_EQ(RegSetValue(key, "v", kRegSz, "2", 1), kRegOk);
  RegValue value;
  ASSERT_EQ(RegQueryValue(key, "v", &value), kRegOk);
  EXPECT_EQ(Bytes(value), "2");
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  // Here before holds the file after the real change and after the one rewritten for its mode;
  // differing inodes show the rewrite.
  EXPECT_NE(before.st_ino, after.st_ino);
}

// Deleting software\a takes A and A\B, but AB, which only shares the letters, must stay: a match
// ends at a separator.
TEST_F(RegistryTest, DeleteTreeTakesKeysBelowOnly) {
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\A\\B", &key), kRegOk);
  ASSERT_EQ(RegCreateKey(RegRoot::kCurrentUser, "Software\\AB", &key), kRegOk);
  ASSERT_EQ(RegDeleteTree(RegRoot::kCurrentUser, "software\\a"), kRegOk);
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "Software\\A\\B", nullptr), kRegNotFound);
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "Software\\A", nullptr), kRegNotFound);
  EXPECT_EQ(RegOpenKey(RegRoot::kCurrentUser, "Software\\AB", nullptr), kRegOk);
}

// {B} is created before {A} and has a child that must not be listed; names come back sorted and
// spelled as created, and CLSIDX must not count under clsid.
TEST_F(RegistryTest, SubkeysAreTheDirectChildrenOnly) {
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "CLSID\\{B}\\InprocServer32", &key), kRegOk);
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "CLSID\\{A}", &key), kRegOk);
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "CLSIDX\\{C}", &key), kRegOk);
  std::vector<std::string> names;
  ASSERT_EQ(RegEnumSubkeys(RegRoot::kClassesRoot, "clsid", &names), kRegOk);
  EXPECT_EQ(names, (std::vector<std::string>{"{A}", "{B}"}));
  ASSERT_EQ(RegEnumSubkeys(RegRoot::kClassesRoot, "", &names), kRegOk);
  EXPECT_EQ(names, (std::vector<std::string>{"CLSID", "CLSIDX"}));
  ASSERT_EQ(RegEnumSubkeys(RegRoot::kClassesRoot, "CLSID\\{A}", &names), kRegOk);
  EXPECT_TRUE(names.empty());
  // Listing a key that does not exist fails rather than yielding an empty list.
  EXPECT_EQ(RegEnumSubkeys(RegRoot::kClassesRoot, "CLSID\\{Z}", &names), kRegNotFound);
}

TEST_F(RegistryTest, MachineKeysAreReadOnlyAndReadFromTheSystemFolder) {
  EXPECT_EQ(RegCreateKey(RegRoot::kLocalMachine, "Software\\Kestrine", nullptr),
            kRegAccessDenied);
  const std::string file = RegStoreFile(RegRoot::kLocalMachine);
  EXPECT_EQ(file, std::string(std::getenv(kQuorvexHomeVariable)) + "/system/machine.reg");
  std::filesystem::create_directories(std::string(std::getenv(kQuorvexHomeVariable)) + "/system");
  // The version header, a key line in brackets and a DWORD as eight hex digits, most significant
  // first.
  std::ofstream(file) << "QUORVEX-REGISTRY 1\n[Software\\Kestrine\\VORN Quorvex]\n"
                         "Limit=dword:0000012C\n";
  RegKey key;
  ASSERT_EQ(RegOpenKey(RegRoot::kLocalMachine, "Software\\Kestrine\\VORN Quorvex", &key), kRegOk);
  RegValue value;
  ASSERT_EQ(RegQueryValue(key, "limit", &value), kRegOk);
  // 0000012C stored lowest byte first gives 2C 01 00 00.
  EXPECT_EQ(Bytes(value), std::string("\x2C\x01\x00\x00", 4));
  // Even a key opened from the machine root refuses writes.
  EXPECT_EQ(RegSetValue(key, "x", kRegSz, "1", 1), kRegAccessDenied);
  std::remove(file.c_str());
}

TEST(RegistryTextTest, FormatAndParseAreInverse) {
  RegTree tree;
  // A value name with a line break, '=' and '%', and string data with a carriage return and a zero
  // byte, all need escaping to survive the text form.
  tree.keys["Software\\K"]["n\n=%"] = RegValue{kRegSz, {'a', '\r', 0}};
  tree.keys["Software\\K"]["d"] = RegValue{kRegDword, {1, 0, 0, 0}};
  // A key with no values must survive the round trip too, so the parsed tree holds two keys.
  tree.keys["Empty"];
  RegTree back;
  ASSERT_TRUE(RegParseTree(RegFormatTree(tree), &back));
  EXPECT_EQ(RegFormatTree(back), RegFormatTree(tree));
  EXPECT_EQ(back.keys.size(), 2u);
}

TEST(RegistryTextTest, ParserRefusesWhatItDoesNotKnow) {
  const char* const bad[] = {
      "",                                        // no header
      "QUORVEX-REGISTRY 2\n",                    // another version
      "QUORVEX-REGISTRY 1\nv=sz:x\n",            // a value before any key
      "QUORVEX-REGISTRY 1\n[K\nv=sz:x\n",        // an unclosed key
      "QUORVEX-REGISTRY 1\n[K]\nv=dword:123\n",  // a short DWORD
      "QUORVEX-REGISTRY 1\n[K]\nv=hex:ABC\n",    // half a byte
      "QUORVEX-REGISTRY 1\n[K]\nv=hex:GG\n",     // not hexadecimal
      "QUORVEX-REGISTRY 1\n[K]\nv=big:1\n",      // an unknown type
      "QUORVEX-REGISTRY 1\n[K]\nv=sz:%4\n",      // an escape cut short
      "QUORVEX-REGISTRY 1\n[K]\nv sz\n",         // no '='
      "QUORVEX-REGISTRY 1\n[K%]\n",              // a key escape cut short
  };
  for (const char* text : bad) {
    RegTree tree;
    EXPECT_FALSE(RegParseTree(text, &tree)) << text;
  }
}

}  // namespace registry_test
