// The temporary files beside a save's target: their names tell whose they are.
#include "pdflib/document/save_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/fixtures.h"

namespace save_target_test {

TEST(SaveTargetTempOwner, ReadsOnlyNamesOfItsOwnForm) {
  struct Case {
    std::string name;
    pid_t owner;
  };
  const Case cases[] = {
      {".quorvex-4711-0.tmp", 4711},
      {".quorvex-4711-12.tmp", 4711},
      {".quorvex-2147483647-4294967295.tmp", 2147483647},
      {".quorvex-2147483648-1.tmp", 0},  // beyond a process id
      {".quorvex-4711-4294967296.tmp", 0},
      {".quorvex-0-1.tmp", 0},
      {".quorvex-04711-1.tmp", 0},  // never written with a leading zero
      {".quorvex-4711-01.tmp", 0},
      {".quorvex-4711-1.tmpx", 0},
      {".quorvex-4711-1.tmp.pdf", 0},
      {"quorvex-4711-1.tmp", 0},
      {".quorvex-4711.tmp", 0},
      {".quorvex--1.tmp", 0},
      {".quorvex-4711-.tmp", 0},
      {".quorvex-47a1-1.tmp", 0},
      {".quorvex-+4711-1.tmp", 0},
      {".quorvex-move-4711-1", 0},
      {".quorvex-.tmp", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveTargetTempOwner(c.name.c_str()), c.owner) << c.name;
  EXPECT_EQ(SaveTargetTempOwner(nullptr), 0);
}

TEST(SaveTargetTempOwner, ATemporaryFileMadeHereIsThisProcesssOwn) {
  testsupport::TempDir dir;
  const std::string target = dir.File("out.pdf");
  SaveTarget save;
  ASSERT_EQ(SaveTargetPrepare(&save, target.c_str(), 0), 0u);
  const std::string temp = save.tempSystemPath;
  EXPECT_EQ(SaveTargetTempOwner(temp.substr(temp.rfind('/') + 1).c_str()), getpid()) << temp;
  SaveTargetRelease(&save);
}

}  // namespace save_target_test
