// The temporary files beside a save's target: their names tell whose they are.
#include "pdflib/document/save_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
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

// A held fragment's temporary file goes in the step that publishes its final file, so an end
// at once never finds both; a save that fails leaves it, the fragment's only copy.
TEST(SaveTargetAlsoRemoves, TheHeldCopyGoesOnlyWithAPublishedSave) {
  testsupport::TempDir dir;
  const std::string held = dir.File("0-a.pdf");
  struct Case {
    const char* name;
    std::string target;
    bool published;
  };
  const Case cases[] = {
      {"published", dir.File("a.pdf"), true},
      {"refused", "/proc/quorvex-no-such-folder/a.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(held, "held");
    DobDoc document = nullptr;
    ASSERT_EQ(DobDocNew(&document), 0u);
    {
      const ReportMuteScope quiet;  // the refused save's report is no news here
      const DobDocSaveAlsoRemoves alsoRemoves(held);
      EXPECT_EQ(DobDocSaveAs(document, c.target.c_str(), 0) == 0, c.published);
    }
    DobDocClose(document, 1);
    EXPECT_EQ(testsupport::FileExists(c.target), c.published);
    EXPECT_EQ(testsupport::FileExists(held), !c.published);
    // The scope is over: a later save removes nothing.
    if (c.published) {
      testsupport::WriteFile(held, "held");
      ASSERT_EQ(DobDocNew(&document), 0u);
      EXPECT_EQ(DobDocSaveAs(document, dir.File("b.pdf").c_str(), 0), 0u);
      DobDocClose(document, 1);
      EXPECT_TRUE(testsupport::FileExists(held));
    }
  }
}

}  // namespace save_target_test
