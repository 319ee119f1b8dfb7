// Main of the graphical back end's tests: the shared test set-up (private temporary folder and
// per-user root, memory tracker), then the application object on this thread with the Qt back
// end installed. Without a display the offscreen platform is used.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/gui/gui_app.h"
#include "apps/gui/gui_resources.h"
#include "pdflib/memory/mm.h"
#include "platform/sys/user_dirs.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_widgets.h"

int main(int argc, char** argv) {
  MMLeakInit();
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base != nullptr && *base == '/' ? base : "/tmp") +
                       "/quorvex-qt-tests-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) folder.clear();
  if (!folder.empty()) {
    setenv("TMPDIR", folder.c_str(), 1);
    setenv(kQuorvexHomeVariable, (folder + "/home").c_str(), 1);
  }
  if (!UIQtDisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  GuiRegisterResources(gGuiInstance);
  UISetBackend(UIMakeQtBackend());
  const int result = RUN_ALL_TESTS();
  UISetBackend(nullptr);
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
