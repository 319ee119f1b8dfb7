// Shared by the held-fragment list and its processing. Internal to the document module.
#pragma once

#include <string>

#include "core/types.h"

struct DDHeldFragmentList;

// Entries 0 .. HeldInUse - 1 hold what was added: the count, bounded by the room (a count beyond
// it, as the clean-up leaves, has no entries there).
int32_t HeldInUse(const DDHeldFragmentList* list);

// Puts the file at tempPath under finalPath as it is: the final name appears only once the
// file is complete there (a rename, or a copy beside the target then a rename when the two lie
// on different file systems), replacing an existing file as a save would. On failure (reported)
// the file stays at tempPath.
ErrorNumber HeldMoveToFinal(const void* tempPath, const void* finalPath, uint32_t wide);
