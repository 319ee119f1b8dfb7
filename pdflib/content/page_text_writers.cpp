// The page text writers over the text items of a parsed page.
#include "pdflib/content/page_text_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"

namespace {

// Every line is 8 points tall.
constexpr int64_t kLineHeight = 0x80000;
constexpr uint32_t kListingUnits = 999;
constexpr uint32_t kDumpUnits = 499;

ErrorNumber WriteNarrow(SBStream stream, const char* text) {
  return SBWriteWidened(stream, text, std::strlen(text));
}

// The context a page holds; 12009 without one.
ErrorNumber ContextOf(dsPage page, CPParseContext* contextOut) {
  *contextOut = nullptr;
  // An error from the lookup passes through unchanged; only a successful lookup that yields no
  // context becomes kErrParseContents.
  ErrorNumber err = DSGetPageParse(page, contextOut);
  if (err != 0) return err;
  return *contextOut == nullptr ? ErrorNumber{kErrParseContents} : ErrorNumber{0};
}

// A text item with its position read once before sorting; index is its place among all items,
// non-text ones included.
struct LineEntry {
  int32_t index;  // drawing order
  Fixed x;
  Fixed y;
  const CPMarkingObject* item;
};

// The item's text whole, as the units stored (a trailing odd byte is no unit).
ErrorNumber WriteWhole(SBStream stream, const CPMarkingObject* item) {
  const uint32_t units = CPMarkingObjectTextUnits(item);
  if (units == 0) return 0;
  const unsigned char* bytes = CPStringBytes(item->text);
  // The count is kept in 64 bits and written in pieces of at most 2^30 bytes, since SBWrite takes
  // an int32 count: a text of 3 GiB goes out in three writes.
  uint64_t left = uint64_t{units} * 2;
  while (left > 0) {
    const int32_t part = static_cast<int32_t>(std::min<uint64_t>(left, 1u << 30));
    ErrorNumber err = SBWrite(stream, bytes, part);
    if (err != 0) return err;
    bytes += part;
    left -= static_cast<uint64_t>(part);
  }
  return 0;
}

// One listing line of an item of text; at most maxUnits units, cut at the first 0 unit.
ErrorNumber WriteListingLine(SBStream stream, const CPMarkingObject* item, uint32_t maxUnits) {
  Fixed x = 0;
  Fixed y = 0;
  CPGetMarkingObjectPosition(item, &x, &y);
  char prefix[kCPItemPrefixSize];
  const size_t prefixLength = CPFormatItemPrefix(x, y, prefix);
  // Prefix, text and ")\r\n", built as one write.
  unsigned char line[2 * (kCPItemPrefixSize + kListingUnits + 3)];
  // The buffer holds a prefix shorter than kCPItemPrefixSize, up to kListingUnits units and three
  // closing characters, at two bytes each, so maxUnits may never exceed kListingUnits.
  size_t at = 0;
  // Each ASCII prefix character becomes a little-endian unit with a zero high byte.
  for (size_t i = 0; i < prefixLength; ++i) {
    line[at++] = static_cast<unsigned char>(prefix[i]);
    line[at++] = 0;
  }
  const uint32_t units = std::min(CPMarkingObjectTextUnits(item), maxUnits);
  const unsigned char* bytes = units > 0 ? CPStringBytes(item->text) : nullptr;
  for (uint32_t i = 0; i < units; ++i) {
    // A 0 unit ends the text here: the units after it are left out, but the line is still closed
    // with ")" CR LF.
    if (bytes[2 * i] == 0 && bytes[2 * i + 1] == 0) break;
    line[at++] = bytes[2 * i];
    line[at++] = bytes[2 * i + 1];
  }
  for (const char c : {')', '\r', '\n'}) {
    line[at++] = static_cast<unsigned char>(c);
    line[at++] = 0;
  }
  return SBWrite(stream, line, static_cast<int32_t>(at));
}

// Both listings walk the items in drawing order; dump adds the count line, a line for each null or
// non-text item, and the 499-unit cap.
ErrorNumber WriteListing(CPParseContext context, SBStream stream, bool dump) {
  if (context == nullptr) return kErrParseContents;
  int32_t count = 0;
  ErrorNumber err = CPGetMarkingObjectCount(context, &count);
  if (err != 0) return err;
  if (dump) {
    char head[40];
    // The count includes items of every kind, so it can exceed the number of text lines that
    // follow.
    char* end = head + std::snprintf(head, sizeof head, "%ld tokens:\r\n", static_cast<long>(count));
    err = SBWriteWidened(stream, head, static_cast<size_t>(end - head));
    if (err != 0) return err;
  }
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    err = CPGetMarkingObject(context, i, &item);
    if (err != 0) return err;
    // The plain listing skips such items without a trace.
    if (item == nullptr || item->kind != CPMarkingKindText) {
      if (dump) {
        err = WriteNarrow(stream, "unknown marking object type\r\n");
        if (err != 0) return err;
      }
      continue;
    }
    err = WriteListingLine(stream, item, dump ? kDumpUnits : kListingUnits);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

// Returns the characters written, NUL excluded; the length relies on FormatFixed returning how
// many characters it wrote.
size_t CPFormatItemPrefix(Fixed x, Fixed y, char* out) {
  char* at = out;
  std::memcpy(at, "text ", 5);
  at += 5;
  at += FormatFixed(x, at);
  *at++ = ',';
  at += FormatFixed(y, at);
  *at++ = ' ';
  *at++ = '(';
  *at = '\0';
  return static_cast<size_t>(at - out);
}

ErrorNumber CPWriteContextMarkingObjects(CPParseContext context, SBStream stream) {
  return WriteListing(context, stream, false);
}

ErrorNumber CPDumpContextMarkingObjects(CPParseContext context, SBStream stream) {
  return WriteListing(context, stream, true);
}

// A failed lookup returns before anything is written to the stream.
ErrorNumber CPWriteMarkingObjects(dsPage page, SBStream stream) {
  CPParseContext context = nullptr;
  ErrorNumber err = ContextOf(page, &context);
  return err != 0 ? err : WriteListing(context, stream, false);
}

ErrorNumber CPDumpMarkingObjects(dsPage page, SBStream stream) {
  CPParseContext context = nullptr;
  ErrorNumber err = ContextOf(page, &context);
  return err != 0 ? err : WriteListing(context, stream, true);
}

ErrorNumber CPWritePageTextLines(dsPage page, SBStream stream) {
  CPParseContext context = nullptr;
  ErrorNumber err = ContextOf(page, &context);
  return err != 0 ? err : CPWriteContextTextLines(context, stream);
}

ErrorNumber CPWriteContextTextLines(CPParseContext context, SBStream stream) {
  if (context == nullptr) return kErrParseContents;
  int32_t count = 0;
  ErrorNumber err = CPGetMarkingObjectCount(context, &count);
  if (err != 0) return err;

  std::vector<LineEntry> entries;
  try {
    // Reserving room for every item, text or not, means push_back below never reallocates; a
    // failed reserve returns kErrNoMem with nothing written.
    entries.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    err = CPGetMarkingObject(context, i, &item);
    if (err != 0) return err;
    if (item == nullptr || item->kind != CPMarkingKindText) continue;
    LineEntry entry{i, 0, 0, item};
    CPGetMarkingObjectPosition(item, &entry.x, &entry.y);
    entries.push_back(entry);
  }

  // Highest first, drawing order on equal heights: the head of what is left is always the
  // leader of the next line, and the items that meet it (at most 8 points lower) follow it.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LineEntry& a, const LineEntry& b) { return a.y > b.y; });
  // Only the first failure is kept; later lines are still written, so one failed write does not
  // drop the rest of the page.
  ErrorNumber firstWriteError = 0;
  auto keep = [&](ErrorNumber error) {
    if (error != 0 && firstWriteError == 0) firstWriteError = error;
  };
  size_t start = 0;
  while (start < entries.size()) {
    // 0x80000 is 8.0 in 16.16 fixed point, and 64 bits keep a y near the int32 minimum from
    // wrapping. A leader at y 700 takes every following item down to y 692; one at 691.9 opens the
    // next line, since the reach is measured from the leader, not from the last item taken.
    const int64_t lowest = int64_t{entries[start].y} - kLineHeight;
    size_t end = start + 1;
    while (end < entries.size() && entries[end].y >= lowest) ++end;
    // Within a line, items go left to right; equal x falls back to drawing order through index.
    std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(start),
                     entries.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const LineEntry& a, const LineEntry& b) {
                       return a.x != b.x ? a.x < b.x : a.index < b.index;
                     });
    // The item texts of a line are joined with no separator between them.
    for (size_t i = start; i < end; ++i) keep(WriteWhole(stream, entries[i].item));
    keep(WriteNarrow(stream, "\r\n"));
    start = end;
  }
  // The pass that finds nothing left still ends a line.
  const ErrorNumber last = WriteNarrow(stream, "\r\n");
  // A failure of the closing CR LF is also reported as a warning, and is returned only when no
  // earlier write failed.
  if (last != 0) ReportWarning(last, SRC_LINE_FILE);
  keep(last);
  return firstWriteError;
}
