// The library's error report dialog under the plug-in's own module: without it the reports of
// the plug-in's library would find no template and be lost.
#include "apps/viewer-plugin/plugin_state.h"
#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report.h"

void PlugInRegisterLibraryResources() {
  UIRegisterDialogTemplate(gModuleInstance,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  SetResourceModule(gModuleInstance);
}
