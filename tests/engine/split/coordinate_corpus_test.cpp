// The coordinate-file split of a long real document on its running headers, checked by
// independent tools: every fragment is sound, the fragments hold the source's pages in order,
// each carries the information entry of the page that opened it, and in update mode every link
// and bookmark leads to the fragment holding its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pdflib/coord/rect_text.h"
#include "tests/engine/split/coordinate_fixture.h"
#include "tests/engine/split/cross_link_check.h"
#include "tests/pdflib/coord/coord_fixture.h"

namespace coordinate_corpus_test {

using coordsplit::CoordinateSplitTest;
using splittest::Quoted;

constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";
// The running header: the section's number and title at the top right of every page.
const std::string kHeader = " 300 830 560 800";

struct Placed {
  std::string name;
  int first;  // 0-based page of the source
  int count;
};

class GeotopoHeaders : public CoordinateSplitTest {
 protected:
  // Runs the split of geotopo on its headers; the fragments, in page order.
  std::vector<Placed> Split(uint32_t updateMode, uint32_t paperSizeMode = 0) {
    sourcePath_ = testsupport::CorpusPath(kGeotopo);
    SplitJob* job = NewJob();
    const std::string rules = "splitontextchange" + kHeader + "\nprovidefilename" + kHeader +
                              "\nfillInfoDictEntry" + kHeader + " \"Subject\"\n";
    testsupport::WriteFile(Work() + "/headers.crd", rules);
    std::snprintf(job->secondPath, sizeof job->secondPath, "%s/headers.crd", Work().c_str());
    std::snprintf(job->outputPath, sizeof job->outputPath, "%s", Out().c_str());
    job->updateMode = updateMode;
    job->paperSizeMode = paperSizeMode;
    EXPECT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();

    // Where each fragment lies in the source, found by its first page's text.
    const std::vector<std::string> source = splittest::PageTexts(sourcePath_);
    std::vector<Placed> placed;
    for (const std::string& name : splittest::FilesIn(Out())) {
      const std::vector<std::string> texts = splittest::PageTexts(Out() + "/" + name);
      EXPECT_FALSE(texts.empty()) << name;
      if (texts.empty()) continue;
      const auto at = std::find(source.begin(), source.end(), texts[0]);
      EXPECT_NE(at, source.end()) << name;
      placed.push_back({name, static_cast<int>(at - source.begin()),
                        static_cast<int>(texts.size())});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.first < b.first; });
    return placed;
  }

  // The fragments, which cover the source in order, pass the cross-link check.
  void CheckJumps(const std::vector<Placed>& placed);

  static bool HaveAllTools() {
    return HaveTools() && doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") == 0;
  }
};

TEST_F(GeotopoHeaders, FragmentsFollowTheHeadersWithTheirOpeningPagesEntries) {
  if (!HaveAllTools()) GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  const std::vector<Placed> placed = Split(0);
  ASSERT_GT(placed.size(), 10u);

  // Together the fragments are the source's pages, in order, each once.
  const std::vector<std::string> source = splittest::PageTexts(sourcePath_);
  std::vector<std::string> joined;
  for (const Placed& fragment : placed) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + fragment.name)) << fragment.name;
    for (const std::string& text : splittest::PageTexts(Out() + "/" + fragment.name)) {
      joined.push_back(text);
    }
  }
  EXPECT_EQ(joined, source);

  // Each fragment's Subject is its opening page's header (the evaluation closes it with three
  // blanks); the header read here by the rectangle-text step on the source itself.
  const std::string script = Work() + "/subjects.py";
  testsupport::WriteFile(script,
                         "import sys, pikepdf\n"
                         "for path in sys.argv[1:]:\n"
                         "    info = pikepdf.open(path).docinfo\n"
                         "    print(bytes(info.get('/Subject', b'-')).hex())\n");
  std::string command = "/usr/bin/python3 " + Quoted(script);
  for (const Placed& fragment : placed) command += " " + Quoted(Out() + "/" + fragment.name);
  std::string output;
  ASSERT_EQ(doctest::RunCommand(command, &output), 0) << output;

  dstest::OpenedDoc document(sourcePath_);
  ASSERT_EQ(document.openResult(), 0u);
  auto records = coordtest::MakeRecords(1);
  records[0].code = kCPCmdExtractText;
  records[0].left = FixedFromDouble(300);
  records[0].top = FixedFromDouble(830);
  records[0].right = FixedFromDouble(560);
  records[0].bottom = FixedFromDouble(800);
  size_t line = 0;
  for (const Placed& fragment : placed) {
    ASSERT_EQ(CPGatherCoordinateRectText(document.doc(), fragment.first, records.data(), 1), 0u);
    // The value as written: UTF-16BE with its byte-order mark.
    std::string header = "feff";
    char hex[8];
    for (const char16_t* unit = records[0].foundText; *unit != 0; ++unit) {
      std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(*unit));
      header += hex;
    }
    const size_t end = output.find('\n', line);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(output.substr(line, end - line), header + "002000200020") << fragment.name;
    line = end + 1;
  }
}

TEST_F(GeotopoHeaders, UpdateModeFragmentsPointAtEachOther) {
  if (!HaveAllTools()) GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  const std::vector<Placed> placed = Split(1);
  ASSERT_GT(placed.size(), 10u);
  CheckJumps(placed);
}

// Every page of geotopo is A4: the paper-size mode gives one fragment, its jumps all its own.
TEST_F(GeotopoHeaders, PaperSizeUpdateModeGivesOneFragmentWithItsJumps) {
  if (!HaveAllTools()) GTEST_SKIP() << "qpdf, pdftotext and python3-pikepdf are needed";
  const std::vector<Placed> placed = Split(1, 1);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].name, "1_geotopo-117-pages-outlines_A4P_1.pdf");
  CheckJumps(placed);
}

void GeotopoHeaders::CheckJumps(const std::vector<Placed>& placed) {
  std::string arguments;
  int next = 0;
  for (const Placed& fragment : placed) {
    EXPECT_EQ(fragment.first, next) << fragment.name;
    next = fragment.first + fragment.count;
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + fragment.name)) << fragment.name;
    arguments += " " + Quoted(Out() + "/" + fragment.name + ":" + std::to_string(fragment.first) +
                              ":" + std::to_string(fragment.count));
  }
  EXPECT_EQ(next, 117);
  splittest::ExpectCrossLinksHold(Work(), sourcePath_, arguments);
}

}  // namespace coordinate_corpus_test
