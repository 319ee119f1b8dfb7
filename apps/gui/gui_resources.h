// Registers the windowed program's resources under its module (null: the program itself): its
// dialogs, the about box, the engine's dialogs in the program's style, strings and pictures.
#pragma once

#include "core/types.h"

void GuiRegisterResources(UIModule module);
