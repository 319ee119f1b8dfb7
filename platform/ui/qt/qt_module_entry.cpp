// The one export of quorvex-ui-qt.so: the table through which a program runs with the graphical
// back end once it has opened the module (platform/ui/ui_qt_module.h).
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/ui_qt_module.h"

extern "C" const UIQtModuleTable* QuorvexUIQtModule() {
  static const UIQtModuleTable table{kUIQtModuleVersion, &UIQtRun, &UIQtRunBeside};
  return &table;
}
