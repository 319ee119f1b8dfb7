// The engine's starts of the split modes and watched folders that the main dialog calls, and the
// engine's templates the program registers.
#pragma once

#include "core/types.h"
#include "engine/split/bookmarks.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/file_size.h"
#include "engine/watch/watched_folder.h"

// The engine's own templates the windowed program shows as they are: watched-folder set-up 129,
// watcher 138, page number 146, bookmark levels 147.
void GuiRegisterEngineTemplates(UIModule module);
