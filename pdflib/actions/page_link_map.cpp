// The page link map: a table filled while pages are copied and closed per fragment; it grows
// with the pages recorded.
#include "pdflib/actions/page_link_map.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/memory/mm_grow.h"
#include "pdflib/object/dob.h"

namespace {
std::atomic<uint64_t> gNextIndexSerial{1};
}  // namespace

struct DAPageLinkIndex {
  // Tells this map's index from every other one of the process's life.
  uint64_t serial = gNextIndexSerial.fetch_add(1);
  // Source page -> its first entry with a file name, among the entries below indexedTo.
  std::unordered_map<uint32_t, int32_t> firstClosed;
  int32_t indexedTo = 0;
  struct NamedPage {
    uint32_t order;  // the name's place in the source's tree
    uint32_t page;
  };
  std::unordered_map<std::string, NamedPage> names;
};

namespace {

size_t NameBytes(const void* name, uint32_t wide) {
  if (wide != 1) return std::strlen(static_cast<const char*>(name)) + 1;
  return (std::char_traits<char16_t>::length(static_cast<const char16_t*>(name)) + 1) *
         sizeof(char16_t);
}

// Object number of the page a /Kids element names (0 when it is not a reference).
uint32_t PageObjectNumber(dsPage page) {
  DobObject* entry = nullptr;
  if (DSGetPageDict(page, &entry) != 0 || DobGetRawType(entry) != DobRef) return 0;
  return static_cast<uint32_t>(entry->value);
}

// The page object numbers of a flat page tree (the root's /Kids holds /Count pages, as in every
// document the append builds), where the page at position i is page i; false for other trees.
bool FlatPageNumbers(DobDoc fragment, std::vector<uint32_t>* numbers) {
  MMHeap heap = nullptr;
  DobObject* root = nullptr;
  if (DobDocIsInvalid(fragment) || DobDocGetPagesHeap(fragment, &heap) != 0 ||
      DSGetPagesRoot(fragment, &root) != 0 || root == nullptr) {
    return false;
  }
  SBAtom kidsKey = 0, countKey = 0, typeKey = 0, pageName = 0;
  if (DAMakeAtom(fragment, "Kids", &kidsKey) != 0 ||
      DAMakeAtom(fragment, "Count", &countKey) != 0 ||
      DAMakeAtom(fragment, "Type", &typeKey) != 0 || DAMakeAtom(fragment, "Page", &pageName) != 0) {
    return false;
  }
  DobObject* kids = nullptr;
  DobObject* count = nullptr;
  int32_t pages = 0;
  int32_t length = 0;
  if (DobDictGet(root, kidsKey, &kids, heap, fragment) != 0 ||
      DobDictGet(root, countKey, &count, heap, fragment) != 0 || count == nullptr ||
      DobGetType(count, heap, fragment) != DobInt ||
      DobGetInt(count, &pages, heap, fragment) != 0 ||
      DobArrayGetLength(kids, &length, heap, fragment) != 0 || length != pages) {
    return false;
  }
  numbers->clear();
  for (int32_t i = 0; i < length; ++i) {
    DobObject* kid = nullptr;
    DobObject* type = nullptr;
    SBAtom typeName = 0;
    if (DobArrayGet(kids, i, &kid, heap, fragment) != 0 ||
        DobGetType(kid, heap, fragment) != DobDict ||
        DobDictGet(kid, typeKey, &type, heap, fragment) != 0 || type == nullptr ||
        DobGetType(type, heap, fragment) != DobName ||
        DobGetName(type, &typeName, heap, fragment) != 0 || typeName != pageName) {
      return false;
    }
    numbers->push_back(DobGetRawType(kid) == DobRef ? static_cast<uint32_t>(kid->value) : 0);
  }
  return true;
}

// Calls visit(index, page object number) for the fragment's pages in order until it returns
// true; stops at the first page that cannot be looked up.
template <typename Visit>
void ForEachPage(DobDoc fragment, Visit visit) {
  std::vector<uint32_t> flat;
  if (FlatPageNumbers(fragment, &flat)) {
    for (size_t index = 0; index < flat.size(); ++index) {
      if (visit(static_cast<int32_t>(index), flat[index])) return;
    }
    return;
  }
  int32_t count = 0;
  if (DSGetPageCount(fragment, &count) != 0) return;
  for (int32_t index = 0; index < count; ++index) {
    dsPage page = nullptr;
    const ErrorNumber err = DSAcquirePage(fragment, index, &page);
    const uint32_t number = err == 0 ? PageObjectNumber(page) : 0;
    if (page != nullptr) DSReleasePage(page);
    if (err != 0 || visit(index, number)) return;
  }
}

// The first entry in insertion order that names the source page and has a file name; -1 when
// there is none. Entries below the cursor are looked up through the index (brought up to the
// cursor first: they never change once their fragment is closed), the others one by one.
int32_t FirstClosedEntry(const DAPageLinkMap* map, uint32_t sourcePage) {
  int32_t from = 0;
  DAPageLinkIndex* index = map->index;
  if (index != nullptr) {
    try {
      if (index->indexedTo > map->cursor) {
        index->firstClosed.clear();
        index->indexedTo = 0;
      }
      for (; index->indexedTo < map->cursor; ++index->indexedTo) {
        const DAPageLinkEntry& entry = map->entries[index->indexedTo];
        if (entry.fileName == nullptr) continue;
        index->firstClosed.emplace(entry.sourcePage, index->indexedTo);
      }
      const auto found = index->firstClosed.find(sourcePage);
      if (found != index->firstClosed.end()) return found->second;
      from = map->cursor;
    } catch (const std::bad_alloc&) {
      from = 0;  // no room for the index: every entry is looked at
    }
  }
  for (int32_t i = from; i < map->count; ++i) {
    const DAPageLinkEntry& entry = map->entries[i];
    if (entry.sourcePage == sourcePage && entry.fileName != nullptr) return i;
  }
  return -1;
}

}  // namespace

ErrorNumber DAPageLinkMapInit(DAPageLinkMap* map) {
  if (map == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  map->entries = nullptr;
  map->capacity = 0;
  map->count = 0;
  map->cursor = 0;
  map->warnOnce = 1;
  map->index = nullptr;
  return 0;
}

ErrorNumber DAPageLinkMapFree(DAPageLinkMap* map) {
  if (map == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  for (int32_t i = 0; i < map->count; ++i) MMTrackedFree(map->entries[i].fileName);
  MMFreeTable(&map->entries, &map->capacity);
  delete map->index;
  map->index = nullptr;
  map->count = 0;
  map->cursor = 0;
  return 0;
}

ErrorNumber DAPageLinkMapAdd(DAPageLinkMap* map, uint32_t sourcePage, uint32_t destinationPage) {
  if (map == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (map->count >= kDAPageLinkMapEntries) {
    if (map->warnOnce != 0) {
      REPORT_ERROR(kErrTooManyPagesToUpdate);
      map->warnOnce = 0;
    }
    return kErrTooManyPagesToUpdate;
  }
  if (!MMGrowTable(&map->entries, &map->capacity, map->count, kDAPageLinkMapEntries)) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  // Without room for the index the lookups still work, one entry at a time.
  if (map->index == nullptr) map->index = new (std::nothrow) DAPageLinkIndex;
  DAPageLinkEntry& entry = map->entries[map->count];
  entry = DAPageLinkEntry{};
  entry.sourcePage = sourcePage;
  entry.destinationPage = destinationPage;
  ++map->count;
  return 0;
}

int DAPageLinkMapFind(const DAPageLinkMap* map, uint32_t sourcePage,
                      uint32_t* destinationPageOut, int32_t* pageIndexOut, void* fileNameOut,
                      int32_t fileNameBytes, uint32_t* wideOut) {
  if (map == nullptr) return 0;
  const int32_t found = FirstClosedEntry(map, sourcePage);
  if (found < 0) return 0;
  const DAPageLinkEntry& entry = map->entries[found];
  const size_t bytes = NameBytes(entry.fileName, entry.wide);
  // A cut path would name another file: better no target than a wrong one.
  const bool fits = fileNameBytes >= 0 && bytes <= static_cast<size_t>(fileNameBytes);
  if (fileNameOut != nullptr && !fits) return 0;
  if (fileNameOut != nullptr) std::memcpy(fileNameOut, entry.fileName, bytes);
  if (destinationPageOut != nullptr) *destinationPageOut = entry.destinationPage;
  if (pageIndexOut != nullptr) *pageIndexOut = entry.pageIndex;
  if (wideOut != nullptr) *wideOut = entry.wide;
  return 1;
}

int32_t DAPageLinkMapFindEntry(const DAPageLinkMap* map, uint32_t sourcePage) {
  return map != nullptr ? FirstClosedEntry(map, sourcePage) : -1;
}

uint64_t DAPageLinkMapSerial(const DAPageLinkMap* map) {
  return map != nullptr && map->index != nullptr ? map->index->serial : 0;
}

int DAPageLinkMapFindName(const DAPageLinkMap* map, const void* name, int32_t length,
                          uint32_t* sourcePageOut) {
  if (map == nullptr || map->index == nullptr || length < 0 || (name == nullptr && length > 0)) {
    return 0;
  }
  try {
    const std::string key(static_cast<const char*>(name), static_cast<size_t>(length));
    const auto found = map->index->names.find(key);
    if (found == map->index->names.end()) return 0;
    if (sourcePageOut != nullptr) *sourcePageOut = found->second.page;
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int DAPageLinkMapHasNames(const DAPageLinkMap* map) {
  return map != nullptr && map->index != nullptr && !map->index->names.empty() ? 1 : 0;
}

ErrorNumber DAPageLinkMapAddName(DAPageLinkMap* map, const void* name, int32_t length,
                                 uint32_t order, uint32_t sourcePage) {
  if (map == nullptr || length < 0 || (name == nullptr && length > 0)) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  try {
    if (map->index == nullptr) map->index = new DAPageLinkIndex;
    const std::string key(static_cast<const char*>(name), static_cast<size_t>(length));
    const DAPageLinkIndex::NamedPage named{order, sourcePage};
    const auto placed = map->index->names.emplace(key, named);
    if (!placed.second && order < placed.first->second.order) placed.first->second = named;
    return 0;
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

int32_t DAPageLinkMapFindPageIndex(DobDoc fragment, uint32_t destinationPage) {
  int32_t found = 0;
  ForEachPage(fragment, [&](int32_t index, uint32_t number) {
    if (number != destinationPage || number == 0) return false;
    found = index;
    return true;
  });
  return found;
}

int DAPageLinkMapCloseFragment(DAPageLinkMap* map, const void* fileName, uint32_t wide,
                               DobDoc fragment) {
  if (map == nullptr || fileName == nullptr) return 0;
  // One pass over the fragment's pages instead of one per entry.
  std::unordered_map<uint32_t, int32_t> indexOfPage;
  ForEachPage(fragment, [&](int32_t index, uint32_t number) {
    if (number != 0) indexOfPage.emplace(number, index);
    return false;
  });
  const size_t bytes = NameBytes(fileName, wide);
  int done = 1;
  for (int32_t i = map->cursor; i < map->count; ++i) {
    DAPageLinkEntry& entry = map->entries[i];
    const auto found = indexOfPage.find(entry.destinationPage);
    entry.pageIndex = found == indexOfPage.end() ? 0 : found->second;
    void* copy = MMTrackedMalloc(bytes, SRC_LINE_FILE);
    if (copy == nullptr) {
      // The entry stays without a fragment, so no link is ever pointed at it.
      done = 0;
      continue;
    }
    std::memcpy(copy, fileName, bytes);
    MMTrackedFree(entry.fileName);
    entry.fileName = copy;
    entry.wide = wide == 1 ? 1 : 0;
  }
  // The next fragment starts after these entries even when a name was missing.
  map->cursor = map->count;
  return done;
}
