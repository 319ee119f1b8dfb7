// The cross-reference table: one entry per object number, kept in blocks of kXRBlockEntries
// that are made only where an entry is written or its address is taken. A file whose few
// objects carry far numbers costs what its listed entries cost, not what its largest number
// would. Entries never move once their block exists, so a loaded object's pointer into its
// entry stays valid.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm_grow.h"
#include "pdflib/xref/xref.h"

namespace {

constexpr int32_t kXRBlockEntries = 256;
constexpr int32_t kXRMaxBlocks = kXRMaxObjects / kXRBlockEntries + 1;

// From start on (up to the next run), entries that no one has written hold this offset: -1
// where the table was created or grown, 0 where a write beyond the count made room.
struct XRDefaultRun {
  int32_t start;
  int32_t fileOffset;
};

}  // namespace

struct XRTableRecord {
  int32_t count;
  int32_t blockRoom;   // slots of blocks
  XREntry** blocks;    // block b holds numbers b * kXRBlockEntries on; null until made
  int32_t runCount;
  int32_t runRoom;
  XRDefaultRun* runs;  // ascending starts; the first starts at 0
};

namespace {

ErrorNumber NoMemory() { return REPORT_WARNING(kErrNoMem), kErrNoMem; }

// Makes room for block slot `block`; the new slots hold no block yet.
bool GrowBlockSlots(XRTable table, int32_t block) {
  const int32_t oldRoom = table->blockRoom;
  if (!MMGrowTable(&table->blocks, &table->blockRoom, block, kXRMaxBlocks)) return false;
  std::fill(table->blocks + oldRoom, table->blocks + table->blockRoom, nullptr);
  return true;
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

XREntry* StoredEntry(XRTable table, uint32_t number) {
  if (number >= static_cast<uint32_t>(table->count)) return nullptr;
  const auto block = static_cast<int32_t>(number / kXRBlockEntries);
  if (block >= table->blockRoom || table->blocks[block] == nullptr) return nullptr;
  return table->blocks[block] + number % kXRBlockEntries;
}

// Makes the block of number (below the count): its entries up to the count hold their
// defaults, those beyond it are filled when the table grows over them.
XREntry* MakeBlock(XRTable table, int32_t block) {
  if (!GrowBlockSlots(table, block)) return nullptr;
  if (table->blocks[block] != nullptr) return table->blocks[block];
  auto* entries = static_cast<XREntry*>(
      MMTrackedCalloc(kXRBlockEntries, sizeof(XREntry), SRC_LINE_FILE));
  if (entries == nullptr) return nullptr;
  const int32_t first = block * kXRBlockEntries;
  const int32_t end = std::min(first + kXRBlockEntries, table->count);
  int32_t run = RunOf(table, first);
  for (int32_t n = first; n < end; ++n) {
    while (run + 1 < table->runCount && table->runs[run + 1].start <= n) ++run;
    entries[n - first].fileOffset = table->runs[run].fileOffset;
  }
  table->blocks[block] = entries;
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
  // Only the block that holds the old count can exist beyond it; the rest are made later.
  const int32_t block = oldCount / kXRBlockEntries;
  if (block < table->blockRoom && table->blocks[block] != nullptr) {
    const int32_t end = std::min((block + 1) * kXRBlockEntries, newCount);
    for (int32_t n = oldCount; n < end; ++n)
      table->blocks[block][n % kXRBlockEntries] = DefaultEntry(fileOffset);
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
  *tableOut = table;
  return 0;
}

void XRDestroyTable(XRTable table) {
  if (table == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return;
  }
  for (int32_t b = 0; b < table->blockRoom; ++b) {
    if (table->blocks[b] != nullptr) MMTrackedFree(table->blocks[b]);
  }
  MMFreeTable(&table->blocks, &table->blockRoom);
  MMFreeTable(&table->runs, &table->runRoom);
  MMTrackedFree(table);
}

int32_t XRGetCount(XRTable table) { return table == nullptr ? 0 : table->count; }

XREntry* XRGetEntryAddress(XRTable table, uint32_t number) {
  if (table == nullptr || number >= static_cast<uint32_t>(table->count)) return nullptr;
  const auto block = static_cast<int32_t>(number / kXRBlockEntries);
  XREntry* entries = MakeBlock(table, block);
  if (entries == nullptr) return NoMemory(), nullptr;
  return entries + number % kXRBlockEntries;
}

XREntry* XRPeekEntryAddress(XRTable table, uint32_t number) {
  return table == nullptr ? nullptr : StoredEntry(table, number);
}

int32_t XRNextStoredNumber(XRTable table, int32_t number) {
  if (table == nullptr) return 0;
  if (number < 0) number = 0;
  while (number < table->count) {
    const int32_t block = number / kXRBlockEntries;
    if (block >= table->blockRoom) break;
    if (table->blocks[block] != nullptr) return number;
    number = (block + 1) * kXRBlockEntries;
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
