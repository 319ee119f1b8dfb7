// Tables of plain records that grow with use up to a fixed limit, so that a run that fills a few
// entries allocates and touches a few, never the table at its largest size.
#pragma once

#include <cstdlib>
#include <type_traits>

#include "core/types.h"

// Makes room for entry `used` in *table, which holds *capacity entries: the room doubles (from 16)
// and never passes limit. False, the table unchanged, when used is at the limit or memory runs
// out. New room is not cleared: the caller fills each entry it takes.
template <typename Entry>
bool MMGrowTable(Entry** table, int32_t* capacity, int32_t used, int32_t limit) {
  static_assert(std::is_trivially_copyable_v<Entry>, "entries move by realloc");
  if (used < 0 || used >= limit) return false;
  if (used < *capacity) return true;
  int32_t room = *capacity < 16 ? 16 : *capacity;
  while (room <= used) room = room > limit / 2 ? limit : room * 2;
  if (room > limit) room = limit;
  void* grown = std::realloc(*table, static_cast<size_t>(room) * sizeof(Entry));
  if (grown == nullptr) return false;
  *table = static_cast<Entry*>(grown);
  *capacity = room;
  return true;
}

// Frees a table's room; it holds nothing afterwards.
template <typename Entry>
void MMFreeTable(Entry** table, int32_t* capacity) {
  std::free(*table);
  *table = nullptr;
  *capacity = 0;
}
