// The about box: a picture, and a tab control with an About page (product, maker, links, the
// licence agreement) and a Product Info page (version, updates button). Shared by the front
// ends; each registers its resources (AboutRegisterResources) under its own module.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "apps/common/hyperlink.h"
#include "platform/ui/ui_dialog_class.h"

enum : int32_t {
  kAboutTemplate = 14102,
  kAboutPageTemplate = 14129,
  kProductInfoPageTemplate = 14131,
  kLicenseTemplate = 15070,

  kAboutItemPicture = 15160,
  kAboutItemTab = 15000,
  kAboutItemProductName = 15030,
  kAboutItemMaker = 15153,
  kAboutItemSupportLink = 15005,
  kAboutItemEmailLink = 15004,
  kAboutItemWebLink = 15031,
  kAboutItemPageButton = 15126,  // "View license" and "Updates..."
  kAboutItemInfoHeading = 15154,
  kAboutItemUpdateHeading = 15155,
  kAboutItemVersion = 15003,
  kLicenseItemText = 15000,

  kAboutStringAbout = 14007,
  kAboutStringProductInfo = 14009,
  kAboutStringLanguage = 14022,
  kAboutLicenseEnglish = 14111,
  kAboutLicenseGerman = 14136,

  kAboutPictureDefault = 15038,
  kAboutPictureProgram = 113,
};

// Templates, strings, agreement texts and the about pictures under module.
void AboutRegisterResources(UIModule module);

// The string resource, or defaultText when it is missing or empty.
std::string LoadStringDefault(UIModule module, int32_t stringId, const std::string& defaultText);
// The text without blanks, '[' and ']'.
std::string CleanVersionText(const std::string& text);
// The update page's address with the product id, version, system and language.
std::string AboutUpdateAddress(UIModule module);

class CAboutTabAboutDlg : public UIDialogClass {
 public:
  explicit CAboutTabAboutDlg(UIModule module) : UIDialogClass(module, kAboutPageTemplate) {}
  const UIMessageMap* GetMessageMap() const override;
  bool OnInitDialog() override;
  void OnViewLicense();
  CHyperLink& Link(int32_t itemId);

  // Notifications of the three links.
  void OnLinkClicked(int32_t itemId) { Link(itemId).OnClicked(); }
  void OnSupportClicked() { OnLinkClicked(kAboutItemSupportLink); }
  void OnEmailClicked() { OnLinkClicked(kAboutItemEmailLink); }
  void OnWebClicked() { OnLinkClicked(kAboutItemWebLink); }
  void OnSupportFocus() { Link(kAboutItemSupportLink).OnSetFocus(); }
  void OnEmailFocus() { Link(kAboutItemEmailLink).OnSetFocus(); }
  void OnWebFocus() { Link(kAboutItemWebLink).OnSetFocus(); }
  void OnSupportBlur() { Link(kAboutItemSupportLink).OnKillFocus(); }
  void OnEmailBlur() { Link(kAboutItemEmailLink).OnKillFocus(); }
  void OnWebBlur() { Link(kAboutItemWebLink).OnKillFocus(); }

 private:
  CHyperLink support_, email_, web_;
};

class CAboutTabProdInfoDlg : public UIDialogClass {
 public:
  explicit CAboutTabProdInfoDlg(UIModule module)
      : UIDialogClass(module, kProductInfoPageTemplate) {}
  const UIMessageMap* GetMessageMap() const override;
  bool OnInitDialog() override;
  void OnUpdates();
};

class CAboutLicenseTextDlg : public UIDialogClass {
 public:
  CAboutLicenseTextDlg(UIModule module, UIWindow owner)
      : UIDialogClass(module, kLicenseTemplate, owner) {}
  bool OnInitDialog() override;
};

// The tab control of the about box and its two pages.
class CAboutTab {
 public:
  explicit CAboutTab(UIModule module) : about_(module), info_(module) {}
  // Inserts the tabs, makes the pages children of the about box on the tab item, sizes the tab
  // to the largest page and shows the first page.
  void PreSubclassWindow(UIWindow aboutBox, int32_t tabItemId);
  // The tab control's selection changed: only the selected page stays shown and enabled.
  void OnSelChange();
  void DestroyPages();
  UIDialogClass& Page(int index) { return *pages_[static_cast<size_t>(index)]; }
  int ShownPage() const { return shown_; }

 private:
  UIWindow aboutBox_ = nullptr;
  int32_t tabItemId_ = 0;
  int shown_ = 0;
  int32_t widest_ = 0, tallest_ = 0;
  CAboutTabAboutDlg about_;
  CAboutTabProdInfoDlg info_;
  std::array<UIDialogClass*, 2> pages_{&about_, &info_};
};

class CAboutDlg : public UIDialogClass {
 public:
  // pictureId 0 keeps the template's picture.
  CAboutDlg(UIModule module, int32_t pictureId, UIWindow owner)
      : UIDialogClass(module, kAboutTemplate, owner), tab_(module), pictureId_(pictureId) {}
  ~CAboutDlg() override { tab_.DestroyPages(); }
  const UIMessageMap* GetMessageMap() const override;
  bool OnInitDialog() override;
  // Runs the box modally; the pages go with it.
  intptr_t Run();
  CAboutTab& Tab() { return tab_; }
  void OnTabChanged() { tab_.OnSelChange(); }

 private:
  CAboutTab tab_;
  int32_t pictureId_;
};
