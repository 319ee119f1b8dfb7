// The small dialogs of the main dialog: Options, watched-folder type, assistant information.
#pragma once

#include <cstdint>
#include <string>

#include "apps/gui/gui_ids.h"
#include "platform/ui/ui_dialog_class.h"

class COptionsDlg : public UIDialogClass {
 public:
  COptionsDlg(UIModule module, UIWindow owner) : UIDialogClass(module, kOptionsTemplate, owner) {}
  void DoDataExchange(UIDataExchange& dx) override;

  int32_t logging = 0;
  int32_t overwriteOutput = 0;
  int32_t silentMode = 0;
  int32_t updateNavigation = 0;
};

class CWatchTypeDlg : public UIDialogClass {
 public:
  CWatchTypeDlg(UIModule module, UIWindow owner)
      : UIDialogClass(module, kWatchTypeTemplate, owner) {}
  const UIMessageMap* GetMessageMap() const override;
  void DoDataExchange(UIDataExchange& dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void UpdateWatchTypeControls();
  void OnBrowse();

  int32_t watchType = 0;  // 0 single pages, 1 control file, 2 coordinate file
  std::string coordinateFile;
};

// The assistant information: its template only.
class CAssistantDlg : public UIDialogClass {
 public:
  CAssistantDlg(UIModule module, UIWindow owner)
      : UIDialogClass(module, kAssistantTemplate, owner) {}
};
