// The engine's starts that the command line dispatches to, and the about box it shows.
#pragma once

#include "core/types.h"
#include "engine/diagnostics/debug_tools.h"
#include "engine/split/bookmarks.h"
#include "engine/split/coordinate_file.h"
#include "engine/text/text_extraction.h"

// The about box of the program's Help menu, under the program's own module.
void CliShowAboutBox(UIModule instance);
