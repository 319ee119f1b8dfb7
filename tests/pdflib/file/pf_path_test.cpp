/*
 * Tests path creation against its length limits and the error report it logs, copying a path's
 * text into a bounded buffer, and building temporary paths. A temporary path is a folder joined to
 * a base name; the folder comes from the argument, then TMPDIR, then /tmp. Narrow and wide paths
 * share one PFPath type, so WideOf reads the wide ones back as char16_t text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "pdflib/file/pf.h"
#include "tests/pdflib/errors/status_log_capture.h"
#include "tests/support/scopes.h"

namespace pf_path_test {

// Only meaningful for a path created with the wide flag set to 1; a narrow path's bytes would be
// read in pairs.
std::u16string WideOf(PFPath path) { return reinterpret_cast<const char16_t*>(path); }

using testsupport::EnvScope;

TEST(PFPathTest, HoldsTextUpToTheBlockAndRefusesLonger) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  // Exactly kPFPathMaxNarrow characters is the longest accepted, and one more is refused further
  // down; the wide limit is tested the same way.
  const std::string narrow(kPFPathMaxNarrow, 'n');
  PFPath path = PFCreatePath(narrow.c_str(), 0, __LINE__, __FILE__);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), narrow);
  PFDestroyPath(path);

  const std::u16string wide(kPFPathMaxWide, u'\u00e9');
  path = PFCreatePath(wide.c_str(), 1, __LINE__, __FILE__);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(WideOf(path), wide);
  PFDestroyPath(path);
  EXPECT_EQ(log.Content(), "");

  const std::string tooLong(kPFPathMaxNarrow + 1, 'n');
  EXPECT_EQ(PFCreatePath(tooLong.c_str(), 0, 42, "caller.cpp"), nullptr);
  const std::u16string tooLongWide(kPFPathMaxWide + 1, u'w');
  EXPECT_EQ(PFCreatePath(tooLongWide.c_str(), 1, 43, "caller.cpp"), nullptr);
  // Each refusal logs error 404 with the file and line passed in by the caller (42 and 43), not
  // the location of this test.
  EXPECT_EQ(log.Content(),
            "\r\nError: Bad filename. (404)  from source code caller.cpp line 42\r\n  \r\n\r\n"
            "\r\nError: Bad filename. (404)  from source code caller.cpp line 43\r\n  \r\n\r\n");
  EXPECT_EQ(PFCreatePath(nullptr, 0, __LINE__, __FILE__), nullptr);
  PFDestroyPath(nullptr);  // a warning only
}

// With size 5, four characters plus the terminator fit, giving "/a/b". A null path or buffer
// returns 100 and a zero size returns 101.
TEST(PFPathTest, GetPathTextCopiesAtMostSizeMinusOne) {
  PFPath path = PFCreatePath("/a/bcdef.pdf", 0, __LINE__, __FILE__);
  char buffer[8];
  EXPECT_EQ(PFGetPathText(path, buffer, 5), 0u);
  EXPECT_STREQ(buffer, "/a/b");
  EXPECT_EQ(PFGetPathText(path, buffer, 1), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(PFGetPathText(nullptr, buffer, 8), 100u);
  EXPECT_EQ(PFGetPathText(path, nullptr, 8), 100u);
  EXPECT_EQ(PFGetPathText(path, buffer, 0), 101u);
  PFDestroyPath(path);
}

struct TempCase {
  const char* name;
  const char* tmpdir;  // null: unset
  const char* folder;
  const char* path;
  const char* expected;
};

// The base name is whatever follows the last / or \. A given folder is used verbatim, so "/jobs"
// and "x/a.pdf" give "/jobsa.pdf". A null or empty folder falls back to TMPDIR, which gets a slash
// if it lacks one. An unset or empty TMPDIR falls back to /tmp/.
TEST(PFPathTest, TempPathIsFolderAndBaseName) {
  const TempCase cases[] = {
      {"given folder", "/env/", "/jobs/1/", "C:\\out\\sub\\a.pdf", "/jobs/1/a.pdf"},
      {"no separator added", nullptr, "/jobs", "x/a.pdf", "/jobsa.pdf"},
      {"TMPDIR with slash", "/var/tmp/", nullptr, "/in/b.pdf", "/var/tmp/b.pdf"},
      {"TMPDIR without slash", "/var/tmp", "", "b.pdf", "/var/tmp/b.pdf"},
      {"no TMPDIR", nullptr, nullptr, "dir\\c.pdf", "/tmp/c.pdf"},
      {"empty TMPDIR", "", nullptr, "c.pdf", "/tmp/c.pdf"},
      {"path ends in separator", nullptr, "/f/", "dir/", "/f/"},
  };
  for (const auto& c : cases) {
    EnvScope env("TMPDIR", c.tmpdir);
    PFPath path = PFCreateTempPath(c.path, 0, c.folder);
    ASSERT_NE(path, nullptr) << c.name;
    EXPECT_STREQ(path, c.expected) << c.name;
    PFDestroyPath(path);
  }
}

TEST(PFPathTest, WideTempPathWidensTheFolder) {
  PFPath path = PFCreateTempPath(u"D:\\x\\\u00e9t\u00e9.pdf", 1, "/tmp/caf\xc3\xa9/");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(WideOf(path), u"/tmp/caf\u00e9/\u00e9t\u00e9.pdf");
  PFDestroyPath(path);
}

// The folder is 3002 characters, so the joined path is cut: 1023 narrow characters, or 511 wide
// units.
TEST(PFPathTest, TempPathIsClampedToItsBuffer) {
  const std::string folder = "/" + std::string(3000, 'f') + "/";
  PFPath path = PFCreateTempPath("a.pdf", 0, folder.c_str());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::strlen(path), 1023u);
  PFDestroyPath(path);
  path = PFCreateTempPath(u"a.pdf", 1, folder.c_str());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(WideOf(path).size(), 511u);
  PFDestroyPath(path);
  EXPECT_EQ(PFCreateTempPath(nullptr, 0, "/x/"), nullptr);
}

}  // namespace pf_path_test
