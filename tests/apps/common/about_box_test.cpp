/*
 * Drives the about dialog headless: a scripted UI layer calls back as each dialog template opens,
 * and the test checks items and plays clicks, tab picks and Escape inside that callback. The
 * fixture registers the about resources under its own module before each case. Run records what
 * the licence dialog showed and every message box text, so a test can check them after the dialog
 * returns. The cases cover the caption, tabs and pages, fallbacks for empty strings and an unknown
 * picture, which licence text the locale variables pick, and the update address handed to the
 * opener found first on PATH.
 */
#include "apps/common/about_box.h"
#include "engine/version/module_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "apps/common/product.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace about_box_test {

using testsupport::EnvScope;

// Each test registers the about box under a module of its own.
class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { AboutRegisterResources(&module_); }
  // The char is used only by its address, so each fixture instance gets a module handle of its
  // own.
  UIModule Module() { return &module_; }

  // Runs the about box; play gets the box and its tab control's pages.
  intptr_t Run(const std::function<void(UIWindow, CAboutDlg&)>& play, int32_t picture = 113) {
    // Built before the script so the callbacks can capture it by reference; it lives until Run
    // returns.
    CAboutDlg about(Module(), picture, nullptr);
    UIHeadlessScript script;
    script.dialog = [&](UIWindow w, UIModule, int32_t id) {
      if (id == kAboutTemplate) {
        play(w, about);
      } else if (id == kLicenseTemplate) {
        // Each licence dialog adds its text and caption, then is closed with OK at once so the
        // about box keeps running.
        licenseTexts.push_back(UIItemText(w, kLicenseItemText));
        licenseCaption = UIGetWindowCaption(w);
        UIUserClick(w, kUIIdOk);
      }
    };
    // Any message box is recorded and answered with OK, so no case blocks on one.
    script.messageBox = [&](UIWindow, const std::string& text, const std::string&, uint32_t) {
      boxes.push_back(text);
      return kUIIdOk;
    };
    // The script is installed only for the life of this scope, which ends after about.Run returns.
    UIScopedHeadlessScript scope(std::move(script));
    return about.Run();
  }

  // These collect across runs in one case; a case that runs the box several times clears them
  // itself.
  std::vector<std::string> licenseTexts;
  std::string licenseCaption;
  std::vector<std::string> boxes;

 private:
  char module_ = 'a';
};

// One entry per tab page, index 0 the About page and 1 Product Info: 1 only when the page is both
// visible and enabled.
std::vector<int> ShownPages(CAboutDlg& about) {
  std::vector<int> shown;
  for (int i = 0; i < 2; ++i) {
    UIWindow page = about.Tab().Page(i).Window();
    shown.push_back(UIIsWindowVisible(page) && UIIsWindowEnabled(page) ? 1 : 0);
  }
  return shown;
}

TEST_F(AboutBoxTest, CaptionTabsPagesAndVersion) {
  EXPECT_EQ(Run([](UIWindow w, CAboutDlg& about) {
              EXPECT_EQ(UIGetWindowCaption(w), "About VORN PDF Quorvex");
              EXPECT_EQ(UIGetListEntries(w, kAboutItemTab),
                        (std::vector<std::string>{"About ", "Product Info"}));
              EXPECT_EQ(UIGetItemPicture(w, kAboutItemPicture), 113);
              UIWindow info = about.Tab().Page(1).Window();
              UIWindow page = about.Tab().Page(0).Window();
              EXPECT_EQ(UIGetHostItem(page), kAboutItemTab);
              EXPECT_EQ(UIGetWindowOwner(page), w);
              EXPECT_EQ(UIItemText(info, kAboutItemVersion),
                        "VORN PDF Quorvex " + FormatModuleVersionString(kVersionStyleRevision));
              EXPECT_TRUE(UIIsItemReadOnly(info, kAboutItemVersion));
              EXPECT_TRUE(UIIsItemBold(info, kAboutItemInfoHeading));
              EXPECT_EQ(UIItemText(page, kAboutItemProductName), "VORN PDF Quorvex");
              EXPECT_TRUE(UIIsItemBold(page, kAboutItemMaker));
              // One page shown and enabled after every change, picked again or not.
              EXPECT_EQ(ShownPages(about), (std::vector<int>{1, 0}));
              // The list repeats tabs (1 then 1, 0 then 0), so picking the tab already shown must
              // leave it shown.
              for (int tab : {1, 1, 0, 1, 0, 0}) {
                UIUserPickTab(w, kAboutItemTab, tab);
                // For tab 1 this expects {0, 1}: the picked page on, the other off.
                EXPECT_EQ(ShownPages(about), (std::vector<int>{tab == 0, tab == 1}));
              }
              // There is no third tab, so picking index 2 returns 0.
              EXPECT_EQ(UIUserPickTab(w, kAboutItemTab, 2), 0);
              UIUserClick(w, kUIIdOk);
            }),
            kUIIdOk);
}

// Empty registered strings still give the built-in tab texts, and picture 4242 falls back to
// kAboutPictureDefault.
TEST_F(AboutBoxTest, MissingOrEmptyStringsAndPictureFallBack) {
  UIRegisterString(Module(), kAboutStringAbout, "");
  UIRegisterString(Module(), kAboutStringProductInfo, "");
  Run(
      [](UIWindow w, CAboutDlg&) {
        EXPECT_EQ(UIGetWindowCaption(w), "About VORN PDF Quorvex");
        EXPECT_EQ(UIGetListEntries(w, kAboutItemTab),
                  (std::vector<std::string>{"About ", "Product Info"}));
        EXPECT_EQ(UIGetItemPicture(w, kAboutItemPicture), kAboutPictureDefault);
        UIPressEscape(w);
      },
      4242);
  // A non-empty about string becomes the caption's prefix, with the product name after it.
  UIRegisterString(Module(), kAboutStringAbout, "Info: ");
  Run([](UIWindow w, CAboutDlg&) {
    EXPECT_EQ(UIGetWindowCaption(w), "Info: VORN PDF Quorvex");
    UIPressEscape(w);
  }, 0);
}

TEST_F(AboutBoxTest, TheAgreementIsGermanOnlyForDE) {
  const std::pair<const char*, bool> cases[] = {
      {"de_DE.UTF-8", true}, {"de", true},  {"DE_AT", true}, {"den", true},
      {"en_US.UTF-8", false}, {"C", false}, {"", false},
  };
  // Both licence texts are read from the module's own strings, so each case can compare against
  // the stored HTML.
  const std::string german = *UILoadString(Module(), kAboutLicenseGerman);
  const std::string english = *UILoadString(Module(), kAboutLicenseEnglish);
  EXPECT_NE(german, english);
  // As the cases show, any LANG starting with de in either case picks German, even "den";
  // everything else, the empty value included, picks English.
  for (const auto& [lang, isGerman] : cases) {
    SCOPED_TRACE(lang);
    // LC_ALL and LC_MESSAGES are unset so that only LANG decides.
    EnvScope all("LC_ALL", nullptr);
    EnvScope messages("LC_MESSAGES", nullptr);
    EnvScope language("LANG", lang);
    licenseTexts.clear();
    Run([](UIWindow, CAboutDlg& about) {
      // The About page's button opens the licence dialog, which the script closes with OK.
      UIUserClick(about.Tab().Page(0).Window(), kAboutItemPageButton);
      UIPressEscape(about.Window());
    });
    ASSERT_EQ(licenseTexts.size(), 1u);
    EXPECT_EQ(licenseTexts[0], isGerman ? german : english);  // the HTML as stored
    EXPECT_EQ(licenseCaption, "VORN PDF End User License Agreement");
  }
  // LC_ALL is set too here, and its German value wins over an English LANG.
  EnvScope all("LC_ALL", "de_DE.UTF-8");
  EnvScope language("LANG", "en_US");
  EXPECT_EQ(ProductLanguageCode(), "DE");
}

TEST_F(AboutBoxTest, UpdatesOpensTheUpdateAddress) {
  SetModuleVersion(2, 1, 0, 15);
  testsupport::TempDir bin;
  // The script found first on PATH writes its first argument, with no newline, to the url file.
  testsupport::WriteFile(bin.File("xdg-open"),
                         "#!/bin/sh\nprintf '%s' \"$1\" > '" + bin.File("url") + "'\n");
  chmod(bin.File("xdg-open").c_str(), 0700);
  EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  Run([](UIWindow w, CAboutDlg& about) {
    // The Product Info page is hidden at first, so a click on its button returns 0 and opens
    // nothing.
    EXPECT_EQ(UIUserClick(about.Tab().Page(1).Window(), kAboutItemPageButton), 0);  // hidden
    UIUserPickTab(w, kAboutItemTab, 1);
    UIUserClick(about.Tab().Page(1).Window(), kAboutItemPageButton);
    UIPressEscape(about.Window());
  });
  EXPECT_EQ(testsupport::ReadFile(bin.File("url")),
            "https://www.kestrine.example/quorvex/update/?productid=quorvex&version=2.1.0.15"
            "&os=win&lang=en");
  // Spaces and brackets are dropped: " 1.2 [3] " becomes "1.23".
  EXPECT_EQ(CleanVersionText(" 1.2 [3] "), "1.23");
}

}  // namespace about_box_test
