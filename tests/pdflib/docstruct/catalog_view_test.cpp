// The catalog view copy: viewer preferences, page layout and mode, and the open action pointed
// at the fragment's first page, with the kinds of open action a source may hold.
#include "pdflib/docstruct/catalog_view.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/error_numbers.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace catalog_view_test {

using navtest::CatalogValue;
using navtest::PdfText;
using navtest::RefNumber;
using navtest::Show;
using navtest::SourceAndFragment;
using navtest::ThreePageSource;

// A source whose catalog holds extra, with shared objects 20 (an indirect destination array)
// and 21 (an indirect array of numbers).
PdfText ViewSource(const std::string& extra) {
  PdfText pdf = ThreePageSource(extra);
  pdf.Object(20, "[4 0 R /Fit]");
  pdf.Object(21, "[1 2]");
  pdf.Object(22, "/UseOutlines");
  return pdf;
}

struct OpenActionCase {
  const char* name;
  const char* openAction;
  const char* expected;  // the fragment's /OpenAction
  friend void PrintTo(const OpenActionCase& c, std::ostream* out) { *out << c.name; }
};

class OpenActionCopy : public ::testing::TestWithParam<OpenActionCase> {};

TEST_P(OpenActionCopy, PointsAtTheFragmentsFirstPage) {
  SourceAndFragment docs(ViewSource(std::string("/OpenAction ") + GetParam().openAction));
  ASSERT_EQ(DSCopyCatalogView(docs.src(), docs.dst()), 0u);
  const DobObject* action = CatalogValue(docs.dst(), "OpenAction");
  EXPECT_EQ(Show(docs.dst(), action), GetParam().expected);
  // Always a direct copy of the fragment's own.
  ASSERT_NE(action, nullptr);
  EXPECT_NE(action->type, static_cast<uint32_t>(DobRef));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenActionCopy,
    ::testing::Values(
        OpenActionCase{"Array", "[3 0 R /XYZ 0 792 0]", "[0 /XYZ 0 792 0]"},
        OpenActionCase{"IndirectArray", "20 0 R", "[0 /Fit]"},
        OpenActionCase{"ArrayWithIntegerPage", "[2 /Fit]", "[2 /Fit]"},
        OpenActionCase{"GoTo", "<< /S /GoTo /D [5 0 R /Fit] >>", "<< /S /GoTo /D [0 /Fit] >>"},
        OpenActionCase{"GoToIndirectD", "<< /S /GoTo /D 20 0 R >>",
                       "<< /S /GoTo /D [0 /Fit] >>"},
        OpenActionCase{"GoToByString", "<< /S /GoTo /D (chap1) >>",
                       "<< /S /GoTo /D (chap1) >>"},
        OpenActionCase{"GoToByName", "<< /S /GoTo /D /chap1 >>", "<< /S /GoTo /D /chap1 >>"},
        OpenActionCase{"JavaScript", "<< /S /JavaScript /JS (app.alert\\(1\\);) >>",
                       "<< /S /JavaScript /JS (app.alert(1);) >>"},
        OpenActionCase{"ChainedGoTo",
                       "<< /S /URI /URI (u) /Next << /S /GoTo /D [4 0 R /Fit] >> >>",
                       "<< /S /URI /URI (u) /Next << /S /GoTo /D [0 /Fit] >> >>"},
        OpenActionCase{"IndirectMember", "<< /S /Named /N /Print /X 21 0 R >>",
                       "<< /S /Named /N /Print /X [1 2] >>"},
        // A named destination given directly: valid, kept as it is.
        OpenActionCase{"Name", "/chap1", "/chap1"},
        OpenActionCase{"String", "(go)", "(go)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  const char* extra;
  ErrorNumber expected;
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class CatalogViewFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CatalogViewFailure, GivesTheError) {
  SourceAndFragment docs(ViewSource(GetParam().extra));
  sbtest::ReportCapture capture;
  EXPECT_EQ(DSCopyCatalogView(docs.src(), docs.dst()), GetParam().expected);
  // A failure is reported where it is found.
  EXPECT_TRUE(capture.Reported(GetParam().expected)) << capture.Text();
  EXPECT_EQ(CatalogValue(docs.dst(), "OpenAction"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogViewFailure,
    ::testing::Values(
        FailureCase{"ViewerPreferencesNotDictionary", "/ViewerPreferences [1]", kErrDictExpected},
        FailureCase{"PageLayoutNotName", "/PageLayout (SinglePage)", kErrNameExpected},
        FailureCase{"PageModeNotName", "/PageMode 1", kErrNameExpected}),
    [](const auto& info) { return std::string(info.param.name); });

// An open action that cannot be copied only costs the fragment its open action: one warning in
// the status log, no error, and the rest of the view is copied.
TEST(CatalogView, AnOpenActionThatCannotBeCopiedIsLeftOutWithAWarning) {
  for (const char* action : {"3", "true", "<< /S /GoTo /D 7 >>", "null"}) {
    SourceAndFragment docs(ViewSource(std::string("/PageLayout /OneColumn /OpenAction ") + action));
    sbtest::ReportCapture capture;
    EXPECT_EQ(DSCopyCatalogView(docs.src(), docs.dst()), 0u) << action;
    EXPECT_EQ(CatalogValue(docs.dst(), "OpenAction"), nullptr) << action;
    EXPECT_EQ(Show(docs.dst(), CatalogValue(docs.dst(), "PageLayout")), "/OneColumn");
    const std::string log = capture.Text();
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    if (std::string(action) != "null") {
      EXPECT_NE(log.find("Warning: The document's open action could not be copied"),
                std::string::npos)
          << action;
    }
  }
}

TEST(CatalogView, ViewerSettingsAreCopied) {
  SourceAndFragment docs(ViewSource(
      "/ViewerPreferences << /HideToolbar true /Direction /R2L /PrintPageRange 21 0 R >> "
      "/PageLayout /TwoColumnLeft /PageMode 22 0 R"));
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyCatalogView(docs.src(), dst), 0u);
  const DobObject* preferences = CatalogValue(dst, "ViewerPreferences");
  // The indirect array is the fragment's own object, not the source's number 21.
  EXPECT_EQ(Show(dst, preferences),
            "<< /HideToolbar true /Direction /R2L /PrintPageRange [1 2] >>");
  EXPECT_EQ(Show(dst, CatalogValue(dst, "PageLayout")), "/TwoColumnLeft");
  EXPECT_EQ(Show(dst, CatalogValue(dst, "PageMode")), "/UseOutlines");
  EXPECT_EQ(CatalogValue(dst, "OpenAction"), nullptr);
}

TEST(CatalogView, AbsentKeysLeaveTheCatalogAlone) {
  SourceAndFragment docs(ViewSource("/PageLayout null"));
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyCatalogView(docs.src(), dst), 0u);
  for (const char* key : {"ViewerPreferences", "PageLayout", "PageMode", "OpenAction"}) {
    EXPECT_EQ(CatalogValue(dst, key), nullptr) << key;
  }
}

TEST(CatalogView, ReplacesAnEarlierValue) {
  SourceAndFragment docs(ViewSource("/PageMode /FullScreen"));
  DobDoc dst = docs.dst();
  ASSERT_EQ(DobDictPutNameByKeyName("PageMode", "UseNone", dst->catalog, 0, dst->catalogHeap,
                                    dst),
            0u);
  ASSERT_EQ(DSCopyCatalogView(docs.src(), dst), 0u);
  EXPECT_EQ(Show(dst, CatalogValue(dst, "PageMode")), "/FullScreen");
}

}  // namespace catalog_view_test
