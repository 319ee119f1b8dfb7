/*
 * Registers the engine's own dialog templates and watched-folder pictures under the given module,
 * so the windowed program shows them unchanged.
 */
#include "apps/gui/gui_engine_calls.h"

#include "engine/diagnostics/debug_tools.h"
#include "platform/ui/ui.h"

void GuiRegisterEngineTemplates(UIModule module) {
  UIRegisterDialogTemplate(module, WatchedFolderSetUpTemplate());
  UIRegisterDialogTemplate(module, WatchedFolderDialogTemplate());
  WatchedFolderRegisterPictures(module);
  UIRegisterDialogTemplate(module, DebugPageNumberDialogTemplate());
  UIRegisterDialogTemplate(module, BookmarkLevelDialogTemplate());
}
