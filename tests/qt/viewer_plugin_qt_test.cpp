// The viewer plug-in's two dialogs as a person meets them, on the graphical back end: the viewer
// with the plug-in loaded, a rectangle drawn (the properties dialog, whose list, texts and field
// the dialog manager makes at run time), then View Commands. Every template item present, inside
// its dialog and not clipped; screenshots in the build tree.
#include <gtest/gtest.h>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/viewer_host.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "platform/ui/ui_controls.h"
#include "tests/qt/qt_harness.h"
#include "tests/support/fixtures.h"

namespace qttest {
namespace {

TEST(ViewerPlugInQt, BothDialogsThroughTheDialogManager) {
  VHInit();
  const auto results = VHLoadPlugIns(QUORVEX_VIEWER_PLUGINS);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].loaded) << results[0].failure;
  VwDocView doc = VHOpenDocument(testsupport::CorpusPath("pdflatex-multicolumn-classic.pdf"));
  VHSetActive(doc);
  ASSERT_TRUE(VHMenuItemRun("ZNKT:KQVA:New"));

  ShownHooks hooks;
  bool propertiesChecked = false;
  hooks.On(kPropertiesTemplateId, [&](UIWindow w, QWidget* top) {
    // The run-time items stand in the template items' places.
    for (int32_t id : {1002, 1003, 1005, 1010, 1004, 1015, 1016}) {
      EXPECT_NE(UIQtItemWidget(w, id), nullptr) << id;
    }
    EXPECT_EQ(UIGetListEntries(w, 1002).front(), "noop");
    EXPECT_EQ(UIItemText(w, 1016), "Page is not rotated");
    EXPECT_FALSE(UIItemText(w, 1003).empty());
    CheckLayout(w, top, "viewer-plugin-rectangle-properties");
    propertiesChecked = true;
    Click(w, kUIIdCancel);
  });
  // Over a few lines of the first column, so that the dialog shows found text.
  VHSetDragEnd(310, 240);
  VHClick(40, 200, 1);
  EXPECT_TRUE(propertiesChecked);

  ASSERT_TRUE(VHMenuItemRun("ZNKT:KQVA:CommandOrder"));
  ASSERT_EQ(VHRegisteredWindows().size(), 1u);
  auto* view = static_cast<UIWindow>(VHRegisteredWindows().front());
  ASSERT_TRUE(ServeUntil([&] {
    QWidget* widget = UIQtWindowWidget(view);
    return widget != nullptr && widget->isVisible();
  }));
  EXPECT_EQ(UIGetListEntries(view, 1019), std::vector<std::string>{"noop"});
  CheckLayout(view, UIQtWindowWidget(view), "viewer-plugin-command-view");
  ASSERT_TRUE(VHMenuItemRun("ZNKT:KQVA:CommandOrder"));
  EXPECT_TRUE(VHRegisteredWindows().empty());
  EXPECT_EQ(VHAdmLiveDialogs(), 0);
  VHMenuItemRun("ZNKT:KQVA:Close");
  VHCloseDocument(doc);
}

}  // namespace
}  // namespace qttest
