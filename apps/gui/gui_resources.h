// Registers the windowed program's resources under its module (null: the program itself): its
// dialogs, the about box, the engine's dialogs in the program's style, strings and pictures.
#pragma once

#include "core/types.h"
#include "platform/ui/ui_controls.h"

void GuiRegisterResources(UIModule module);

// Figure 1 of the assistant information dialog, drawn from the viewer's menu titles and the
// plug-in's menu texts and button images.
UIPictureSketch AssistantPictureSketch();
