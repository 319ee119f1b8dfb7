/*
 * Drives the PDF file choosers headlessly: a scripted file-dialog callback records each request in
 * request_ and returns a chosen path or nothing. The tests check the request fields, the path
 * handed back, and the extension added on save. A cancel, a missing script or an over-long answer
 * gives 102, and a null output pointer gives 100.
 */
#include <gtest/gtest.h>

#include <optional>

#include "pdflib/file/pf.h"
#include "platform/ui/ui_headless.h"

namespace pf_choose_test {

class PFChooseTest : public ::testing::Test {
 protected:
  // The headless script is process-wide, so it is reset after each test to keep one test's answer
  // from reaching the next.
  void TearDown() override { UIResetHeadlessScript(); }
  void Answer(std::optional<std::string> answer) {
    UISetHeadlessScript({{}, {}, [this, answer](const UIFileDialog& request) {
                           request_ = request;
                           return answer;
                         }});
  }
  UIFileDialog request_;
};

TEST_F(PFChooseTest, OpenChooserHandsOutTheChosenPath) {
  Answer("/data/in.pdf");
  PFPath path = nullptr;
  ASSERT_EQ(PFChoosePdfFile(&path, 0, "Choose a PDF file"), 0u);
  EXPECT_STREQ(path, "/data/in.pdf");
  // The chooser allocates the path, and PFDestroyPath hands it back.
  PFDestroyPath(path);
  EXPECT_FALSE(request_.save);
  EXPECT_EQ(request_.title, "Choose a PDF file");
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"PDF files (*.pdf)", "*.pdf"}, {"Any Files (*.*)", "*.*"}};
  EXPECT_EQ(request_.filters, filters);
  EXPECT_EQ(request_.filterIndex, 0);
  EXPECT_EQ(request_.defaultExtension, "pdf");
  EXPECT_TRUE(request_.mustExist);
  // The chooser limits the dialog's chosen name to 260 characters.
  EXPECT_EQ(request_.maxChars, 260);
}

TEST_F(PFChooseTest, CancelNoScriptAndNullOutput) {
  PFPath path = nullptr;
  Answer(std::nullopt);
  EXPECT_EQ(PFChoosePdfFile(&path, 0, "t"), 102u);
  EXPECT_EQ(PFChooseSavePdfFile(&path, "t", "x"), 102u);
  UIResetHeadlessScript();
  EXPECT_EQ(PFChoosePdfFile(&path, 0, "t"), 102u);
  // After three failed choices the output pointer is still null.
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(PFChoosePdfFile(nullptr, 0, "t"), 100u);
  EXPECT_EQ(PFChooseSavePdfFile(nullptr, "t", "x"), 100u);
  // The 305-character answer exceeds the name buffer, so the choice fails with 102 rather than
  // being cut.
  Answer("/" + std::string(300, 'p') + ".pdf");  // longer than the name buffer
  EXPECT_EQ(PFChoosePdfFile(&path, 0, "t"), 102u);
}

TEST_F(PFChooseTest, SaveChooserAddsTheExtensionWhenMissing) {
  struct Case {
    const char* chosen;
    const char* path;
  };
  // The extension check ignores case, so .PDF and .Pdf are kept, while .txt is not a PDF extension
  // and gets .pdf appended after it.
  const Case cases[] = {
      {"/o/frag", "/o/frag.pdf"},
      {"/o/frag.PDF", "/o/frag.PDF"},
      {"/o/frag.Pdf", "/o/frag.Pdf"},
      {"/o/frag.txt", "/o/frag.txt.pdf"},
  };
  for (const auto& c : cases) {
    Answer(c.chosen);
    PFPath path = nullptr;
    ASSERT_EQ(PFChooseSavePdfFile(&path, "Save fragments as", "frag"), 0u);
    EXPECT_STREQ(path, c.path);
    PFDestroyPath(path);
  }
  // request_ holds only the last request, the one from the final case.
  EXPECT_TRUE(request_.save);
  EXPECT_TRUE(request_.overwritePrompt);
  EXPECT_EQ(request_.initialName, "frag");
  EXPECT_EQ(request_.title, "Save fragments as");
  EXPECT_EQ(request_.defaultExtension, "pdf");
}

TEST_F(PFChooseTest, LongInitialNameIsCutToTheBuffer) {
  Answer(std::nullopt);
  PFPath path = nullptr;
  const std::string name(1000, 'i');
  PFChooseSavePdfFile(&path, "t", name.c_str());
  // The initial name is cut to 263 characters before the dialog sees it, even though this dialog
  // is cancelled.
  EXPECT_EQ(request_.initialName, std::string(263, 'i'));
}

}  // namespace pf_choose_test
