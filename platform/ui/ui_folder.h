// The folder chooser: the user picks an existing folder.
#pragma once

#include <string>

#include "platform/ui/ui.h"

struct UIFolderDialog {
  UIWindow owner = nullptr;
  std::string title;
  // The folder its field holds: the chooser opens there (and selects it) when it exists.
  std::string initialFolder;
  // Set by the layer for the back end, whatever the caller put there: the existing folder the
  // chooser opens at (platform/ui/ui_chooser_start.h).
  std::string startFolder;
};

// 1 and the chosen folder (UTF-8, no trailing separator) in folderOut; 0 on cancel or when no
// chooser can be shown. folderOut is untouched then. The chooser opens at the field's folder,
// else at the last folder chosen, else at the home folder.
int UIChooseFolder(const UIFolderDialog& request, std::string* folderOut);
