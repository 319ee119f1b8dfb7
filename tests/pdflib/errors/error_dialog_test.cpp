/*
 * Checks the error report dialog against a headless UI with a scripted user. Each fixture test
 * registers the command-line template, has PlayUser install a script that reads item texts or
 * presses controls once the dialog opens, then calls a report function. It checks the button
 * number returned, the texts the user saw and what reached the status log. TearDown resets the
 * script and unregisters the template, so no test sees another's user. The last test compares the
 * item lists of both template styles directly, without showing a dialog.
 */
#include "pdflib/errors/error_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/ui/ui_headless.h"
#include "tests/pdflib/errors/status_log_capture.h"

namespace error_dialog_test {

// Runs reports against the command-line template with a scripted user.
class ErrorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers under a null module, the same key TearDown unregisters.
    UIRegisterDialogTemplate(nullptr,
                             GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  }
  void TearDown() override {
    UIResetHeadlessScript();
    UIUnregisterDialogTemplate(nullptr, kErrorReportDialogId);
  }
  void PlayUser(std::function<void(UIWindow)> user) {
    // The script's first callback runs when a dialog opens; it checks that the dialog is the error
    // report before handing the window to the test's user.
    UISetHeadlessScript({[user](UIWindow w, UIModule, int32_t templateId) {
                           EXPECT_EQ(templateId, kErrorReportDialogId);
                           user(w);
                         },
                         {},
                         {}});
  }
  SilentModeScope silent_{0};
};

TEST_F(ErrorDialogTest, ShowsTheReportInItsItems) {
  std::map<int32_t, std::string> texts;
  PlayUser([&](UIWindow w) {
    for (int32_t id : {kErrorItemMessage, kErrorItemText, kErrorItemDetail, kErrorItemNumber,
                       kErrorItemLine, kErrorItemSourceFile, kErrorItemUnused, kErrorItemButton1}) {
      texts[id] = UIItemText(w, id);
    }
    UIPressButton(w, kErrorItemButton1);
  });
  EXPECT_EQ(ReportErrorDetailedAnsi(403, nullptr, 77, "C:\\dev\\PFCalls.cpp", "The system cannot",
                                    "in.pdf", nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(texts[kErrorItemMessage], "IO Error");
  EXPECT_EQ(texts[kErrorItemText], "The system cannot");
  EXPECT_EQ(texts[kErrorItemDetail], "in.pdf");
  EXPECT_EQ(texts[kErrorItemNumber], "Error Number: 403");
  EXPECT_EQ(texts[kErrorItemLine], "Line Number: 77");
  EXPECT_EQ(texts[kErrorItemSourceFile], "Source File: PFCalls.cpp");
  EXPECT_EQ(texts[kErrorItemUnused], "");
  EXPECT_EQ(texts[kErrorItemButton1], "OK");
}

TEST_F(ErrorDialogTest, ButtonsShowTheirTextsAndOnlyButtonsEndTheReport) {
  std::map<int32_t, std::pair<std::string, int>> buttons;
  bool stillOpen = false;
  PlayUser([&](UIWindow w) {
    for (int32_t id : {kErrorItemButton1, kErrorItemButton2, kErrorItemButton3,
                       kErrorItemButton4}) {
      buttons[id] = {UIItemText(w, id), UIIsItemVisible(w, id)};
    }
    // Escape, the close box and a press on an id that is no button must all leave the dialog open;
    // stillOpen records that before button 4 ends it.
    UIPressEscape(w);
    UIClickClose(w);
    UIPressButton(w, 1234);
    stillOpen = UIIsDialogEnded(w) == 0;
    UIPressButton(w, kErrorItemButton4);
  });
  // A null first text leaves OK, an empty third text keeps Button3 hidden with its template text,
  // and pressing Skip returns 4.
  EXPECT_EQ(ReportErrorDetailedAnsi(108, nullptr, 1, "x.cpp", "", "", nullptr, "Retry", "",
                                    "Skip"),
            4);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(buttons[kErrorItemButton1], std::make_pair(std::string("OK"), 1));
  EXPECT_EQ(buttons[kErrorItemButton2], std::make_pair(std::string("Retry"), 1));
  EXPECT_EQ(buttons[kErrorItemButton3], std::make_pair(std::string("Button3"), 0));
  EXPECT_EQ(buttons[kErrorItemButton4], std::make_pair(std::string("Skip"), 1));
}

TEST_F(ErrorDialogTest, EachButtonGivesItsResult) {
  struct Case {
    int32_t button;
    int result;
  };
  // Button k must return k, whatever texts the four buttons carry.
  for (const Case c : {Case{kErrorItemButton1, 1}, Case{kErrorItemButton2, 2},
                       Case{kErrorItemButton3, 3}, Case{kErrorItemButton4, 4}}) {
    // The lambda takes c by reference, which holds because the report call in the same iteration
    // runs the script.
    PlayUser([&](UIWindow w) { UIPressButton(w, c.button); });
    EXPECT_EQ(ReportErrorDetailedAnsi(102, nullptr, 1, "x.cpp", "t", "d", "One", "Two", "Three",
                                      "Four"),
              c.result)
        << c.button;
  }
}

TEST_F(ErrorDialogTest, WideDetailIsShownInFullAndLoggedAsUtf8) {
  StatusLogCapture log;
  std::u16string detail;
  // 700 repeats of a two-byte, a four-byte (surrogate pair) and a one-byte character: 2800 UTF-16
  // units that the item must show whole.
  for (int i = 0; i < 700; ++i) detail += u"\u00e9\U0001F600/";
  std::u16string shown;
  PlayUser([&](UIWindow w) {
    shown = UIItemTextWide(w, kErrorItemDetail);
    UIPressButton(w, kErrorItemButton1);
  });
  EXPECT_EQ(ReportErrorDetailed(403, nullptr, 5, "pf.cpp", "Cannot open", detail.c_str(), nullptr,
                                nullptr, nullptr, nullptr, 1),
            1);
  EXPECT_EQ(shown, detail);
  std::string utf8;
  for (int i = 0; i < 700; ++i) utf8 += "\xc3\xa9\xf0\x9f\x98\x80/";
  // In UTF-8 each repeat takes 7 bytes, 4900 in all; the log holds the text, two spaces, that
  // detail, then two line breaks.
  EXPECT_NE(log.Content().find("Cannot open  " + utf8 + "\r\n\r\n"), std::string::npos);
}

TEST_F(ErrorDialogTest, ShownReportIsAlsoLogged) {
  StatusLogCapture log;
  PlayUser([&](UIWindow w) { UIPressButton(w, kErrorItemButton1); });
  ::testing::internal::CaptureStderr();
  ReportError(701, 4, "xref.cpp");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The whole log content is compared, so any change in the report's log format fails here.
  EXPECT_EQ(log.Content(),
            "\r\nError: XRef table errror.  File may be corrupt. (701)  from source code xref.cpp "
            "line 4\r\n  \r\n\r\n");
}

// The comparable fields of a template item; the defaulted == lets two vectors of them be compared
// whole.
struct TemplateItem {
  int32_t id;
  UIItemKind kind;
  std::string text;
  bool visible;
  bool operator==(const TemplateItem&) const = default;
};

std::vector<TemplateItem> ItemsOf(const UIDialogTemplate& dialog) {
  std::vector<TemplateItem> items;
  for (const auto& item : dialog.items) {
    items.push_back({item.id, item.kind, item.text, item.visible});
  }
  return items;
}

TEST(ErrorDialogTemplateTest, BothVariantsCarryTheReportItems) {
  // The report items in template order: seven empty static texts, OK as the default button, and
  // buttons 2 to 4 hidden with placeholder texts.
  const std::vector<TemplateItem> reportItems = {
      {1034, UIItemKind::kStatic, "", true},         {1015, UIItemKind::kStatic, "", true},
      {1019, UIItemKind::kStatic, "", true},         {1010, UIItemKind::kStatic, "", true},
      {1011, UIItemKind::kStatic, "", true},         {1012, UIItemKind::kStatic, "", true},
      {1018, UIItemKind::kStatic, "", true},         {1, UIItemKind::kDefaultButton, "OK", true},
      {1013, UIItemKind::kButton, "Button2", false}, {1016, UIItemKind::kButton, "Button3", false},
      {1017, UIItemKind::kButton, "Button4", false},
  };
  const auto commandLine = GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp);
  EXPECT_EQ(commandLine.id, 137);
  EXPECT_EQ(commandLine.caption, "Error");
  EXPECT_EQ(ItemsOf(commandLine), reportItems);

  const auto windowed = GetErrorReportDialogTemplate(ErrorReportDialogStyle::kWindowedApp);
  EXPECT_EQ(windowed.id, 137);
  EXPECT_EQ(windowed.caption, "VORN Quorvex - An error has occurred");
  // The windowed variant keeps id 137 but adds three group boxes with id -1 in front of the same
  // report items in the same order.
  std::vector<TemplateItem> expected = {
      {-1, UIItemKind::kGroupBox, "Error Description", true},
      {-1, UIItemKind::kGroupBox, "More Information", true},
      {-1, UIItemKind::kGroupBox, "Debugging information", true},
  };
  expected.insert(expected.end(), reportItems.begin(), reportItems.end());
  EXPECT_EQ(ItemsOf(windowed), expected);
}

}  // namespace error_dialog_test
