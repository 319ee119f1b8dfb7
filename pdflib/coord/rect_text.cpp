// Text of the rectangles of a coordinate file on one parsed page. Items are read through their
// lengths only: nothing is ever written into a text item's block.
#include "pdflib/coord/rect_text.h"

#include <algorithm>
#include <cstring>

#include "pdflib/content/cp_tokens.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"

namespace {

bool IsPageWideSearch(int32_t code) { return code == 505 || code == 508 || code == 516; }
bool IsLineSearch(int32_t code) { return code == 518 || code == 541 || code == 542; }
bool SearchesWholePage(int32_t code) { return code == 518 || code == 541; }

unsigned char* FoundBytes(CPCoordinateRect* record) {
  return reinterpret_cast<unsigned char*>(record->foundText);
}

int32_t ClampedFoundLength(const CPCoordinateRect* record) {
  if (record->foundLength < 0) return 0;
  return record->foundLength > kCPFoundTextMaxBytes ? kCPFoundTextMaxBytes : record->foundLength;
}

// Zero bytes after the text, so that it also ends as UTF-16 text when its length is odd.
void TerminateFound(CPCoordinateRect* record) {
  record->foundLength = ClampedFoundLength(record);
  unsigned char* bytes = FoundBytes(record);
  const int32_t end = record->foundLength;
  bytes[end] = 0;
  bytes[end + 1] = 0;
  if (end % 2 != 0) bytes[end + 2] = 0;
}

int32_t ParameterLength(const CPCoordinateRect* record) {
  int32_t length = 0;
  while (length < kCPRectTextUnits - 1 && record->parameter[length] != u'\0') ++length;
  return length;
}

int32_t ItemUnits(const CPMarkingObject* item) {
  return static_cast<int32_t>(CPMarkingObjectTextUnits(item));
}

// Position of pattern in the units of text (2 bytes each, little-endian), or -1.
int32_t FindUnits(const unsigned char* text, int32_t units, const char16_t* pattern,
                  int32_t patternLength) {
  for (int32_t at = 0; at + patternLength <= units; ++at) {
    int32_t i = 0;
    while (i < patternLength) {
      const unsigned char* unit = text + 2 * (at + i);
      if (static_cast<char16_t>(unit[0] | (unit[1] << 8)) != pattern[i]) break;
      ++i;
    }
    if (i == patternLength) return at;
  }
  return -1;
}

void AppendItemText(CPCoordinateRect* record, const CPMarkingObject* item) {
  int32_t length = ClampedFoundLength(record);
  const uint32_t itemBytes = CPMarkingObjectTextBytes(item);
  const uint32_t room = static_cast<uint32_t>(kCPFoundTextMaxBytes - length);
  const uint32_t take = itemBytes < room ? itemBytes : room;
  if (take > 0) std::memcpy(FoundBytes(record) + length, CPStringBytes(item->text), take);
  record->foundLength = length + static_cast<int32_t>(take);
  TerminateFound(record);
}

// The items of one page and a scratch list of their indexes.
struct PageItems {
  CPRectItem* items;
  int32_t count;
  int32_t* order;
};

void SearchPage(CPCoordinateRect* record, const PageItems& page) {
  record->found = 0;
  const int32_t patternLength = ParameterLength(record);
  for (int32_t i = 0; i < page.count; ++i) {
    const CPRectItem& entry = page.items[i];
    if (entry.item == nullptr) continue;
    const unsigned char* text = entry.item->text != nullptr ? CPStringBytes(entry.item->text)
                                                            : nullptr;
    if (patternLength == 0 ||
        (text != nullptr &&
         FindUnits(text, ItemUnits(entry.item), record->parameter, patternLength) >= 0)) {
      record->found = 1;
      return;
    }
  }
}

bool Contains(const CPCoordinateRect& record, const CPRectItem& entry) {
  return record.left <= entry.x && entry.x <= record.right && record.bottom <= entry.y &&
         entry.y <= record.top;
}

// Lines top to bottom: the highest item not yet taken leads a line that takes every item at
// most one item height below it; a line is joined from left to right.
void GatherLines(CPCoordinateRect* record, const PageItems& page) {
  record->found = 0;
  const CPRectItem* items = page.items;
  int32_t* candidates = page.order;
  int32_t candidateCount = 0;
  for (int32_t i = 0; i < page.count; ++i) {
    if (items[i].item == nullptr) continue;
    if (SearchesWholePage(record->code) || Contains(*record, items[i])) {
      candidates[candidateCount++] = i;
    }
  }
  // Highest first; on equal height the one drawn first.
  std::sort(candidates, candidates + candidateCount, [items](int32_t a, int32_t b) {
    return items[a].y != items[b].y ? items[a].y > items[b].y : a < b;
  });
  const bool lineSearch = IsLineSearch(record->code);
  int32_t next = 0;
  while (next < candidateCount) {
    const int64_t lineBase = items[candidates[next]].y;
    int32_t end = next;
    while (end < candidateCount &&
           static_cast<int64_t>(items[candidates[end]].y) + kCPItemHeight >= lineBase) {
      ++end;
    }
    // Left to right; on equal x the one drawn first.
    std::sort(candidates + next, candidates + end, [items](int32_t a, int32_t b) {
      return items[a].x != items[b].x ? items[a].x < items[b].x : a < b;
    });
    if (lineSearch) record->foundLength = 0;
    for (int32_t i = next; i < end; ++i) AppendItemText(record, items[candidates[i]].item);
    next = end;
    TerminateFound(record);
    if (lineSearch && CPFindTextAfterString(record)) return;
  }
}

}  // namespace

ErrorNumber CPCollectRectItems(CPParseContext context, int32_t itemCount, CPRectItem** itemsOut) {
  *itemsOut = nullptr;
  if (itemCount <= 0) return 0;
  auto* items = static_cast<CPRectItem*>(
      MMTrackedCalloc(static_cast<size_t>(itemCount), sizeof(CPRectItem), SRC_LINE_FILE));
  if (items == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  for (int32_t i = 0; i < itemCount; ++i) {
    CPMarkingObject* item = nullptr;
    const ErrorNumber err = CPGetMarkingObject(context, i, &item);
    if (err != 0) {
      MMTrackedFree(items);
      return err;
    }
    // Items that are not text have no position; they take part in nothing.
    if (item == nullptr || item->kind != CPMarkingKindText) continue;
    items[i].item = item;
    CPGetMarkingObjectPosition(item, &items[i].x, &items[i].y);
  }
  *itemsOut = items;
  return 0;
}

void CPFreeRectItems(CPRectItem* items) {
  if (items != nullptr) MMTrackedFree(items);
}

ErrorNumber CPClearCoordinateRectText(CPCoordinateRect* records, int32_t count) {
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    records[i].foundText[0] = u'\0';
    records[i].foundLength = 0;
  }
  return 0;
}

ErrorNumber CPFillCoordinateRectText(CPParseContext context, int32_t itemCount,
                                     CPCoordinateRect* records, int32_t count) {
  LogPrintf("%ld tokens:\r\n", static_cast<long>(itemCount));
  PageItems page{nullptr, itemCount > 0 ? itemCount : 0, nullptr};
  ErrorNumber err = CPCollectRectItems(context, itemCount, &page.items);
  if (err != 0) return err;
  if (page.count > 0) {
    page.order = static_cast<int32_t*>(
        MMTrackedCalloc(static_cast<size_t>(page.count), sizeof(int32_t), SRC_LINE_FILE));
    if (page.order == nullptr) {
      CPFreeRectItems(page.items);
      return REPORT_ERROR(kErrNoMem), kErrNoMem;
    }
  }
  for (int32_t r = 0; records != nullptr && r < count; ++r) {
    CPCoordinateRect* record = &records[r];
    if (IsPageWideSearch(record->code)) {
      SearchPage(record, page);
    } else {
      GatherLines(record, page);
    }
  }
  if (page.order != nullptr) MMTrackedFree(page.order);
  CPFreeRectItems(page.items);
  return err;
}

int CPFindTextAfterString(CPCoordinateRect* record) {
  if (record == nullptr) return 0;
  TerminateFound(record);
  if (!IsLineSearch(record->code)) return 0;
  const int32_t length = record->foundLength;
  const int32_t patternLength = ParameterLength(record);
  // A half unit at an odd end reads with its zero high byte.
  const int32_t at = FindUnits(FoundBytes(record), (length + 1) / 2, record->parameter,
                               patternLength);
  if (at < 0) return 0;
  record->found = 1;
  if (record->code != 518) {
    const int32_t restStart = std::min(2 * (at + patternLength), length);
    std::memmove(FoundBytes(record), FoundBytes(record) + restStart,
                 static_cast<size_t>(length - restStart));
    record->foundLength = length - restStart;
    TerminateFound(record);
  }
  return 1;
}
