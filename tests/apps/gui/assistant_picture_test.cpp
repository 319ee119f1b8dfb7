// The assistant information dialog's figure: the viewer's menus and the plug-in's toolbar drawn
// from the plug-in's own menu texts and button images, every part inside the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "apps/gui/gui_resources.h"
#include "apps/viewer-host/host_menu_titles.h"
#include "apps/viewer-plugin/plugin_face.h"

namespace assistant_picture_test {

bool HasText(const UIPictureSketch& sketch, const std::string& text) {
  return std::any_of(sketch.parts.begin(), sketch.parts.end(), [&](const UIPicturePart& part) {
    return part.kind == UIPicturePart::Kind::kText && part.text == text;
  });
}

bool HasImage(const UIPictureSketch& sketch, const char* const* xpm) {
  return std::any_of(sketch.parts.begin(), sketch.parts.end(), [&](const UIPicturePart& part) {
    return part.kind == UIPicturePart::Kind::kImage && part.xpm == xpm;
  });
}

TEST(AssistantPictureTest, ShowsTheViewersMenusThePlugInsMenuAndEveryToolbarButton) {
  const UIPictureSketch sketch = AssistantPictureSketch();
  for (const char* title : kHostMenuTitles) EXPECT_TRUE(HasText(sketch, title)) << title;
  EXPECT_TRUE(HasText(sketch, kPlugInTitle));
  for (const auto& item : kPlugInMenuItems) EXPECT_TRUE(HasText(sketch, item.title)) << item.title;
  for (const auto& button : kPlugInButtons) {
    // The fly-out's buttons show only when it is open.
    EXPECT_EQ(HasImage(sketch, button.image), !button.inFlyout) << button.name;
  }
}

TEST(AssistantPictureTest, EveryPartLiesInsideThePicture) {
  const UIPictureSketch sketch = AssistantPictureSketch();
  ASSERT_GT(sketch.width, 0);
  ASSERT_GT(sketch.height, 0);
  for (const UIPicturePart& part : sketch.parts) {
    const int32_t width = part.kind == UIPicturePart::Kind::kImage ? 16 : part.width;
    const int32_t height = part.kind == UIPicturePart::Kind::kImage ? 16 : part.height;
    EXPECT_GE(part.x, 0) << part.text;
    EXPECT_GE(part.y, 0) << part.text;
    EXPECT_LE(part.x + width, sketch.width) << part.text;
    EXPECT_LE(part.y + height, sketch.height) << part.text;
  }
}

}  // namespace assistant_picture_test
