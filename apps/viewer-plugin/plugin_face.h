// What a person sees of the plug-in: its title, the items of its menu and its toolbar buttons
// (images and tool tips). The plug-in builds its menu and toolbar from these; the windowed
// program draws its picture of them from the same.
#pragma once

#include "apps/viewer-plugin/plugin_images.h"

inline constexpr const char* kPlugInTitle = "VORN PDF Quorvex Assistant";

struct PlugInMenuText {
  const char* title;
  const char* name;
};

// The plug-in's menu under the viewer's Extensions menu, in order.
inline constexpr PlugInMenuText kPlugInMenuItems[] = {
    {"New", "ZNKT:KQVA:New"},
    {"Open", "ZNKT:KQVA:Open"},
    {"Save", "ZNKT:KQVA:Save"},
    {"Close", "ZNKT:KQVA:Close"},
    {"Show Text", "ZNKT:KQVA:Show Text"},
    {"Show Run Start", "ZNKT:KQVA:Show Run Start"},
    {"Activate Rectangle Tool", "ZNKT:KQVA:RectangleTool"},
    {"View Commands", "ZNKT:KQVA:CommandOrder"},
};

struct PlugInButtonFace {
  const char* name;
  const char* const* image;
  const char* tip;
  bool inFlyout;  // on the first button's fly-out, not on the toolbar itself
};

// The toolbar's buttons in order.
inline constexpr PlugInButtonFace kPlugInButtons[] = {
    {"ZNKT:KQVA:New", kImageNew, "Create a new CRD file", false},
    {"ZNKT:KQVA:Open", kImageOpen, "Open an existing CRD file", true},
    {"ZNKT:KQVA:Save", kImageSave, "Save the active CRD file", true},
    {"ZNKT:KQVA:Close", kImageClose, "Close the active CRD file", true},
    {"ZNKT:KQVA:ShowText", kImageShowText, "Show Text as VORN PDF Quorvex sees it", false},
    {"ZNKT:KQVA:ShowRunStart", kImageRunStart, "Show the start of text runs", false},
    {"ZNKT:KQVA:ActivateRectangleTool", kImageTool, "Activate the Rectangle Tool", false},
    {"ZNKT:KQVA:CommandOrder", kImageCommands, "Display and reorder commands", false},
};
