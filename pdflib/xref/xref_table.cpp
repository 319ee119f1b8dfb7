// The cross-reference table: one entry per object number, each made only where it is written or
// its address is taken, and cut on its own from chunks that live as long as the table, so that
// entries never move once made (a loaded object's pointer into its entry stays valid). The
// numbers are split into groups of kXRGroupEntries: a group marks which of its numbers have an
// entry and points at them in number order, and the groups hang from one directory. A table
// costs about 50 bytes for each entry a file lists, however widely the listed numbers are
// spread, and an entry is found without a search: a bit count within its group.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm_grow.h"
#include "pdflib/xref/xref.h"

namespace {

constexpr int32_t kXRGroupEntries = 128;
constexpr int32_t kXRGroupWords = kXRGroupEntries / 64;
constexpr int32_t kXRMaxGroups = kXRMaxObjects / kXRGroupEntries + 1;
// A group's list of entries has room for a power of two of them, 1 up to the whole group.
constexpr int32_t kXRListSizes = std::countr_zero(static_cast<uint32_t>(kXRGroupEntries)) + 1;
// Chunks start small (a new document holds a few objects) and double up to this size.
constexpr size_t kXRFirstChunkBytes = 4096;
constexpr size_t kXRLargestChunkBytes = 65536;

struct XRGroup {
  uint64_t stored[kXRGroupWords];  // bit i: number (group start + i) has an entry
  XREntry** entries;               // the entries marked, in number order
};

// A piece of memory that entries, groups and lists are cut from; freed with the table.
struct alignas(16) XRChunk {
  XRChunk* next;
};

// A list given back when its group outgrew it, kept for the next group of that size.
struct XRSpareList {
  XRSpareList* next;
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
  size_t chunkBytes;
  XRSpareList* spareLists[kXRListSizes];  // by the power of two of their room
};

namespace {

ErrorNumber NoMemory() { return REPORT_WARNING(kErrNoMem), kErrNoMem; }

// Zeroed memory (bytes a multiple of 8), null when memory runs out.
void* Cut(XRTable table, size_t bytes) {
  if (table->freeBytes < bytes) {
    const size_t room = std::max(table->nextChunkBytes, bytes);
    auto* chunk = static_cast<XRChunk*>(
        MMTrackedCalloc(1, sizeof(XRChunk) + room, SRC_LINE_FILE));
    if (chunk == nullptr) return nullptr;
    chunk->next = table->chunks;
    table->chunks = chunk;
    table->chunkBytes += sizeof(XRChunk) + room;
    table->free = reinterpret_cast<char*>(chunk + 1);
    table->freeBytes = room;
    table->nextChunkBytes = std::min(table->nextChunkBytes * 2, kXRLargestChunkBytes);
  }
  void* cut = table->free;
  table->free += bytes;
  table->freeBytes -= bytes;
  return cut;
}

// A list with room for 1 << size entries: one given back earlier, or a new one.
XREntry** TakeList(XRTable table, int32_t size) {
  if (XRSpareList* spare = table->spareLists[size]) {
    table->spareLists[size] = spare->next;
    return reinterpret_cast<XREntry**>(spare);
  }
  return static_cast<XREntry**>(Cut(table, sizeof(XREntry*) << size));
}

void GiveBackList(XRTable table, XREntry** list, int32_t size) {
  auto* spare = reinterpret_cast<XRSpareList*>(list);
  spare->next = table->spareLists[size];
  table->spareLists[size] = spare;
}

// Index of the run that holds number.
int32_t RunOf(XRTable table, int32_t number) {
  const XRDefaultRun* runs = table->runs;
  const XRDefaultRun* after =
      std::upper_bound(runs, runs + table->runCount, number,
                       [](int32_t n, const XRDefaultRun& run) { return n < run.start; });
  return static_cast<int32_t>(after - runs) - 1;
}

int32_t DefaultOffset(XRTable table, int32_t number) {
  if (table->runCount == 1) return table->runs[0].fileOffset;  // most tables never grow
  return table->runs[RunOf(table, number)].fileOffset;
}

XREntry DefaultEntry(int32_t fileOffset) {
  XREntry entry{};
  entry.fileOffset = fileOffset;
  return entry;
}

// The marks in bits; words that dense tables mark whole, or not at all, need no count. Counted
// in place: without the processor's own count assumed, std::popcount is a library call.
int32_t CountMarks(uint64_t bits) {
  if (bits == 0) return 0;
  if (bits == ~uint64_t{0}) return 64;
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int32_t>((bits * 0x0101010101010101u) >> 56);
}

// The place of bit in its group's list: how many numbers before it have entries.
int32_t RankInGroup(const XRGroup* group, int32_t bit) {
  const int32_t word = bit / 64;
  const uint64_t below = (uint64_t{1} << (bit % 64)) - 1;
  const uint64_t marked = group->stored[word] & below;
  int32_t rank = marked == below ? bit % 64 : CountMarks(marked);
  for (int32_t w = 0; w < word; ++w) rank += CountMarks(group->stored[w]);
  return rank;
}

// How many numbers after bit have entries (none while a section is read in number order).
int32_t MarkedAfter(const XRGroup* group, int32_t bit) {
  const int32_t word = bit / 64;
  int32_t after = CountMarks(group->stored[word] & (~uint64_t{1} << (bit % 64)));
  for (int32_t w = word + 1; w < kXRGroupWords; ++w) after += CountMarks(group->stored[w]);
  return after;
}

bool IsMarked(const XRGroup* group, int32_t bit) {
  return (group->stored[bit / 64] >> (bit % 64) & 1) != 0;
}

XRGroup* GroupOf(XRTable table, uint32_t number) {
  const auto group = static_cast<int32_t>(number / kXRGroupEntries);
  return group < table->groupRoom ? table->groups[group] : nullptr;
}

XREntry* StoredEntry(XRTable table, uint32_t number) {
  if (number >= static_cast<uint32_t>(table->count)) return nullptr;
  const XRGroup* group = GroupOf(table, number);
  const auto bit = static_cast<int32_t>(number % kXRGroupEntries);
  if (group == nullptr || !IsMarked(group, bit)) return nullptr;
  return group->entries[RankInGroup(group, bit)];
}

XRGroup* MakeGroup(XRTable table, int32_t group) {
  const int32_t oldRoom = table->groupRoom;
  if (!MMGrowTable(&table->groups, &table->groupRoom, group, kXRMaxGroups)) return nullptr;
  std::fill(table->groups + oldRoom, table->groups + table->groupRoom, nullptr);
  if (table->groups[group] == nullptr)
    table->groups[group] = static_cast<XRGroup*>(Cut(table, sizeof(XRGroup)));
  return table->groups[group];
}

// Makes the entry of number (below the count, not stored yet), holding its default offset.
XREntry* MakeEntry(XRTable table, uint32_t number) {
  XRGroup* group = GroupOf(table, number);
  if (group == nullptr && (group = MakeGroup(table, static_cast<int32_t>(
                               number / kXRGroupEntries))) == nullptr) {
    return nullptr;
  }
  auto* entry = static_cast<XREntry*>(Cut(table, sizeof(XREntry)));
  if (entry == nullptr) return nullptr;
  const auto bit = static_cast<int32_t>(number % kXRGroupEntries);
  const int32_t rank = RankInGroup(group, bit);
  const int32_t stored = rank + MarkedAfter(group, bit);
  if (stored == 0 || std::has_single_bit(static_cast<uint32_t>(stored))) {
    // The list is full (its room is a power of two): move it to one of twice the room.
    const int32_t size = stored == 0 ? 0 : std::countr_zero(static_cast<uint32_t>(stored)) + 1;
    XREntry** list = TakeList(table, size);
    if (list == nullptr) return nullptr;
    if (stored > 0) {
      std::copy(group->entries, group->entries + rank, list);
      std::copy(group->entries + rank, group->entries + stored, list + rank + 1);
      GiveBackList(table, group->entries, size - 1);
    }
    group->entries = list;
  } else {
    std::copy_backward(group->entries + rank, group->entries + stored,
                       group->entries + stored + 1);
  }
  *entry = DefaultEntry(DefaultOffset(table, static_cast<int32_t>(number)));
  group->entries[rank] = entry;
  group->stored[bit / 64] |= uint64_t{1} << (bit % 64);
  return entry;
}

// Raises the count to newCount; the entries added hold fileOffset until written. No entry is
// stored at or beyond the count, so nothing but the runs changes.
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

size_t XRGetTableBytes(XRTable table) {
  if (table == nullptr) return 0;
  return sizeof(XRTableRecord) + table->chunkBytes +
         static_cast<size_t>(table->groupRoom) * sizeof(XRGroup*) +
         static_cast<size_t>(table->runRoom) * sizeof(XRDefaultRun);
}

XREntry* XRGetEntryAddress(XRTable table, uint32_t number) {
  if (table == nullptr || number >= static_cast<uint32_t>(table->count)) return nullptr;
  if (XREntry* stored = StoredEntry(table, number)) return stored;
  XREntry* made = MakeEntry(table, number);
  if (made == nullptr) return NoMemory(), nullptr;
  return made;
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
    if (const XRGroup* made = table->groups[group]) {
      for (int32_t word = number % kXRGroupEntries / 64; word < kXRGroupWords; ++word) {
        uint64_t marked = made->stored[word];
        if (word == number % kXRGroupEntries / 64) marked &= ~uint64_t{0} << (number % 64);
        if (marked != 0) return group * kXRGroupEntries + word * 64 + std::countr_zero(marked);
      }
    }
    number = (group + 1) * kXRGroupEntries;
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
