// Copying the source's viewer settings into a fragment: /ViewerPreferences, /PageLayout,
// /PageMode and /OpenAction, the open action pointed at the fragment's own first page.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Each key is put into the destination catalog only when the source catalog has it. An open
// action's destination that names a page (by reference) becomes page 0 of the fragment; one
// given by name or string is kept as it is.
ErrorNumber DSCopyCatalogView(DobDoc source, DobDoc destination);
