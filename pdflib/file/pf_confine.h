// Confinement of names that come from inside a document (page text, bookmark titles) or from a
// watched folder: such a name must stay inside the folder it is put into.
#pragma once

#include "core/types.h"

// 1 when name (narrow, or UTF-16 when wide is 1), split at '\' and '/', has only components
// that stay inside the folder: no empty component (so no leading, trailing or doubled
// separator), no "." or "..", no drive prefix ("C:"). 0 otherwise, also for a null or empty name.
int PFConfineName(const void* name, int wide);

// 1 when name, read as a path, would climb out of the folder it is put into: a ".." component,
// a leading separator (a path from the root) or a drive prefix ("C:"). Other refusals of
// PFConfineName (".", an empty component) stay inside.
int PFNameClimbsOut(const void* name, int wide);

// Makes name one file name in place: separators, the colon of a drive prefix and control
// characters (TAB, CR, LF, NUL, DEL and the rest below the blank) become '_'; a name that is then
// empty or only dots before its ".pdf" extension (any case) becomes "untitled" with that
// extension. name has room for the longer result (13 characters).
void PFFlattenName(void* name, int wide);

// A name taken from a document never makes a hidden file: when name is one plain file name (no
// separator or control character: PFFlattenName's business) and starts with a dot, that first
// dot becomes '_' ("..x" gives "_.x"). Returns 1 when the name changed.
int PFUnhideName(void* name, int wide);
