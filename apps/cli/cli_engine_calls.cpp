/*
 * Registers the about box's resources under the module, then runs it.
 */
#include "apps/cli/cli_engine_calls.h"

#include "apps/common/about_box.h"

void CliShowAboutBox(UIModule instance) {
  AboutRegisterResources(instance);
  CAboutDlg about(instance, kAboutPictureProgram, nullptr);
  about.Run();
}
