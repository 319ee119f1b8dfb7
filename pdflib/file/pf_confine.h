// Confinement of names that come from inside a document (page text, bookmark titles) or from a
// watched folder: such a name must stay inside the folder it is put into.
#pragma once

#include "core/types.h"

// 1 when name (narrow, or UTF-16 when wide is 1), split at '\' and '/', has only components
// that stay inside the folder: no empty component (so no leading, trailing or doubled
// separator), no "." or "..", no drive prefix ("C:"). 0 otherwise, also for a null or empty name.
int PFConfineName(const void* name, int wide);
