// Where windows stand on the graphical back end: positions set through the layer are applied,
// and every dialog stays inside its screen, also over the command-line program's window in the
// screen's corner. Run on an 800x600 screen too (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <string>
#include <vector>

#include "apps/cli/cli_app.h"
#include "apps/common/about_box.h"
#include "engine/diagnostics/debug_tools.h"
#include "engine/split/bookmarks.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_progress.h"
#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_positions.h"
#include "platform/ui/ui_toplevel.h"
#include "tests/qt/qt_harness.h"
#include "tests/support/scopes.h"

namespace qttest {
namespace qt_placement_test {

// Polls up to 5 s. When time runs out it may return a null or hidden widget, so callers assert on
// the result.
QWidget* ShownWidget(UIWindow window) {
  QWidget* widget = nullptr;
  ServeUntil([&] {
    widget = UIQtWindowWidget(window);
    return widget != nullptr && widget->isVisible();
  }, 5000);
  return widget;
}

TEST(QtPlacementTest, PositionsSetThroughTheLayerMoveTheWindowInsideItsScreen) {
  // A 120x60 template with a single default OK button, in template units.
  UIRegisterDialogTemplate(nullptr, {9001, "Placed", 120, 60,
                                     {{kUIIdOk, UIItemKind::kDefaultButton, "OK", 35, 40, 50, 14}}});
  // Created without waiting on them, so both stay open while the test moves them.
  UIWindow first = UICreateDialogParam(nullptr, 9001, nullptr, EndOnOkOrCancel, 0);
  UIWindow second = UICreateDialogParam(nullptr, 9001, nullptr, EndOnOkOrCancel, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  QWidget* a = ShownWidget(first);
  QWidget* b = ShownWidget(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The watcher windows' cascade: each at its own place (both stood at the screen's centre).
  UISetWindowPosition(first, UICascadeX(1), UICascadeY(1));
  UISetWindowPosition(second, UICascadeX(2), UICascadeY(2));
  // The window manager applies moves asynchronously, so the position is polled, not read once.
  EXPECT_TRUE(ServeUntil([&] { return a->frameGeometry().topLeft() == QPoint(55, 70); }))
      << a->frameGeometry().x() << "," << a->frameGeometry().y();
  EXPECT_TRUE(ServeUntil([&] { return b->frameGeometry().topLeft() == QPoint(85, 110); }))
      << b->frameGeometry().x() << "," << b->frameGeometry().y();

  // A position off the screen is moved inside it.
  const QRect area = a->screen()->availableGeometry();
  // The frame size, decoration included, decides how far a window is pulled back from the right
  // and bottom edges.
  const QSize size = a->frameGeometry().size();
  // Off the left or top snaps to the area's corner. Past the right or bottom, an 800x600 area at
  // the origin and a 200x100 frame give (600, 500). Near the bottom only y is pulled up and x
  // stays.
  const struct {
    QPoint asked, shown;
  } cases[] = {
      {{-40, -30}, area.topLeft()},
      {{area.right() + 500, area.bottom() + 500},
       {area.right() + 1 - size.width(), area.bottom() + 1 - size.height()}},
      {{area.left() + 10, area.bottom() - 5}, {area.left() + 10, area.bottom() + 1 - size.height()}},
  };
  for (const auto& c : cases) {
    UISetWindowPosition(first, c.asked.x(), c.asked.y());
    EXPECT_TRUE(ServeUntil([&] { return a->frameGeometry().topLeft() == c.shown; }))
        << "asked " << c.asked.x() << "," << c.asked.y() << ": at " << a->frameGeometry().x()
        << "," << a->frameGeometry().y();
    // Each clamped position must also pass CheckOnScreen. Its screen shot, if taken, overwrites
    // the last one.
    CheckOnScreen(a, "placed");
  }
  UIDestroyWindowFromAnyThread(first);
  UIDestroyWindowFromAnyThread(second);
}

// The layout check's text test itself: items too small for their text are found, others not.
TEST(QtPlacementTest, TextTooLongForItsItemIsFoundByQtsSizeHints) {
  using K = UIItemKind;
  // Each item is paired with whether TextOverflow must report it, so wrong findings count along
  // with missed ones.
  const struct {
    UIItemTemplate item;
    bool overflows;
  } cases[] = {
      {{101, K::kStatic, "Fits", 5, 5, 60, 10}, false},
      {{102, K::kStatic, "Far too long for so narrow a static", 5, 20, 30, 10}, true},
      {{103, K::kStatic, "Two lines of wrapped text do not fit in one", 5, 35, 60, 16}, true},
      {{104, K::kCheckBox, "A check box with a long text", 5, 55, 40, 10}, true},
      {{105, K::kCheckBox, "Short", 5, 70, 60, 10}, false},
      {{106, K::kButton, "Browse for a folder...", 5, 85, 30, 14}, true},
      {{107, K::kButton, "OK", 5, 102, 50, 14}, false},
      {{108, K::kEdit, "", 5, 120, 60, 5}, true},
      {{109, K::kEdit, "", 5, 130, 60, 12}, false},
  };
  // Every case sits in one window, and each widget is found by its item id.
  UIDialogTemplate dialog{9002, "Overflow", 120, 150, {}};
  for (const auto& c : cases) dialog.items.push_back(c.item);
  UIRegisterDialogTemplate(nullptr, dialog);
  UIWindow window = UICreateDialogParam(nullptr, 9002, nullptr, EndOnOkOrCancel, 0);
  ASSERT_NE(ShownWidget(window), nullptr);
  for (const auto& c : cases) {
    QWidget* widget = UIQtItemWidget(window, c.item.id);
    ASSERT_NE(widget, nullptr) << c.item.id;
    // TextOverflow is called a second time only to put what it found in the message.
    EXPECT_EQ(!TextOverflow(widget).empty(), c.overflows)
        << c.item.id << " \"" << c.item.text << "\": " << TextOverflow(widget);
  }
  UIDestroyWindowFromAnyThread(window);
}

TEST(QtPlacementTest, TheWatchersErrorItemsShowAPictureAndTheirWholeText) {
  UIWindow watcher =
      UICreateDialogParam(nullptr, kWatchedFolderDialogTemplate, nullptr, EndOnOkOrCancel, 0);
  ASSERT_NE(watcher, nullptr);
  QWidget* top = ShownWidget(watcher);
  ASSERT_NE(top, nullptr);
  // Both error items start hidden, and CheckLayout skips hidden items, so they are shown and
  // waited for first.
  UIShowItem(watcher, kWatcherItemErrorPicture, 1);
  UIShowItem(watcher, kWatcherItemErrorText, 1);
  auto* picture = ItemWidget<QLabel>(watcher, kWatcherItemErrorPicture);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(ServeUntil([&] { return picture->isVisible(); }));
  EXPECT_FALSE(picture->pixmap().isNull());
  CheckLayout(watcher, top, "watched-folder-138-errors");
  UIDestroyWindowFromAnyThread(watcher);
}

// Handles no message and always returns 0.
intptr_t CornerWindowProc(UIWindow, uint32_t, uintptr_t, intptr_t) { return 0; }

// The command-line program's window stands in the screen's corner; its dialogs were centred on
// it and so partly off the screen.
TEST(QtPlacementTest, TheCommandLineProgramsDialogsOverItsWindowInTheCornerStayOnTheScreen) {
  // The command-line program's templates are registered so that its module can find them.
  CliRegisterTemplates();
  const UIModule module = CliModule();
  UIWindowClass windowClass;
  windowClass.className = "CORNER";
  windowClass.title = "quorvexcl";
  windowClass.menu = {{"&File", {{1, "E&xit"}}}};
  windowClass.proc = CornerWindowProc;
  UIWindow corner = UICreateTopLevelWindow(module, windowClass);
  ASSERT_NE(corner, nullptr);
  QWidget* cornerWidget = ShownWidget(corner);
  ASSERT_NE(cornerWidget, nullptr);
  // Moved to the top-left of the available area, the place where dialogs centred on the window ran
  // off the screen.
  cornerWidget->move(cornerWidget->screen()->availableGeometry().topLeft());
  CheckOnScreen(cornerWidget, "quorvexcl-window");

  // Each template runs modally over the corner window and is checked under its name.
  CheckDialogs(module, corner, {{kWatchedFolderSetUpTemplate, "quorvexcl-watch-setup-129"},
                                {kJobProgressTemplate, "quorvexcl-progress-136"},
                                {kErrorReportDialogId, "quorvexcl-error-report-137"},
                                {kWatchedFolderDialogTemplate, "quorvexcl-watched-folder-138"},
                                {kDebugPageNumberTemplate, "quorvexcl-page-number-146"},
                                {kBookmarkLevelTemplate, "quorvexcl-bookmark-level-147"}});

  // The about box and, over its page, the licence, shown as formatted text.
  AboutRegisterResources(module);
  ShownHooks hooks;
  std::vector<std::string> shown;
  OnAboutAndLicence(hooks, "quorvexcl", shown);
  CAboutDlg about(module, kAboutPictureProgram, corner);
  about.Run();
  // Run returns only after both hooks have closed their boxes, and the order must be about, then
  // licence.
  EXPECT_EQ(shown, (std::vector<std::string>{"about", "license"}));

  // Qt's own windows over the corner window: a message box, the file and folder choosers.
  const auto checkNext = [](const char* objectName, const std::string& name) {
    QTimer::singleShot(0, qApp, [objectName, name] {
      QWidget* box = nullptr;
      ServeUntil([&] {
        box = QApplication::activeModalWidget();
        return box != nullptr && box->objectName() == QLatin1String(objectName) &&
               box->isVisible();
      }, 5000);
      ASSERT_NE(box, nullptr) << name;
      CheckOnScreen(box, name);
      // Escape closes the box, which lets the blocking call below return.
      QTest::keyClick(box, Qt::Key_Escape);
    });
  };
  checkNext("message-box", "quorvexcl-message-box");
  UIMessageBox(corner, "A message over the program's window.", "quorvexcl", kUIMbOk);
  checkNext("file-chooser", "quorvexcl-file-chooser");
  UIFileDialog file;
  file.owner = corner;
  file.title = "Choose a PDF file";
  std::string chosen;
  // The choice is not checked, because Escape cancels the chooser.
  UIChooseFile(file, &chosen);
  checkNext("folder-chooser", "quorvexcl-folder-chooser");
  UIFolderDialog folder;
  folder.owner = corner;
  folder.title = "Choose a folder";
  UIChooseFolder(folder, &chosen);
  UIDestroyWindowFromAnyThread(corner);
  // Waits for the window widget to go, so it does not outlive the test.
  ServeUntil([&] { return UIQtWindowWidget(corner) == nullptr; });
}

// The report's texts filled in, in both programs' styles: each inside its group, none cut.
TEST(QtPlacementTest, AnErrorReportShowsEveryTextWholeAndInsideItsGroup) {
  CliRegisterTemplates();
  testsupport::SilentModeScope loud(0);
  const struct {
    UIModule module;
    std::string name;
  } programs[] = {{nullptr, "quorvexgui-error-report-403"},
                  {CliModule(), "quorvexcl-error-report-403"}};
  for (const auto& program : programs) {
    // The resource module is swapped for each program and restored below, even after a failed
    // check.
    const UIModule previous = SetResourceModule(program.module);
    ShownHooks hooks;
    std::string number;
    hooks.On(kErrorReportDialogId, [&](UIWindow w, QWidget* top) {
      // The number is read while the dialog is still open, before OK closes it.
      number = UIItemText(w, kErrorItemNumber);
      CheckLayout(w, top, program.name);
      Click(w, kUIIdOk);
    });
    // Blocks until the report dialog closes. The long path tests wrapping and clipping inside the
    // report's groups.
    ReportErrorDetailedAnsi(403, nullptr, SRC_LINE_FILE, "The file could not be opened.",
                            "/home/someone/documents/a rather long folder name/report.pdf",
                            nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(number, "Error Number: 403") << program.name;
    SetResourceModule(previous);
  }
}

}  // namespace qt_placement_test
}  // namespace qttest
