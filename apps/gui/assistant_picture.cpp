// Figure 1 of the assistant information dialog: the viewer's window with its menu bar, the
// Extensions menu open on the plug-in's menu, and the plug-in's toolbar floating over the view,
// drawn from the viewer's menu titles and the plug-in's own menu texts and button images.
#include "apps/gui/gui_resources.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "apps/viewer-host/host_menu_titles.h"
#include "apps/viewer-plugin/plugin_face.h"

namespace {

using Part = UIPicturePart;

constexpr int32_t kWidth = 480, kHeight = 250;
constexpr uint32_t kWindow = 0xECECEC, kBar = 0xF6F6F6, kFrame = 0x808080, kInk = 0x202020;
constexpr uint32_t kChosen = 0x3874D8, kChosenInk = 0xFFFFFF, kTitle = 0x1F4E9A;
// Room for a text in the dialog font: a generous average width per character.
int32_t TextWidth(const char* text) { return static_cast<int32_t>(std::strlen(text)) * 7 + 16; }

void Box(UIPictureSketch& s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill) {
  s.parts.push_back({Part::Kind::kFill, x, y, w, h, fill, {}, nullptr});
  s.parts.push_back({Part::Kind::kFrame, x, y, w, h, kFrame, {}, nullptr});
}

void Text(UIPictureSketch& s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t ink,
          const std::string& text) {
  s.parts.push_back({Part::Kind::kText, x, y, w, h, ink, text, nullptr});
}

}  // namespace

UIPictureSketch AssistantPictureSketch() {
  UIPictureSketch s;
  s.width = kWidth;
  s.height = kHeight;
  Box(s, 0, 0, kWidth, kHeight, kWindow);
  // Title bar and menu bar.
  s.parts.push_back({Part::Kind::kFill, 1, 1, kWidth - 2, 20, kTitle, {}, nullptr});
  Text(s, 8, 1, 300, 20, 0xFFFFFF, "quorvexviewer");
  s.parts.push_back({Part::Kind::kFill, 1, 21, kWidth - 2, 22, kBar, {}, nullptr});
  int32_t x = 6, extensionsX = 6;  // the menu bar's titles, left to right
  for (const char* title : kHostMenuTitles) {
    const int32_t w = TextWidth(title);
    const bool open = std::strcmp(title, kHostMenuExtensions) == 0;
    if (open) {
      extensionsX = x;
      s.parts.push_back({Part::Kind::kFill, x, 22, w, 20, kChosen, {}, nullptr});
    }
    Text(s, x + 7, 22, w - 7, 20, open ? kChosenInk : kInk, title);
    x += w;
  }
  // The document below: a page on the grey of the view.
  s.parts.push_back({Part::Kind::kFill, 1, 43, kWidth - 2, kHeight - 44, 0xA0A0A0, {}, nullptr});
  Box(s, 14, 56, 88, kHeight - 68, 0xFFFFFF);
  // The plug-in's toolbar, floating over the view: its title, then its buttons, the first with
  // its fly-out's arrow.
  int32_t toolbarWidth = 12;
  for (const PlugInButtonFace& button : kPlugInButtons) toolbarWidth += button.inFlyout ? 0 : 24;
  toolbarWidth = std::max(toolbarWidth + 10, TextWidth(kPlugInTitle));
  const int32_t barX = 110, barY = kHeight - 62;
  Box(s, barX, barY, toolbarWidth, 52, 0xE2E2E2);
  s.parts.push_back({Part::Kind::kFill, barX + 1, barY + 1, toolbarWidth - 2, 18, kTitle, {}, nullptr});
  Text(s, barX + 6, barY + 1, toolbarWidth - 8, 18, 0xFFFFFF, kPlugInTitle);
  x = barX + 8;
  bool first = true;
  for (const PlugInButtonFace& button : kPlugInButtons) {
    if (button.inFlyout) continue;
    Box(s, x - 3, barY + 24, 22, 22, 0xF4F4F4);
    s.parts.push_back({Part::Kind::kImage, x, barY + 27, 16, 16, 0, {}, button.image});
    x += 24;
    if (first) {
      Text(s, x - 2, barY + 24, 10, 22, kInk, "\u25BE");
      x += 10;
      first = false;
    }
  }
  // The Extensions menu open on the plug-in's entry, and the plug-in's menu beside it.
  const int32_t entryWidth = TextWidth(kPlugInTitle) + 14;
  Box(s, extensionsX, 42, entryWidth, 26, 0xFFFFFF);
  s.parts.push_back({Part::Kind::kFill, extensionsX + 2, 44, entryWidth - 4, 22, kChosen, {}, nullptr});
  Text(s, extensionsX + 8, 44, entryWidth - 20, 22, kChosenInk, kPlugInTitle);
  Text(s, extensionsX + entryWidth - 14, 44, 12, 22, kChosenInk, "\u25B8");
  int32_t menuWidth = 0;
  for (const auto& item : kPlugInMenuItems) menuWidth = std::max(menuWidth, TextWidth(item.title));
  const int32_t menuX = std::min(extensionsX + entryWidth - 4, kWidth - menuWidth - 2);
  const int32_t rows = static_cast<int32_t>(std::size(kPlugInMenuItems));
  Box(s, menuX, 42, menuWidth, rows * 21 + 6, 0xFFFFFF);
  int32_t y = 45;
  for (const auto& item : kPlugInMenuItems) {
    Text(s, menuX + 8, y, menuWidth - 10, 21, kInk, item.title);
    y += 21;
  }
  return s;
}
