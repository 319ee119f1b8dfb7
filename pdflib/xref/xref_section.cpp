// Classic cross-reference sections: skipping one to reach its trailer, and reading one into
// the table.
#include <cstdio>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/parser/scan_number.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/xref.h"
#include "pdflib/xref/xref_read.h"
#include "platform/ui/ui.h"

namespace {

constexpr int32_t kHeaderLineSize = 29;  // at most 28 characters kept
constexpr int32_t kEntrySize = 20;
// Entries of other writers: 19 bytes (a one-byte line end) up to a few padding blanks more.
constexpr int32_t kMinEntrySize = 19;
constexpr int32_t kMaxEntrySize = 40;
constexpr int32_t kEntriesPerRead = 50;
constexpr int32_t kProgressInterval = 300;

ErrorNumber XRefError() { return REPORT_ERROR(kErrXRef), kErrXRef; }

// A line that the section needs; the end of the file there makes the section malformed.
ErrorNumber ReadSectionLine(SBStream stream, char* line) {
  const ErrorNumber error = SBReadLine(stream, line, kHeaderLineSize);
  if (error == kErrEndOfFile) return XRefError();
  return error;
}

ErrorNumber ReadXRefLine(SBStream stream) {
  char line[kHeaderLineSize] = {};
  const ErrorNumber error = ReadSectionLine(stream, line);
  if (error != 0) return error;
  if (std::strncmp(line, "xref", 4) != 0) return XRefError();
  return 0;
}

// "%ld %ld" over a line: two numbers, white space before each.
bool ScanTwoNumbers(const char* text, int64_t* firstOut, int64_t* secondOut) {
  const char* end = text + std::strlen(text);
  const char* next = nullptr;
  if (!OPScanLong(text, end, firstOut, &next)) return false;
  return OPScanLong(next, end, secondOut, nullptr) != 0;
}

struct SectionLine {
  bool isTrailer = false;
  bool trailerHoldsDictionary = false;
  int64_t lineStart = 0;
  int32_t first = 0;
  int32_t count = 0;
};

// A subsection header ("first count", possibly over two lines) or the trailer line.
ErrorNumber ReadSubsectionHeader(SBStream stream, SectionLine* out) {
  ErrorNumber error = SBGetPos(stream, &out->lineStart);
  if (error != 0) return error;
  char line[kHeaderLineSize] = {};
  if ((error = ReadSectionLine(stream, line)) != 0) return error;
  if (std::strncmp(line, "trailer", 7) == 0) {
    out->isTrailer = true;
    out->trailerHoldsDictionary = std::strstr(line, "<<") != nullptr;
    return 0;
  }
  int64_t first = 0;
  int64_t count = 0;
  if (!ScanTwoNumbers(line, &first, &count)) {
    char second[kHeaderLineSize] = {};
    if (SBReadLine(stream, second, kHeaderLineSize) != 0) return XRefError();
    char joined[2 * kHeaderLineSize + 1] = {};
    std::snprintf(joined, sizeof joined, "%s %s", line, second);
    if (!ScanTwoNumbers(joined, &first, &count)) return XRefError();
  }
  // Numbers no table can hold would make the reader walk or seek far past any real file.
  if (first < 0 || first > kXRMaxObjects || count < 0 || count > kXRMaxObjects ||
      first + count > kXRMaxObjects)
    return XRefError();
  out->first = static_cast<int32_t>(first);
  out->count = static_cast<int32_t>(count);
  return 0;
}

// Leaves the stream just after the word "trailer", whether the dictionary follows on the same
// line or on the next one.
ErrorNumber StandAfterTrailer(SBStream stream, const SectionLine& line) {
  if (!line.trailerHoldsDictionary) return 0;
  ErrorNumber error = SBSeek(stream, line.lineStart, 1);
  if (error != 0) return error;
  unsigned char ch = 0;
  do {
    if ((error = SBGetChar(stream, &ch)) != 0) return error;
  } while (ch != 't');
  return SBSeek(stream, 6, 0);
}

// "%ld %ld %c" over one entry's bytes, scanned from a terminated copy.
bool ScanEntry(const unsigned char* bytes, int32_t size, int64_t* offsetOut, char* kindOut) {
  char text[kMaxEntrySize + 1];
  std::memcpy(text, bytes, static_cast<size_t>(size));
  text[size] = '\0';
  const char* end = text + std::strlen(text);
  const char* p = nullptr;
  int64_t generation = 0;
  if (!OPScanLong(text, end, offsetOut, &p) || !OPScanLong(p, end, &generation, &p))
    return false;
  while (p < end && OPIsScanSpace(*p)) ++p;
  if (p >= end) return false;
  *kindOut = *p;
  return true;
}

void ShowProgress(UIWindow window, int32_t item, int32_t done, int32_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld%%",
                static_cast<long>(static_cast<int64_t>(done) * 100 / count));
  UISetItemText(window, item, text);
}

// Writes one entry into the table unless a newer section has named the object already.
ErrorNumber MergeEntry(XRTable table, uint32_t number, int64_t offset, char kind) {
  XREntry entry;
  ErrorNumber error = XRGetEntry(table, number, &entry);
  if (error != 0) return error;
  if (entry.fileOffset != -1) return 0;
  if (kind == 'n') {
    entry.fileOffset = OPClampToInt32(offset);
  } else if (kind == 'f') {
    entry.fileOffset = 0;
  } else {
    return 0;
  }
  entry.loaded = nullptr;
  return XRSetEntry(table, number, &entry);
}

bool IsBlank(unsigned char ch) { return ch == ' ' || ch == '\t'; }
bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// The byte length of one entry, from the subsection's first entry: blanks, the offset, blanks,
// the generation, blanks, the kind, blanks, then one line end (CR LF, CR or LF). The standard
// 20 bytes when the entry does not have that shape, so that the reader fails on it as before.
int32_t EntrySizeOf(const unsigned char* bytes, int32_t available) {
  int32_t i = 0;
  auto skip = [&](bool (*test)(unsigned char)) {
    const int32_t start = i;
    while (i < available && test(bytes[i])) ++i;
    return i - start;
  };
  skip(IsBlank);
  if (skip(IsDigit) == 0 || skip(IsBlank) == 0 || skip(IsDigit) == 0 || skip(IsBlank) == 0)
    return kEntrySize;
  if (i >= available || (bytes[i] != 'n' && bytes[i] != 'f')) return kEntrySize;
  ++i;
  skip(IsBlank);
  if (i >= available) return kEntrySize;
  if (bytes[i] == '\r') {
    ++i;
    if (i < available && bytes[i] == '\n') ++i;
  } else if (bytes[i] == '\n') {
    ++i;
  } else {
    return kEntrySize;
  }
  return i >= kMinEntrySize && i <= kMaxEntrySize ? i : kEntrySize;
}

// Looks at the first entry of a subsection without moving the stream.
ErrorNumber DetectEntrySize(SBStream stream, int32_t count, int32_t* sizeOut) {
  *sizeOut = kEntrySize;
  if (count < 1) return 0;
  int64_t start = 0;
  ErrorNumber error = SBGetPos(stream, &start);
  if (error != 0) return error;
  unsigned char bytes[kMaxEntrySize];
  int32_t got = 0;
  error = XRReadBytes(stream, bytes, kMaxEntrySize, &got);
  if (error != 0 && error != kErrEofBeforeData) return error;
  if (error == 0) *sizeOut = EntrySizeOf(bytes, got);
  return SBSeek(stream, start, 1);
}

ErrorNumber ReadSubsectionEntries(XRTable table, SBStream stream, const SectionLine& header,
                                  UIWindow progressWindow, int32_t progressItem,
                                  const std::atomic<int32_t>* cancelFlag) {
  int32_t entrySize = kEntrySize;
  ErrorNumber error = DetectEntrySize(stream, header.count, &entrySize);
  if (error != 0) return error;
  unsigned char batch[kEntriesPerRead * kMaxEntrySize];
  for (int32_t i = 0; i < header.count; ++i) {
    if (cancelFlag != nullptr && cancelFlag->load() != 0) return kErrUserCancel;
    if (progressWindow != nullptr && i % kProgressInterval == 0)
      ShowProgress(progressWindow, progressItem, i, header.count);
    const int32_t inBatch = i % kEntriesPerRead;
    if (inBatch == 0) {
      int32_t entries = header.count - i;
      if (entries > kEntriesPerRead) entries = kEntriesPerRead;
      int32_t got = 0;
      if ((error = XRReadBytes(stream, batch, entries * entrySize, &got)) != 0) return error;
      if (got < entries * entrySize) return XRefError();
    }
    int64_t offset = 0;
    char kind = 0;
    if (!ScanEntry(batch + inBatch * entrySize, entrySize, &offset, &kind)) return XRefError();
    if ((error = MergeEntry(table, static_cast<uint32_t>(header.first + i), offset, kind)) != 0)
      return error;
  }
  return 0;
}

}  // namespace

ErrorNumber OPSkipXRefSection(SBStream stream) {
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  ErrorNumber error = ReadXRefLine(stream);
  if (error != 0) return error;
  for (;;) {
    SectionLine line;
    if ((error = ReadSubsectionHeader(stream, &line)) != 0) return error;
    if (line.isTrailer) return StandAfterTrailer(stream, line);
    // Only passed over: one seek over all its entries.
    int32_t entrySize = kEntrySize;
    if ((error = DetectEntrySize(stream, line.count, &entrySize)) != 0) return error;
    if ((error = SBSeek(stream, static_cast<int64_t>(line.count) * entrySize, 0)) != 0)
      return error;
  }
}

ErrorNumber OPReadXRefSection(XRTable table, SBStream stream, UIWindow progressWindow,
                              int32_t progressItem, const std::atomic<int32_t>* cancelFlag) {
  if (table == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  ErrorNumber error = ReadXRefLine(stream);
  if (error != 0) return error;
  for (;;) {
    SectionLine line;
    if ((error = ReadSubsectionHeader(stream, &line)) != 0) return error;
    if (line.isTrailer) return StandAfterTrailer(stream, line);
    error = ReadSubsectionEntries(table, stream, line, progressWindow, progressItem, cancelFlag);
    if (error != 0) return error;
  }
}
