// Names of the coordinate-file split that page text begins: never a hidden file, while the
// names a coordinate file types itself are kept as typed.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/split/coordinate_fixture.h"

namespace coordinate_names_test {

namespace fs = std::filesystem;
using coordsplit::CoordinateSplitTest;
using coordsplit::kRect;
using FileTexts = std::vector<std::pair<std::string, std::string>>;

const std::string kNameFromPageText =
    "splitontextchange" + kRect + "\nprovidefilename" + kRect + "\n";

// The pages of the committed page-text-dot-names.pdf, one label each, in page order:
// ".hidden", "..\..\up", "..x", "....." and "Plain".
TEST_F(CoordinateSplitTest, NamesThatPageTextStartsNeverStartWithADot) {
  struct Case {
    const char* what;
    std::string coordinates;
    int32_t digits;
    FileTexts files;  // name and the label its page shows
  };
  const std::string typed = "splitontextchange" + kRect +
                            "\nProvideBaseFileName 0 0 0 0 \".typed\"\n";
  const std::vector<Case> cases = {
      {"names from page text",
       kNameFromPageText,
       0,
       {{"Plain.pdf", "Plain"},
        {"_._.._up.pdf", "..\\..\\up"},
        {"_.x.pdf", "..x"},
        {"_hidden.pdf", ".hidden"},
        {"untitled.pdf", "....."}}},
      // A number after the name cannot make dots alone a hidden name either.
      {"names from page text with a number",
       kNameFromPageText,
       1,
       {{"Plain5.pdf", "Plain"},
        {"_._.._up2.pdf", "..\\..\\up"},
        {"_.x3.pdf", "..x"},
        {"_hidden1.pdf", ".hidden"},
        {"untitled4.pdf", "....."}}},
      {"a typed name keeps its dot",
       typed,
       0,
       {{".typed.pdf", ".hidden"},
        {".typed_1.pdf", "..\\..\\up"},
        {".typed_2.pdf", "..x"},
        {".typed_3.pdf", "....."},
        {".typed_4.pdf", "Plain"}}},
      // Typed text first, page text after it: the typed start decides, here an empty one.
      {"page text after an empty typed start",
       "splitontextchange" + kRect + "\nProvideBaseFileName 0 0 0 0 \"\"\n" +
           "AddToFileNameTextInBox" + kRect + "\n",
       0,
       {{"Plain.pdf", "Plain"},
        {"_._.._up.pdf", "..\\..\\up"},
        {"_.x.pdf", "..x"},
        {"_hidden.pdf", ".hidden"},
        {"untitled.pdf", "....."}}},
      {"page text after a typed start",
       "splitontextchange" + kRect + "\nProvideBaseFileName 0 0 0 0 \"p\"\n" +
           "AddToFileNameTextInBox" + kRect + "\n",
       0,
       {{"p......pdf", "....."},
        {"p.._.._up.pdf", "..\\..\\up"},
        {"p..x.pdf", "..x"},
        {"p.hidden.pdf", ".hidden"},
        {"pPlain.pdf", "Plain"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    fs::create_directories(Out());
    SplitJob* job = JobFor(splittest::Fixture("page-text-dot-names.pdf"), c.coordinates);
    job->digits = c.digits;
    job->nextNumber = 1;
    const size_t logBefore = reports_->Text().size();
    ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
    const std::string log = reports_->Text().substr(logBefore);
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    if (!HaveTools()) continue;
    EXPECT_EQ(splittest::WrittenFiles(Out()), c.files);
  }
}

}  // namespace coordinate_names_test
