// Shared by the held-fragment list and its processing. Internal to the document module.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"
#include "pdflib/document/held.h"

struct DDHeldNavigations {
  std::vector<DobHeldNavigation> records;
};

// The entry's navigation record, or null.
const DobHeldNavigation* HeldNavigation(const DDHeldFragmentList* list,
                                        const DDHeldFragment& entry);
// Keeps the record for the entry; without the room the entry is updated from its file alone.
void HeldKeepNavigation(DDHeldFragmentList* list, DDHeldFragment* entry,
                        DobHeldNavigation navigation);

// Entries 0 .. HeldInUse - 1 hold what was added: the count, bounded by the room (a count beyond
// it, as the clean-up leaves, has no entries there).
int32_t HeldInUse(const DDHeldFragmentList* list);

// How the name of a kept fragment begins; a held temporary file's name begins with a digit.
inline constexpr const char* kHeldKeptPrefix = "kept-";

// Renames the held file at tempPath, in its own folder, to kHeldKeptPrefix and its name (with
// a number when that is taken), so that no later run's clean-up of the job folder removes it.
// Returns the path it has now: its old one when it could not be renamed.
std::string HeldKeepTemp(const void* tempPath, uint32_t wide);
