// The folder chooser: the user picks an existing folder.
#pragma once

#include <string>

#include "platform/ui/ui.h"

struct UIFolderDialog {
  UIWindow owner = nullptr;
  std::string title;
  std::string initialFolder;  // where the chooser opens (and what it selects)
};

// 1 and the chosen folder (UTF-8, no trailing separator) in folderOut; 0 on cancel or when no
// chooser can be shown. folderOut is untouched then.
int UIChooseFolder(const UIFolderDialog& request, std::string* folderOut);
