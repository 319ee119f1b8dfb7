// The cross-reference table: one entry per object number in a block array whose elements never
// move, so that a loaded object's pointer into its entry stays valid.
#include <cstdio>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/xref/xref.h"

namespace {

constexpr int32_t kXRGrowCount = 3000;

}  // namespace

ErrorNumber XRCreateTable(XRTable* tableOut, int32_t count) {
  if (tableOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *tableOut = nullptr;
  // The count comes from the file's /Size: refuse what no file can hold rather than allocate it.
  if (count < 0 || count > kXRMaxObjects) return REPORT_ERROR(kErrXRef), kErrXRef;
  XRTable table = nullptr;
  ErrorNumber error = MMCreateBlockArray(count, kXRGrowCount, sizeof(XREntry), 1, &table,
                                         SRC_LINE_FILE);
  if (error != 0) return error;
  for (int32_t i = 0; i < count; ++i) {
    void* element = nullptr;
    if ((error = MMBlockArrayElement(table, i, &element, SRC_LINE_FILE)) != 0) {
      MMFreeBlockArray(table);
      return error;
    }
    static_cast<XREntry*>(element)->fileOffset = -1;
  }
  *tableOut = table;
  return 0;
}

void XRDestroyTable(XRTable table) {
  if (table == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return;
  }
  MMFreeBlockArray(table);
}

int32_t XRGetCount(XRTable table) {
  int32_t count = 0;
  if (table == nullptr || MMBlockArrayCount(table, &count) != 0) return 0;
  return count;
}

XREntry* XRGetEntryAddress(XRTable table, uint32_t number) {
  if (table == nullptr || number >= static_cast<uint32_t>(XRGetCount(table))) return nullptr;
  void* element = nullptr;
  if (MMBlockArrayElement(table, static_cast<int32_t>(number), &element, SRC_LINE_FILE) != 0)
    return nullptr;
  return static_cast<XREntry*>(element);
}

ErrorNumber XRGetEntry(XRTable table, uint32_t number, XREntry* entryOut) {
  if (table == nullptr || entryOut == nullptr)
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  const XREntry* entry = XRGetEntryAddress(table, number);
  if (entry == nullptr) {
    // Beyond the count: a free entry, and the table stays as it is.
    std::memset(entryOut, 0, sizeof(XREntry));
    return 0;
  }
  std::memcpy(entryOut, entry, sizeof(XREntry));
  return 0;
}

ErrorNumber XRSetEntry(XRTable table, uint32_t number, const XREntry* entry) {
  if (table == nullptr || entry == nullptr)
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (number >= static_cast<uint32_t>(kXRMaxObjects))
    return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  void* element = nullptr;
  ErrorNumber error =
      MMBlockArrayElement(table, static_cast<int32_t>(number), &element, SRC_LINE_FILE);
  if (error != 0) return error;
  std::memcpy(element, entry, sizeof(XREntry));
  return 0;
}

ErrorNumber XRGrowTable(XRTable table, int32_t count) {
  if (table == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (count > kXRMaxObjects) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  XREntry unnamed{};
  unnamed.fileOffset = -1;
  for (int32_t n = XRGetCount(table); n < count; ++n) {
    const ErrorNumber error = XRSetEntry(table, static_cast<uint32_t>(n), &unnamed);
    if (error != 0) return error;
  }
  return 0;
}

void XRDumpTable(XRTable table) {
  const int32_t count = XRGetCount(table);
  std::printf("Num entries: %ld\n", static_cast<long>(count));
  for (int32_t i = 0; i < count; ++i) {
    const XREntry* entry = XRGetEntryAddress(table, static_cast<uint32_t>(i));
    if (entry == nullptr) break;
    std::printf("object #: %ld    fileOffset: %ld   memoryPtr: %ld\n", static_cast<long>(i),
                static_cast<long>(entry->fileOffset),
                static_cast<long>(reinterpret_cast<intptr_t>(entry->loaded)));
  }
}
