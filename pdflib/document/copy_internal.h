// Helpers shared by the deep copy and the copies by value.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// The source atom's whole name made into an atom of the destination's stream.
ErrorNumber DobCopyAtom(DobDoc source, DobDoc destination, SBAtom sourceAtom, SBAtom* atomOut);
