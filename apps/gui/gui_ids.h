// Templates, items, strings and pictures of the windowed program.
#pragma once

#include <cstdint>

// Ids repeat between templates (1007, 1010 and 1011 are both main-dialog items and watch-type
// items), so each id names an item only within the template that uses it.
enum : int32_t {
  kMainTemplate = 102,
  kOptionsTemplate = 143,
  kWatchTypeTemplate = 132,
  kAssistantTemplate = 133,

  kMainItemAbout = 1000,
  kMainItemSplit = 1004,
  kMainItemMethod = 1005,
  kMainItemControlFile = 1007,
  kMainItemBrowseControl = 1008,
  kMainItemSameFolder = 1010,
  kMainItemIn = 1011,
  kMainItemDestination = 1012,
  kMainItemBrowseDestination = 1013,
  kMainItemWatchFolder = 1014,
  kMainItemSource = 1015,
  kMainItemBrowseSource = 1016,
  kMainItemHighLevel = 1037,
  kMainItemLowLevel = 1039,
  kMainItemBaseName = 1040,
  kMainItemFragmentSize = 1044,
  kMainItemOptions = 1047,
  kMainItemAssistant = 3,
  kMainItemHelp = 57670,
  kMainCommandAboutBox = 16,  // the context menu's about entry

  kOptionsItemLogging = 1048,
  kOptionsItemSilent = 1049,
  kOptionsItemOverwrite = 1050,
  kOptionsItemUpdate = 1056,

  kTypeItemSinglePages = 1010,
  kTypeItemControlFile = 1011,
  kTypeItemCoordinateFile = 1012,
  kTypeItemFile = 1007,
  kTypeItemBrowse = 1041,

  kAssistantItemPicture = 1060,

  kStringAboutMenu = 101,
  kPictureIcon = 128,
  // The assistant template's picture item names this picture by its number written as text, "135",
  // so the two must change together.
  kPictureAssistant = 135,
};

// GuiRegisterResources puts this caption on the engine's progress template before registering it,
// in place of the template's own caption.
inline constexpr const char* kProgressCaption = "VORN Quorvex - Splitting Progress";
