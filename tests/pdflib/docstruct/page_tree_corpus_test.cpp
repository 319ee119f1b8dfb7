// Every page of every sample PDF is found with what it inherits, compared with independent
// readers: qpdf for the page count, a pikepdf script for boxes, rotation and resources.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_tree_corpus_test {

// Runs a shell command and collects its standard output in 4096-byte reads until fread returns 0.
// The status is what pclose returns, or -1 with empty output when the pipe cannot be opened;
// callers take any nonzero status as the tool being unavailable.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  *status = pclose(pipe);
  return out;
}

// Only the file's path decides this: any path containing "encrypted" is expected to be refused at
// open.
bool Encrypted(const std::string& path) { return path.find("encrypted") != std::string::npos; }

// One page as the script reports it: eleven whitespace-separated fields per page, read in the
// order declared here.
struct Expected {
  uint32_t page = 0;
  double media[4] = {};  // left bottom right top
  double crop[4] = {};
  int32_t rotation = 0;
  long resources = -1;  // object number; 0 direct; -1 none
};

std::vector<Expected> ReadExpected(const std::string& path, bool* ok) {
  const std::string script =
      std::string(QUORVEX_SOURCE_DIR) + "/tests/pdflib/docstruct/page_attributes.py";
  int status = 0;
  // Standard error is discarded, so a failing script shows only through its exit status and short
  // output.
  const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' 2>/dev/null";
  std::istringstream lines(RunCommand(command, &status));
  std::vector<Expected> pages;
  *ok = status == 0;
  Expected e;
  // Parsing stops at the first record that does not yield all eleven fields, so a short record
  // ends the list; the caller then checks the list's size against the page count.
  while (lines >> e.page >> e.media[0] >> e.media[1] >> e.media[2] >> e.media[3] >> e.crop[0] >>
         e.crop[1] >> e.crop[2] >> e.crop[3] >> e.rotation >> e.resources) {
    pages.push_back(e);
  }
  return pages;
}

// Fixed values are 16.16, so each is divided by 65536; the tolerance is two units of the last
// place. For example, 40108032 / 65536 is exactly 612.
void ExpectBox(const DSRect& box, const double expected[4]) {
  const Fixed actual[4] = {box.left, box.bottom, box.right, box.top};
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(std::fabs(actual[i] / 65536.0 - expected[i]), 2.0 / 65536.0) << "corner " << i;
  }
}

class CorpusPages : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusPages, EveryPageIsFoundWithWhatItInherits) {
  const std::string path = testsupport::CorpusPath(GetParam());
  sbtest::ReportCapture reports;
  dstest::OpenedDoc file(path);
  // Encrypted files return before qpdf or the script runs, so only the refusal is checked.
  if (Encrypted(path)) {
    EXPECT_NE(file.openResult(), 0u);  // refused at open
    return;
  }
  ASSERT_EQ(file.openResult(), 0u);

  int status = 0;
  const std::string npages = RunCommand("qpdf --show-npages '" + path + "' 2>/dev/null", &status);
  // Any qpdf failure, not only a missing binary, skips the rest of the test.
  if (status != 0) GTEST_SKIP() << "qpdf is not available";
  int32_t count = -1;
  ASSERT_EQ(DSGetPageCount(file.doc(), &count), 0u);
  EXPECT_EQ(count, std::atoi(npages.c_str()));

  bool ok = false;
  const std::vector<Expected> expected = ReadExpected(path, &ok);
  if (!ok) GTEST_SKIP() << "python3 with pikepdf is not available";
  ASSERT_EQ(expected.size(), static_cast<size_t>(count));

  // In order (each lookup resumes where the one before stopped, with and without the cursor)
  // and backwards (each lookup walks from the root).
  for (int pass = 0; pass < 3; ++pass) {
    // Pass 1 runs with the page cursor on; passes 0 and 2 run with it off.
    dstest::PageCursorScope cursor(pass == 1 ? 1 : 0);
    for (int32_t n = 0; n < count; ++n) {
      // Pass 2 walks backwards; with count 3 it asks for 2, 1, then 0.
      const int32_t i = pass == 2 ? count - 1 - n : n;
      SCOPED_TRACE("page " + std::to_string(i) + " pass " + std::to_string(pass));
      const Expected& want = expected[static_cast<size_t>(i)];
      dsPage page = nullptr;
      ASSERT_EQ(DSAcquirePage(file.doc(), i, &page), 0u);
      DobObject* entry = nullptr;
      EXPECT_EQ(DSGetPageDict(page, &entry), 0u);
      EXPECT_EQ(DobGetRawValue(entry), want.page);
      DSRect box{};
      EXPECT_EQ(DSGetMediaBox(page, &box), 0u);
      ExpectBox(box, want.media);
      EXPECT_EQ(DSGetCropBox(page, &box), 0u);
      ExpectBox(box, want.crop);
      int32_t degrees = -1;
      EXPECT_EQ(DSGetPageRotation(page, &degrees), 0u);
      EXPECT_EQ(degrees, want.rotation);
      DobObject* resources = nullptr;
      const ErrorNumber resourcesResult = DSGetPageResources(page, &resources);
      // The script's -1 means no /Resources is found on the page or its ancestors, and the lookup
      // must then fail with kErrBadResources.
      if (want.resources < 0) {
        EXPECT_EQ(resourcesResult, kErrBadResources);
      } else {
        EXPECT_EQ(resourcesResult, 0u);
        // A direct resource dictionary maps to 0, matching the script's 0.
        const long number =
            DobIsRef(resources) ? static_cast<long>(DobGetRawValue(resources)) : 0;
        EXPECT_EQ(number, want.resources);
      }
      DobObject pageRef = DobNullValue();
      DobInitRef(&pageRef, want.page);
      int32_t index = -1;
      EXPECT_EQ(DSPageIndexOf(&pageRef, file.pagesHeap(), file.doc(), &index), 0u);
      EXPECT_EQ(index, i);
      EXPECT_EQ(DSReleasePage(page), 0u);
    }
  }
  // A null out pointer gives kErrNullParameter even at the index one past the last page.
  EXPECT_EQ(DSAcquirePage(file.doc(), count, nullptr), kErrNullParameter);
  dsPage none = nullptr;
  EXPECT_EQ(DSAcquirePage(file.doc(), count, &none), kErrPageOutOfRange);
  // No pages-tree error may be reported by any of the three passes.
  EXPECT_FALSE(reports.Reported(kErrPagesTree));
}

// Keeps the file's basename and turns each non-alphanumeric byte into '_', so "dir/a-b.pdf"
// becomes "a_b_pdf".
std::string CorpusName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(info.param.find_last_of('/') + 1);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPages, ::testing::ValuesIn(testsupport::CorpusFiles()),
                         CorpusName);

}  // namespace page_tree_corpus_test
