#include "apps/viewer-plugin/dialog_templates.h"


UIDialogTemplate RectanglePropertiesTemplate() {
  UIDialogTemplate t;
  t.id = kPropertiesTemplateId;
  t.caption = "VORN PDF Quorvex Assistant - Rectangle Tool Properties";
  t.width = 337;
  t.height = 249;
  using K = UIItemKind;
  // The groups start a little above their first items: their titles take a line of the dialog
  // font, and an item right under the title would stand on the group's frame.
  t.items = {
      // Wider than drawn: the label did not fit in the back end's dialog font at 69.
      {-1, K::kStatic, "Rectangle Command:", 7, 7, 129, 8},
      {kItemCommandList, K::kComboBox, "", 16, 20, 249, 209},
      {kItemHelpText, K::kStatic, " ", 16, 40, 249, 31},
      {-1, K::kStatic, "Parameters:", 7, 78, 129, 8},
      {kItemParameter, K::kEdit, "", 16, 94, 249, 14},
      {-1, K::kGroupBox, "Rectangle Position and Page Rotation", 7, 114, 264, 48},
      {kItemPosition, K::kStatic, "Left [], Top [], Right [], Bottom []", 16, 127, 249, 18},
      {kItemRotation, K::kStatic, "Page is rotated 90 degrees", 16, 148, 249, 8},
      {-1, K::kGroupBox, "Text found inside rectangle", 7, 164, 266, 78},
      {kItemFoundText, K::kStatic, "", 16, 176, 249, 60},
      {kItemCounter, K::kStatic, "", 290, 202, 26, 8},
      {kUIIdOk, K::kDefaultButton, "OK", 280, 7, 50, 14},
      {kUIIdCancel, K::kButton, "Cancel", 280, 25, 50, 14},
  };
  return t;
}

UIDialogTemplate CommandViewTemplate() {
  UIDialogTemplate t;
  t.id = kCommandViewTemplateId;
  t.caption = "View Commands";
  t.width = 238;
  t.height = 242;
  using K = UIItemKind;
  t.items = {
      {kItemViewOk, K::kDefaultButton, "&OK", 181, 7, 50, 14},
      {kItemViewEdit, K::kButton, "&Edit", 181, 52, 50, 14},
      {kItemViewRemove, K::kButton, "&Remove", 181, 70, 50, 14},
      {kItemViewMoveUp, K::kButton, "Move &Up", 181, 108, 50, 14},
      {kItemViewMoveDown, K::kButton, "Move &Down", 181, 126, 50, 14},
      {kItemViewList, K::kListBox, "", 7, 7, 168, 133},
      {-1, K::kGroupBox, "Text found inside rectangle", 7, 144, 224, 92},
      {kItemFoundText, K::kStatic, "", 13, 156, 211, 73},
  };
  return t;
}
