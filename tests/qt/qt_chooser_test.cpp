// Qt's own choosers open where the layer says. Left alone, a Qt chooser opens at whatever folder
// any chooser of the process showed last: after the watched-folder set-up's Browse, the main
// dialog's file choosers opened in the program's hidden state folder.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>
#include <string>

#include "platform/ui/ui_chooser_start.h"
#include "platform/ui/ui_folder.h"
#include "tests/qt/qt_harness.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace qttest {
namespace qt_chooser_test {

namespace fs = std::filesystem;

// Creates the folder and returns its absolute, normalised path, so it compares equal to the
// chooser's folder, which is normalised the same way.
std::string Made(const std::string& path) {
  fs::create_directories(path);
  return fs::absolute(path).lexically_normal().string();
}

TEST(QtChooserTest, ChoosersOpenAtTheirStartFolderNotWhereQtLastWas) {
  testsupport::TempDir work;
  const std::string home = Made(work.File("home"));
  const std::string state = Made(work.File("state/Kestrine/input"));
  const std::string picked = Made(work.File("picked"));
  testsupport::WriteFile(picked + "/x.pdf", "%PDF-1.4\n");
  testsupport::EnvScope homeScope("HOME", home);
  // Clears any remembered start folder before the steps and again at the end, so no other test
  // inherits one.
  UIChooserForget();

  struct Step {
    const char* what;
    bool folder;
    std::string field;
    std::string pick;  // empty: cancel
    std::string expected;
  };
  // The steps run in order, each shaped by the one before. Browse on the state folder opens there.
  // An empty file field falls back to HOME. A field naming picked/x.pdf opens picked. After that
  // choice, an empty field opens picked again. A folder that no longer exists also opens picked.
  const Step steps[] = {
      {"the set-up's Browse", true, state, "", state},
      {"a file chooser with an empty field", false, "", "", home},
      {"a file chooser with its field", false, picked + "/x.pdf", picked + "/x.pdf", picked},
      {"a file chooser after a choice", false, "", "", picked},
      {"a folder chooser whose folder is gone", true, work.File("gone/deeper"), "", picked},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string shown;
    // Queued before the chooser blocks, so it runs inside the chooser's own event loop; it waits
    // up to 5000 ms for a visible modal QFileDialog, records its folder, then cancels or picks.
    QTimer::singleShot(0, qApp, [&] {
      QFileDialog* dialog = nullptr;
      ServeUntil([&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr && dialog->isVisible();
      }, 5000);
      ASSERT_NE(dialog, nullptr);
      shown = fs::path(dialog->directory().absolutePath().toStdString()).lexically_normal();
      if (step.pick.empty()) {
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(step.pick));
        static_cast<QDialog*>(dialog)->accept();  // the Open button
      }
    });
    std::string chosen;
    if (step.folder) {
      UIFolderDialog request;
      request.title = "Select a folder";
      request.initialFolder = step.field;
      // Both folder steps cancel, so 0 is expected each time and the chosen folder is not
      // compared.
      EXPECT_EQ(UIChooseFolder(request, &chosen), 0);
    } else {
      UIFileDialog request;
      request.title = "Choose a PDF file";
      request.fieldPath = step.field;
      request.mustExist = true;
      // Only the step with a pick expects 1 and the picked path; the cancelled steps expect 0 and
      // an empty result.
      EXPECT_EQ(UIChooseFile(request, &chosen), step.pick.empty() ? 0 : 1);
      EXPECT_EQ(chosen, step.pick);
    }
    EXPECT_EQ(shown, step.expected);
  }
  UIChooserForget();
}

}  // namespace qt_chooser_test
}  // namespace qttest
