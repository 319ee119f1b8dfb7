// The viewer plug-in's two dialogs as a person meets them, on the graphical back end: the viewer
// with the plug-in loaded, a rectangle drawn (the properties dialog, whose list, texts and field
// the dialog manager makes at run time), then View Commands, and the about box with the licence.
// Every template item present, inside its dialog and not clipped; screenshots in the build tree.
#include <gtest/gtest.h>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/viewer_host.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "platform/ui/ui_controls.h"
#include <QAbstractItemView>
#include <QComboBox>

#include "tests/qt/qt_harness.h"
#include "tests/support/fixtures.h"

namespace qttest {
namespace viewer_plugin_qt_test {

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
    // A pick in the drop-down list with the pointer reaches the dialog: the help text follows.
    auto* combo = ItemWidget<QComboBox>(w, 1002);
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(ServeUntil([&] { return combo->view()->isVisible(); }));
    // The window is read again while the list is open (as any change of the record makes it).
    UISetFocusItem(w, 1002);
    // The release of the opening click is ignored for a double-click interval.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    const QRect row = list->visualRect(list->model()->index(5, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(UIGetListSelection(w, 1002), 5);
    EXPECT_EQ(UIGetListEntries(w, 1002)[5], "splitOnTextChange");
    EXPECT_NE(UIItemText(w, 1010), "Doesn't do anything");
    EXPECT_TRUE(ServeUntil([&] { return combo->currentIndex() == 5; }));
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

// The plug-in's about box and, from it, the licence, inside the screen and not clipped.
TEST(ViewerPlugInQt, AboutBoxAndLicence) {
  VHInit();
  const auto results = VHLoadPlugIns(QUORVEX_VIEWER_PLUGINS);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].loaded) << results[0].failure;
  ShownHooks hooks;
  std::vector<std::string> shown;
  OnAboutAndLicence(hooks, "viewer-plugin", shown);
  ASSERT_TRUE(VHMenuItemRun("ZNKT:KQVA:About"));
  EXPECT_EQ(shown, (std::vector<std::string>{"about", "license"}));
}

}  // namespace viewer_plugin_qt_test
}  // namespace qttest
