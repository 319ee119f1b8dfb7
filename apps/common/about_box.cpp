/*
 * Builds the about box. Its dialog templates, strings and pictures are registered with a UI
 * module. The main dialog holds a tab control that switches between an about page and a
 * product-info page, each a child dialog placed inside the tab. CAboutDlg::OnInitDialog hands the
 * tab control to CAboutTab, which creates both pages, grows the tab to fit the larger one and
 * shows only the first. Tab-change notifications arrive at CAboutDlg::OnTabChanged. Run destroys
 * the pages once the modal loop returns.
 */
#include "apps/common/about_box.h"

#include <algorithm>

#include "engine/version/module_version.h"
#include "apps/common/about_resources.h"
#include "apps/common/product.h"
#include "platform/ui/ui_shell.h"

namespace {

using K = UIItemKind;

void RegisterTemplates(UIModule module) {
  // Each item gives an id, kind, text, then x, y, width and height. An id of -1 marks a static
  // label that code never addresses.
  UIRegisterDialogTemplate(module, {kAboutTemplate, "", 340, 200,
                                    {{kAboutItemPicture, K::kPicture, "", 7, 7, 64, 64},
                                     {kAboutItemTab, K::kTab, "", 78, 7, 255, 162},
                                     {kUIIdOk, K::kDefaultButton, "OK", 283, 179, 50, 14}}});
  UIRegisterDialogTemplate(
      module, {kAboutPageTemplate, "", 245, 140,
               {{kAboutItemProductName, K::kStatic, "", 7, 7, 230, 10},
                {kAboutItemMaker, K::kStatic, kProductMaker, 7, 20, 230, 10},
                {-1, K::kStatic, "Website:", 7, 40, 36, 9},
                {kAboutItemWebLink, K::kStatic, kProductWebPage, 45, 40, 192, 9},
                {-1, K::kStatic, "E-mail:", 7, 53, 36, 9},
                {kAboutItemEmailLink, K::kStatic, kProductEmail, 45, 53, 192, 9},
                {-1, K::kStatic, "Support:", 7, 66, 36, 9},
                {kAboutItemSupportLink, K::kStatic, kProductSupportPage, 45, 66, 192, 9},
                {kAboutItemPageButton, K::kButton, "View license", 7, 88, 70, 14}}});
  UIRegisterDialogTemplate(
      module,
      {kProductInfoPageTemplate, "", 245, 140,
       {{kAboutItemInfoHeading, K::kStatic, "Product information", 7, 7, 230, 10},
        {kAboutItemVersion, K::kEdit, "", 7, 20, 230, 13, true, true},
        {kAboutItemUpdateHeading, K::kStatic, "Update", 7, 42, 230, 10},
        {-1, K::kStatic,
         "Ensure you are using the latest version of your software. Check for updates with "
         "the button below.",
         7, 55, 230, 20},
        {kAboutItemPageButton, K::kButton, "Updates...", 7, 80, 70, 14}}});
  UIRegisterDialogTemplate(module, {kLicenseTemplate, "VORN PDF End User License Agreement", 320,
                                    220,
                                    {{kLicenseItemText, K::kRichText, "", 7, 7, 306, 185},
                                     {kUIIdOk, K::kDefaultButton, "OK", 263, 199, 50, 14}}});
}

}  // namespace

void AboutRegisterResources(UIModule module) {
  RegisterTemplates(module);
  UIRegisterString(module, kAboutStringAbout, "About ");
  UIRegisterString(module, kAboutStringProductInfo, "Product Info");
  UIRegisterString(module, kAboutStringLanguage, "en");
  UIRegisterString(module, kAboutLicenseEnglish, kAboutLicenseEnglishHtml);
  UIRegisterString(module, kAboutLicenseGerman, kAboutLicenseGermanHtml);
  UIRegisterPicture(module, kAboutPictureDefault, kAboutPictureDefaultXpm,
                    kAboutPictureDefaultLines);
  UIRegisterPicture(module, kAboutPictureProgram, kAboutPictureProgramXpm,
                    kAboutPictureProgramLines);
}

// The default is used both when the string is missing and when it is empty.
std::string LoadStringDefault(UIModule module, int32_t stringId, const std::string& defaultText) {
  auto text = UILoadString(module, stringId);
  return text && !text->empty() ? *text : defaultText;
}

// Example: "1.2 [3]" becomes "1.23".
std::string CleanVersionText(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '[' && c != ']') clean += c;
  }
  return clean;
}

// The language comes from the module's string, falling back to "en".
std::string AboutUpdateAddress(UIModule module) {
  return std::string(kProductUpdatePage) + "?productid=" + kProductId +
         "&version=" + CleanVersionText(FormatModuleVersionString(0)) +
         "&os=win&lang=" + LoadStringDefault(module, kAboutStringLanguage, "en");
}

// About page.

const UIMessageMapEntry kAboutPageEntries[] = {
    UIOnCommand(kAboutItemPageButton, &CAboutTabAboutDlg::OnViewLicense),
    UIOnCommand(kAboutItemSupportLink, &CAboutTabAboutDlg::OnSupportClicked),
    UIOnCommand(kAboutItemEmailLink, &CAboutTabAboutDlg::OnEmailClicked),
    UIOnCommand(kAboutItemWebLink, &CAboutTabAboutDlg::OnWebClicked),
    UIOnCommand(kAboutItemSupportLink, &CAboutTabAboutDlg::OnSupportFocus, kUINotifySetFocus),
    UIOnCommand(kAboutItemEmailLink, &CAboutTabAboutDlg::OnEmailFocus, kUINotifySetFocus),
    UIOnCommand(kAboutItemWebLink, &CAboutTabAboutDlg::OnWebFocus, kUINotifySetFocus),
    UIOnCommand(kAboutItemSupportLink, &CAboutTabAboutDlg::OnSupportBlur, kUINotifyKillFocus),
    UIOnCommand(kAboutItemEmailLink, &CAboutTabAboutDlg::OnEmailBlur, kUINotifyKillFocus),
    UIOnCommand(kAboutItemWebLink, &CAboutTabAboutDlg::OnWebBlur, kUINotifyKillFocus),
};
UI_DEFINE_MESSAGE_MAP(CAboutTabAboutDlg, UIDialogClass, kAboutPageEntries)

CHyperLink& CAboutTabAboutDlg::Link(int32_t itemId) {
  // Any id other than the support or e-mail link maps to the web link.
  if (itemId == kAboutItemSupportLink) return support_;
  if (itemId == kAboutItemEmailLink) return email_;
  return web_;
}

bool CAboutTabAboutDlg::OnInitDialog() {
  UIDialogClass::OnInitDialog();
  support_.Attach(Window(), kAboutItemSupportLink);
  email_.Attach(Window(), kAboutItemEmailLink);
  web_.Attach(Window(), kAboutItemWebLink);
  UISetItemFont(Window(), kAboutItemProductName, 1, 0);
  UISetItemFont(Window(), kAboutItemMaker, 1, 0);
  UISetItemText(Window(), kAboutItemProductName, kProductName);
  // Only the e-mail link gets a separate target, formed from "mailto:" and the same address it
  // displays.
  email_.SetURL(std::string("mailto:") + kProductEmail);
  return true;
}

void CAboutTabAboutDlg::OnViewLicense() {
  // The license dialog runs modally with this page's window as its parent.
  CAboutLicenseTextDlg license(Module(), Window());
  license.DoModal();
}

// Product Info page.

const UIMessageMapEntry kInfoPageEntries[] = {
    UIOnCommand(kAboutItemPageButton, &CAboutTabProdInfoDlg::OnUpdates),
};
UI_DEFINE_MESSAGE_MAP(CAboutTabProdInfoDlg, UIDialogClass, kInfoPageEntries)

bool CAboutTabProdInfoDlg::OnInitDialog() {
  UIDialogClass::OnInitDialog();
  UISetItemFont(Window(), kAboutItemInfoHeading, 1, 0);
  UISetItemFont(Window(), kAboutItemUpdateHeading, 1, 0);
  const std::string version =
      std::string(kProductName) + " " + FormatModuleVersionString(kVersionStyleRevision);
  UISetItemText(Window(), kAboutItemVersion, version.c_str());
  return true;
}

void CAboutTabProdInfoDlg::OnUpdates() { UIShellOpen(AboutUpdateAddress(Module())); }

// Licence agreement.

bool CAboutLicenseTextDlg::OnInitDialog() {
  UIDialogClass::OnInitDialog();
  const int32_t id =
      ProductLanguageCode() == "DE" ? kAboutLicenseGerman : kAboutLicenseEnglish;
  UISetItemText(Window(), kLicenseItemText, UILoadString(Module(), id).value_or("").c_str());
  return true;
}

// Tab control.

void CAboutTab::PreSubclassWindow(UIWindow aboutBox, int32_t tabItemId) {
  aboutBox_ = aboutBox;
  tabItemId_ = tabItemId;
  const UIModule module = UIGetWindowModule(aboutBox);
  const std::string labels[2] = {LoadStringDefault(module, kAboutStringAbout, "About "),
                                 LoadStringDefault(module, kAboutStringProductInfo,
                                                   "Product Info")};
  for (int i = 0; i < 2; ++i) {
    // A failed tab insert is reported, but the page is still created.
    if (!UIInsertTab(aboutBox, tabItemId, i, labels[i])) {
      UIMessageBox(aboutBox, i == 0 ? "InsertItem 0 failed" : "InsertItem 1 failed", "", kUIMbOk);
    }
    // Only pages that were actually created count toward the largest width and height.
    if (pages_[static_cast<size_t>(i)]->CreateChild(aboutBox, tabItemId)) {
      const UIRect size = UIGetWindowRect(pages_[static_cast<size_t>(i)]->Window());
      widest_ = std::max(widest_, size.width);
      tallest_ = std::max(tallest_, size.height);
    }
  }
  UISetListSelection(aboutBox, tabItemId, 0);
  // The display area holds the largest page below the tab row (12 dialog units high).
  constexpr int32_t kTabRow = 14;
  // Example: if both pages measure 245 by 140, the tab grows to at least 249 by 158, i.e. 4 wider
  // and tall enough for the 14-unit tab row plus 4.
  if (auto rect = UIGetItemRect(aboutBox, tabItemId)) {
    rect->width = std::max(rect->width, widest_ + 4);
    rect->height = std::max(rect->height, tallest_ + kTabRow + 4);
    UIMoveItem(aboutBox, tabItemId, *rect);
  }
  for (int i = 0; i < 2; ++i) {
    UIWindow page = pages_[static_cast<size_t>(i)]->Window();
    const UIRect size = UIGetWindowRect(page);
    UIMoveWindow(page, {2, kTabRow, size.width, size.height});
    // Only the first page is shown and enabled, which matches shown_ = 0 and the selection set
    // above.
    UIShowWindow(page, i == 0);
    UIEnableWindow(page, i == 0);
  }
  shown_ = 0;
}

void CAboutTab::OnSelChange() {
  const int32_t selection = UIGetListSelection(aboutBox_, tabItemId_);
  // Out-of-range selections and reselecting the current page leave everything unchanged.
  if (selection < 0 || selection > 1 || selection == shown_) return;
  UIWindow old = pages_[static_cast<size_t>(shown_)]->Window();
  // The old page is disabled and hidden before the new one is enabled and shown, so exactly one
  // page is ever active.
  UIEnableWindow(old, 0);
  UIShowWindow(old, 0);
  UIWindow now = pages_[static_cast<size_t>(selection)]->Window();
  UIEnableWindow(now, 1);
  UIShowWindow(now, 1);
  shown_ = selection;
}

void CAboutTab::DestroyPages() {
  for (UIDialogClass* page : pages_) page->DestroyWindow();
}

// About box.

const UIMessageMapEntry kAboutEntries[] = {
    UIOnCommand(kAboutItemTab, &CAboutDlg::OnTabChanged, kUINotifyTabChanged),
};
UI_DEFINE_MESSAGE_MAP(CAboutDlg, UIDialogClass, kAboutEntries)

bool CAboutDlg::OnInitDialog() {
  UIDialogClass::OnInitDialog();
  tab_.PreSubclassWindow(Window(), kAboutItemTab);
  // A pictureId_ of zero, or one the module does not hold, falls back to the default picture.
  const bool havePicture = pictureId_ != 0 && UIFindPicture(Module(), pictureId_).has_value();
  UISetItemPicture(Window(), kAboutItemPicture, havePicture ? pictureId_ : kAboutPictureDefault);
  UISetWindowCaption(Window(),
                     LoadStringDefault(Module(), kAboutStringAbout, "About ") + kProductName);
  return true;
}

intptr_t CAboutDlg::Run() {
  const intptr_t result = DoModal();
  // The pages are destroyed after the modal loop, whatever result it returned.
  tab_.DestroyPages();
  return result;
}
