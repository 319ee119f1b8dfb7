/*
 * Exchanges the Options dialog's four check boxes with its members, and runs the watched-folder
 * type dialog. The type dialog's three radios and Browse reach it through the message map. Its
 * type and coordinate file are read from the program's profile when it opens and written back on
 * OK. The file field and Browse are enabled only while the coordinate-file type, 2, is chosen.
 */
#include "apps/gui/small_dialogs.h"

#include "apps/gui/gui_app.h"
#include "platform/ui/ui_profile.h"

void COptionsDlg::DoDataExchange(UIDataExchange& dx) {
  dx.Check(kOptionsItemLogging, logging);
  dx.Check(kOptionsItemOverwrite, overwriteOutput);
  dx.Check(kOptionsItemSilent, silentMode);
  dx.Check(kOptionsItemUpdate, updateNavigation);
}

// Choosing any of the three type radios re-runs UpdateWatchTypeControls, so the file field and
// Browse follow the choice at once.
const UIMessageMapEntry kWatchTypeEntries[] = {
    UIOnCommand(kTypeItemSinglePages, &CWatchTypeDlg::UpdateWatchTypeControls),
    UIOnCommand(kTypeItemControlFile, &CWatchTypeDlg::UpdateWatchTypeControls),
    UIOnCommand(kTypeItemCoordinateFile, &CWatchTypeDlg::UpdateWatchTypeControls),
    UIOnCommand(kTypeItemBrowse, &CWatchTypeDlg::OnBrowse),
};
UI_DEFINE_MESSAGE_MAP(CWatchTypeDlg, UIDialogClass, kWatchTypeEntries)

void CWatchTypeDlg::DoDataExchange(UIDataExchange& dx) {
  // Radio maps the group that starts at the single-pages item to 0, 1 or 2, the values watchType
  // keeps.
  dx.Radio(kTypeItemSinglePages, watchType);
  dx.Text(kTypeItemFile, coordinateFile);
}

bool CWatchTypeDlg::OnInitDialog() {
  const std::string path = GuiProfilePath();
  watchType = UIProfileGetInt(path, kProfileSection, "WatchFolderType", 0);
  coordinateFile = UIProfileGetString(path, kProfileSection, "WatchFolderCoordinateFile", "");
  UIDialogClass::OnInitDialog();
  UpdateWatchTypeControls();
  return true;
}

void CWatchTypeDlg::OnOK() {
  // When the exchange fails, the dialog stays open and the profile is not written.
  if (!UpdateData(true)) return;
  EndDialog(kUIIdOk);
  const std::string path = GuiProfilePath();
  UIProfileWriteInt(path, kProfileSection, "WatchFolderType", watchType);
  UIProfileWriteString(path, kProfileSection, "WatchFolderCoordinateFile", coordinateFile);
}

void CWatchTypeDlg::UpdateWatchTypeControls() {
  UpdateData(true);
  const bool coordinate = watchType == 2;
  UIEnableItem(Window(), kTypeItemFile, coordinate);
  UIEnableItem(Window(), kTypeItemBrowse, coordinate);
}

void CWatchTypeDlg::OnBrowse() {
  UpdateData(true);
  UIFileDialog request;
  request.owner = Window();
  request.defaultExtension = "crd";
  request.filters = {{"Co-ordinate file (*.crd)", "*.crd"},
                     {"Control file (*.txt)", "*.txt"},
                     {"All files (*.*)", "*.*"}};
  request.overwritePrompt = true;
  request.fieldPath = coordinateFile;
  std::string chosen;
  // A cancelled chooser leaves the field as it was.
  if (UIChooseFile(request, &chosen)) {
    coordinateFile = chosen;
    UpdateData(false);
  }
  UpdateWatchTypeControls();
}
