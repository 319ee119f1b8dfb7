// The plug-in's process-wide state: what the handshake obtained from the viewer, and the frame
// helper through which every call that may raise in the viewer runs.
#pragma once

#include <type_traits>

#include "platform/viewer/viewer_api.h"

extern uint32_t gExtensionID;
extern const VwCoreTable* gCoreTable;
extern void* gModuleInstance;

extern const VwSupportTable* gSupport;
extern const VwCosTable* gCos;
extern const VwModelTable* gModel;
extern const VwViewTable* gView;
extern const VwWinTable* gWin;

// Runs body in an exception frame: 0, or the code the viewer raised inside.
template <typename F>
int32_t Frame(F&& body) {
  return gCoreTable->RunFrame(
      [](void* data) { (*static_cast<std::remove_reference_t<F>*>(data))(); }, &body);
}

VwCallback MakeCallback(void* procedure);
VwAtom Atom(const char* text);

// The plug-in's flags (commands and overlays).
extern VwBool gFileOpen;
extern VwBool gShowText;
extern VwBool gShowRunStart;

// The viewer's alert with icon 2, one button "OK" and a beep; nothing for a null message.
void AlertOK(const char* message);
void PlugInNote(const char* message);

// Builds menus and toolbar; false without the "Extensions" menu or the plug-in's submenu.
bool PlugInBuildMenus();
void PlugInBuildToolbar();
// Registers the rectangle tool and allocates the rectangle table.
void RectangleToolRegister();
// The notifications of the text overlay.
void DocumentClosing(VwDocView view, void* data);
void PageViewDrawn(VwPageView view, void* data);
// Makes the library's error reports of the plug-in visible (its own resources).
void PlugInRegisterLibraryResources();
