// The titles of the viewer's own menus in its menu bar, in order. The windowed program's picture
// of the plug-in inside the viewer shows the same.
#pragma once

inline constexpr const char* kHostMenuFile = "File";
inline constexpr const char* kHostMenuView = "View";
inline constexpr const char* kHostMenuExtensions = "Extensions";
inline constexpr const char* kHostMenuHelp = "Help";
inline constexpr const char* kHostMenuTitles[] = {kHostMenuFile, kHostMenuView,
                                                 kHostMenuExtensions, kHostMenuHelp};
