// The cross-reference table: one entry per object number, kept in leaves of kXRLeafEntries
// entries that are made only where an entry is written or its address is taken. The leaves of
// every kXRGroupEntries numbers hang from a group, and the groups from one directory, so a file
// whose few entries carry far numbers, or that lists one entry in every few hundred numbers,
// costs what its listed entries cost, not what its largest number would. Leaves and groups are
// cut from chunks that live as long as the table: entries never move once made, so a loaded
// object's pointer into its entry stays valid, and a dense table takes one allocation for many
// leaves.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm_grow.h"
#include "pdflib/xref/xref.h"

namespace {

constexpr int32_t kXRLeafEntries = 8;
constexpr int32_t kXRGroupLeaves = 16;
constexpr int32_t kXRGroupEntries = kXRLeafEntries * kXRGroupLeaves;
constexpr int32_t kXRMaxGroups = kXRMaxObjects / kXRGroupEntries + 1;
// Chunks start small (a new document holds a few objects) and double up to this size.
constexpr size_t kXRFirstChunkBytes = 4096;
constexpr size_t kXRLargestChunkBytes = 65536;

struct XRGroup {
  XREntry* leaves[kXRGroupLeaves];  // leaf l holds the group's numbers from l * kXRLeafEntries
};

// A piece of memory that leaves and groups are cut from; freed with the table.
struct alignas(16) XRChunk {
  XRChunk* next;
};

// From start on (up to the next run), entries that no one has written hold this offset: -1
// where the table was created or grown, 0 where a write beyond the count made room.
struct XRDefaultRun {
  int32_t start;
  int32_t fileOffset;
};

}  // namespace

struct XRTableRecord {
  int32_t count;
  int32_t groupRoom;   // slots of groups
  XRGroup** groups;    // group g holds numbers g * kXRGroupEntries on; null until made
  int32_t runCount;
  int32_t runRoom;
  XRDefaultRun* runs;  // ascending starts; the first starts at 0
  XRChunk* chunks;     // newest first
  char* free;          // the unused end of the newest chunk
  size_t freeBytes;
  size_t nextChunkBytes;
};

namespace {

ErrorNumber NoMemory() { return REPORT_WARNING(kErrNoMem), kErrNoMem; }

// Zeroed memory for a leaf or a group (sizes are multiples of 16), null when memory runs out.
void* Cut(XRTable table, size_t bytes) {
  if (table->freeBytes < bytes) {
    const size_t room = std::max(table->nextChunkBytes, bytes);
    auto* chunk = static_cast<XRChunk*>(
        MMTrackedCalloc(1, sizeof(XRChunk) + room, SRC_LINE_FILE));
    if (chunk == nullptr) return nullptr;
    chunk->next = table->chunks;
    table->chunks = chunk;
    table->free = reinterpret_cast<char*>(chunk + 1);
    table->freeBytes = room;
    table->nextChunkBytes = std::min(table->nextChunkBytes * 2, kXRLargestChunkBytes);
  }
  void* cut = table->free;
  table->free += bytes;
  table->freeBytes -= bytes;
  return cut;
}

// Index of the run that holds number.
int32_t RunOf(XRTable table, int32_t number) {
  const XRDefaultRun* runs = table->runs;
  const XRDefaultRun* after = std::upper_bound(
      runs, runs + table->runCount, number, [](int32_t n, const XRDefaultRun& run) { return n < run.start; });
  return static_cast<int32_t>(after - runs) - 1;
}

int32_t DefaultOffset(XRTable table, int32_t number) {
  return table->runs[RunOf(table, number)].fileOffset;
}

XREntry DefaultEntry(int32_t fileOffset) {
  XREntry entry{};
  entry.fileOffset = fileOffset;
  return entry;
}

// The leaf that holds number, null when it is not made.
XREntry* LeafOf(XRTable table, uint32_t number) {
  const auto group = static_cast<int32_t>(number / kXRGroupEntries);
  if (group >= table->groupRoom || table->groups[group] == nullptr) return nullptr;
  return table->groups[group]->leaves[number % kXRGroupEntries / kXRLeafEntries];
}

XREntry* StoredEntry(XRTable table, uint32_t number) {
  if (number >= static_cast<uint32_t>(table->count)) return nullptr;
  XREntry* leaf = LeafOf(table, number);
  return leaf == nullptr ? nullptr : leaf + number % kXRLeafEntries;
}

XRGroup* MakeGroup(XRTable table, int32_t group) {
  const int32_t oldRoom = table->groupRoom;
  if (!MMGrowTable(&table->groups, &table->groupRoom, group, kXRMaxGroups)) return nullptr;
  std::fill(table->groups + oldRoom, table->groups + table->groupRoom, nullptr);
  if (table->groups[group] == nullptr)
    table->groups[group] = static_cast<XRGroup*>(Cut(table, sizeof(XRGroup)));
  return table->groups[group];
}

// Makes the leaf of number (below the count): its entries up to the count hold their defaults,
// those beyond it are filled when the table grows over them.
XREntry* MakeLeaf(XRTable table, uint32_t number) {
  XRGroup* group = MakeGroup(table, static_cast<int32_t>(number / kXRGroupEntries));
  if (group == nullptr) return nullptr;
  XREntry*& leaf = group->leaves[number % kXRGroupEntries / kXRLeafEntries];
  if (leaf != nullptr) return leaf;
  auto* entries = static_cast<XREntry*>(Cut(table, kXRLeafEntries * sizeof(XREntry)));
  if (entries == nullptr) return nullptr;
  const auto first = static_cast<int32_t>(number - number % kXRLeafEntries);
  const int32_t end = std::min(first + kXRLeafEntries, table->count);
  int32_t run = RunOf(table, first);
  for (int32_t n = first; n < end; ++n) {
    while (run + 1 < table->runCount && table->runs[run + 1].start <= n) ++run;
    entries[n - first].fileOffset = table->runs[run].fileOffset;
  }
  leaf = entries;
  return entries;
}

// Raises the count to newCount; the entries added hold fileOffset until written.
ErrorNumber Grow(XRTable table, int32_t newCount, int32_t fileOffset) {
  const int32_t oldCount = table->count;
  if (newCount <= oldCount) return 0;
  XRDefaultRun& last = table->runs[table->runCount - 1];
  if (last.start == oldCount) {
    last.fileOffset = fileOffset;  // the last run holds no entry yet
  } else if (last.fileOffset != fileOffset) {
    if (!MMGrowTable(&table->runs, &table->runRoom, table->runCount, kXRMaxObjects))
      return NoMemory();
    table->runs[table->runCount++] = XRDefaultRun{oldCount, fileOffset};
  }
  // Only the leaf that holds the old count can exist beyond it; the rest are made later.
  if (XREntry* leaf = LeafOf(table, static_cast<uint32_t>(oldCount))) {
    const int32_t end = std::min(oldCount - oldCount % kXRLeafEntries + kXRLeafEntries, newCount);
    for (int32_t n = oldCount; n < end; ++n) leaf[n % kXRLeafEntries] = DefaultEntry(fileOffset);
  }
  table->count = newCount;
  return 0;
}

}  // namespace

ErrorNumber XRCreateTable(XRTable* tableOut, int32_t count) {
  if (tableOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *tableOut = nullptr;
  // The count comes from the file's /Size: refuse what no file can hold.
  if (count < 0 || count > kXRMaxObjects) return REPORT_ERROR(kErrXRef), kErrXRef;
  auto* table = static_cast<XRTable>(MMTrackedCalloc(1, sizeof(XRTableRecord), SRC_LINE_FILE));
  if (table == nullptr) return NoMemory();
  if (!MMGrowTable(&table->runs, &table->runRoom, 0, kXRMaxObjects)) {
    MMTrackedFree(table);
    return NoMemory();
  }
  table->runs[0] = XRDefaultRun{0, -1};
  table->runCount = 1;
  table->count = count;
  table->nextChunkBytes = kXRFirstChunkBytes;
  *tableOut = table;
  return 0;
}

void XRDestroyTable(XRTable table) {
  if (table == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return;
  }
  while (XRChunk* chunk = table->chunks) {
    table->chunks = chunk->next;
    MMTrackedFree(chunk);
  }
  MMFreeTable(&table->groups, &table->groupRoom);
  MMFreeTable(&table->runs, &table->runRoom);
  MMTrackedFree(table);
}

int32_t XRGetCount(XRTable table) { return table == nullptr ? 0 : table->count; }

XREntry* XRGetEntryAddress(XRTable table, uint32_t number) {
  if (table == nullptr || number >= static_cast<uint32_t>(table->count)) return nullptr;
  if (XREntry* stored = StoredEntry(table, number)) return stored;
  XREntry* leaf = MakeLeaf(table, number);
  if (leaf == nullptr) return NoMemory(), nullptr;
  return leaf + number % kXRLeafEntries;
}

XREntry* XRPeekEntryAddress(XRTable table, uint32_t number) {
  return table == nullptr ? nullptr : StoredEntry(table, number);
}

int32_t XRNextStoredNumber(XRTable table, int32_t number) {
  if (table == nullptr) return 0;
  if (number < 0) number = 0;
  while (number < table->count) {
    const int32_t group = number / kXRGroupEntries;
    if (group >= table->groupRoom) break;
    if (table->groups[group] == nullptr) {
      number = (group + 1) * kXRGroupEntries;
    } else if (LeafOf(table, static_cast<uint32_t>(number)) == nullptr) {
      number += kXRLeafEntries - number % kXRLeafEntries;
    } else {
      return number;
    }
  }
  return table->count;
}

ErrorNumber XRGetEntry(XRTable table, uint32_t number, XREntry* entryOut) {
  if (table == nullptr || entryOut == nullptr)
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (const XREntry* entry = StoredEntry(table, number)) {
    std::memcpy(entryOut, entry, sizeof(XREntry));
  } else if (number < static_cast<uint32_t>(table->count)) {
    *entryOut = DefaultEntry(DefaultOffset(table, static_cast<int32_t>(number)));
  } else {
    // Beyond the count: a free entry, and the table stays as it is.
    *entryOut = DefaultEntry(0);
  }
  return 0;
}

ErrorNumber XRSetEntry(XRTable table, uint32_t number, const XREntry* entry) {
  if (table == nullptr || entry == nullptr)
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (number >= static_cast<uint32_t>(kXRMaxObjects))
    return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  ErrorNumber error = Grow(table, static_cast<int32_t>(number) + 1, 0);
  if (error != 0) return error;
  XREntry* stored = XRGetEntryAddress(table, number);
  if (stored == nullptr) return kErrNoMem;
  std::memcpy(stored, entry, sizeof(XREntry));
  return 0;
}

ErrorNumber XRGrowTable(XRTable table, int32_t count) {
  if (table == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (count > kXRMaxObjects) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  return Grow(table, count, -1);
}

void XRDumpTable(XRTable table) {
  const int32_t count = XRGetCount(table);
  std::printf("Num entries: %ld\n", static_cast<long>(count));
  for (int32_t i = 0; i < count; ++i) {
    XREntry entry{};
    if (XRGetEntry(table, static_cast<uint32_t>(i), &entry) != 0) break;
    std::printf("object #: %ld    fileOffset: %ld   memoryPtr: %ld\n", static_cast<long>(i),
                static_cast<long>(entry.fileOffset),
                static_cast<long>(reinterpret_cast<intptr_t>(entry.loaded)));
  }
}
