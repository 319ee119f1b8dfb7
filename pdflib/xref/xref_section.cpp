// Classic cross-reference sections: skipping one to reach its trailer, and reading one into
// the table.
#include <cstdint>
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
constexpr int32_t kEntryLineSize = 64;  // an entry line with room for a few blanks more
constexpr int32_t kProgressInterval = 300;

ErrorNumber XRefError() { return REPORT_ERROR(kErrXRef), kErrXRef; }

// A line that the section needs; the end of the file there makes the section malformed.
ErrorNumber ReadSectionLine(SBStream stream, char* line) {
  const ErrorNumber error = SBReadLine(stream, line, kHeaderLineSize);
  if (error == kErrEndOfFile) return XRefError();
  return error;
}

// An entry line of a subsection read line by line. Comment lines are passed over; blank lines
// never come back from the line reader, and a comment after an entry is cut off there.
ErrorNumber ReadEntryLine(SBStream stream, char* line) {
  ErrorNumber error = 0;
  do {
    error = SBReadLine(stream, line, kEntryLineSize);
    if (error == kErrEndOfFile) return XRefError();
    if (error != 0) return error;
  } while (line[0] == '%');
  return 0;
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
  char line[kHeaderLineSize] = {};
  ErrorNumber error = 0;
  do {  // a comment line between subsections is passed over
    if ((error = SBGetPos(stream, &out->lineStart)) != 0) return error;
    if ((error = ReadSectionLine(stream, line)) != 0) return error;
  } while (line[0] == '%');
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

// "%ld %ld %c" over a terminated entry text.
bool ScanEntryText(const char* text, int64_t* offsetOut, char* kindOut) {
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

// The same over one entry's bytes, scanned from a terminated copy.
bool ScanEntry(const unsigned char* bytes, int32_t size, int64_t* offsetOut, char* kindOut) {
  char text[kMaxEntrySize + 1];
  std::memcpy(text, bytes, static_cast<size_t>(size));
  text[size] = '\0';
  return ScanEntryText(text, offsetOut, kindOut);
}

void ShowProgress(UIWindow window, int32_t item, int32_t done, int32_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld%%",
                static_cast<long>(static_cast<int64_t>(done) * 100 / count));
  UISetItemText(window, item, text);
}

// Writes one entry into the table unless a newer section has named the object already. Many
// writers leave a trailer /Size below the numbers their sections list: such entries are read all
// the same, the table growing by entries that no section has named yet, so that the newest
// section still wins for them along the /Prev chain.
ErrorNumber MergeEntry(XRTable table, uint32_t number, int64_t offset, char kind) {
  ErrorNumber error = 0;
  if (number >= static_cast<uint32_t>(XRGetCount(table)) &&
      (error = XRGrowTable(table, static_cast<int32_t>(number) + 1)) != 0) {
    return error;
  }
  XREntry entry;
  if ((error = XRGetEntry(table, number, &entry)) != 0) return error;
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

// One entry of the regular shape: blanks, the offset, blanks, the generation, blanks, the
// kind ('n' or 'f'), blanks, then one line end (CR LF, CR or LF). Returns its byte length, 0
// when the bytes do not have that shape; offsetOut and kindOut (may be null) receive what
// "%ld %ld %c" would read from it.
int32_t ParseShapedEntry(const unsigned char* bytes, int32_t available, int64_t* offsetOut,
                         char* kindOut) {
  int32_t i = 0;
  while (i < available && IsBlank(bytes[i])) ++i;
  const int32_t digits = i;
  int64_t offset = 0;
  for (; i < available && IsDigit(bytes[i]); ++i) {
    const int digit = bytes[i] - '0';
    // 18 digits never overflow; beyond, the value saturates as "%ld" does here.
    offset = (i - digits < 18 || offset <= (INT64_MAX - digit) / 10) ? offset * 10 + digit
                                                                      : INT64_MAX;
  }
  if (i == digits || i >= available || !IsBlank(bytes[i])) return 0;
  while (i < available && IsBlank(bytes[i])) ++i;
  const int32_t generation = i;
  while (i < available && IsDigit(bytes[i])) ++i;
  if (i == generation || i >= available || !IsBlank(bytes[i])) return 0;
  while (i < available && IsBlank(bytes[i])) ++i;
  if (i >= available || (bytes[i] != 'n' && bytes[i] != 'f')) return 0;
  const char kind = static_cast<char>(bytes[i++]);
  while (i < available && IsBlank(bytes[i])) ++i;
  if (i >= available) return 0;
  if (bytes[i] == '\r') {
    ++i;
    if (i < available && bytes[i] == '\n') ++i;
  } else if (bytes[i] == '\n') {
    ++i;
  } else {
    return 0;
  }
  if (i < kMinEntrySize || i > kMaxEntrySize) return 0;
  if (offsetOut != nullptr) *offsetOut = offset;
  if (kindOut != nullptr) *kindOut = kind;
  return i;
}

int32_t ShapedEntrySize(const unsigned char* bytes, int32_t available) {
  return ParseShapedEntry(bytes, available, nullptr, nullptr);
}

// How a subsection's entries are laid out, judged by its first entry.
enum class EntryLayout {
  kStride,  // entries of one length (the first entry's), read in batches; an entry that does
            // not have that length and shape turns the rest of the subsection to kLines
  kLines,   // entries of differing widths, comments or blank lines: one line at a time
  kLoose,   // no line end in sight: 20-byte pieces scanned loosely, as the reader always did
};

struct Layout {
  EntryLayout kind = EntryLayout::kLoose;
  int32_t size = kEntrySize;
};

bool HasLineEnd(const unsigned char* bytes, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '%') return true;
  }
  return false;
}

// Whether a 20-byte piece holds an entry ('n' or 'f') before any line end in it.
bool PieceHoldsEntry(const unsigned char* bytes) {
  int32_t size = 0;
  while (size < kEntrySize && bytes[size] != '\r' && bytes[size] != '\n') ++size;
  int64_t offset = 0;
  char kind = 0;
  return ScanEntry(bytes, size, &offset, &kind) && (kind == 'n' || kind == 'f');
}

// The first entry of a subsection has no line end in its 20 bytes. Either the entries are laid
// end to end without line ends (read in 20-byte pieces, as the reader always did), or the
// entry is followed by other text on its line ("0000000009 00000 n kept for later"), which
// only the line reader passes over. In a table of pieces, the second piece holds an entry
// too; after a single entry come the trailer or the next subsection's header. Bytes that do
// not begin with an entry stay pieces: a skipped subsection is not looked at.
bool TextFollowsEntry(const unsigned char* bytes, int32_t available, int32_t count) {
  if (available < kEntrySize || !PieceHoldsEntry(bytes)) return false;
  if (count > 1) return available >= 2 * kEntrySize && !PieceHoldsEntry(bytes + kEntrySize);
  int32_t i = kEntrySize;
  while (i < available && IsBlank(bytes[i])) ++i;
  return i < available && !IsDigit(bytes[i]) && bytes[i] != 't';
}

Layout LayoutOf(const unsigned char* bytes, int32_t available, int32_t count) {
  const int32_t shaped = ShapedEntrySize(bytes, available);
  if (shaped != 0) return {EntryLayout::kStride, shaped};
  const int32_t look = available < kEntrySize ? available : kEntrySize;
  if (HasLineEnd(bytes, 0, look) || TextFollowsEntry(bytes, available, count))
    return {EntryLayout::kLines, 0};
  return {};
}

// Looks at the first entry of a subsection. The line reader leaves the LF of the header's
// CR LF (and any blank line) unread: that is passed over, so that the entries are taken from
// their first byte; otherwise the stream does not move.
ErrorNumber DetectLayout(SBStream stream, int32_t count, Layout* layoutOut) {
  *layoutOut = Layout{};
  if (count < 1) return 0;
  unsigned char ch = '\n';
  ErrorNumber error = 0;
  while (ch == '\r' || ch == '\n') {
    if ((error = SBGetChar(stream, &ch)) != 0) break;
  }
  if (error == kErrEofBeforeData) return 0;  // the entries' read gives the end of the file
  if (error != 0 || (error = SBStepBack(stream)) != 0) return error;
  int64_t start = 0;
  error = SBGetPos(stream, &start);
  if (error != 0) return error;
  unsigned char bytes[kMaxEntrySize];
  int32_t got = 0;
  error = XRReadBytes(stream, bytes, kMaxEntrySize, &got);
  if (error != 0 && error != kErrEofBeforeData) return error;
  if (error == 0) *layoutOut = LayoutOf(bytes, got, count);
  return SBSeek(stream, start, 1);
}

// Reads (or, without a table, passes over) entries from..count - 1 one line at a time.
ErrorNumber ReadEntryLines(XRTable table, SBStream stream, const SectionLine& header,
                           int32_t from, UIWindow progressWindow, int32_t progressItem,
                           const std::atomic<int32_t>* cancelFlag) {
  char line[kEntryLineSize] = {};
  for (int32_t i = from; i < header.count; ++i) {
    if (cancelFlag != nullptr && cancelFlag->load() != 0) return kErrUserCancel;
    if (progressWindow != nullptr && i % kProgressInterval == 0)
      ShowProgress(progressWindow, progressItem, i, header.count);
    ErrorNumber error = ReadEntryLine(stream, line);
    if (error != 0) return error;
    int64_t offset = 0;
    char kind = 0;
    if (!ScanEntryText(line, &offset, &kind)) return XRefError();
    if (table == nullptr) continue;
    if ((error = MergeEntry(table, static_cast<uint32_t>(header.first + i), offset, kind)) != 0)
      return error;
  }
  return 0;
}

ErrorNumber ReadSubsectionEntries(XRTable table, SBStream stream, const SectionLine& header,
                                  UIWindow progressWindow, int32_t progressItem,
                                  const std::atomic<int32_t>* cancelFlag) {
  Layout layout;
  ErrorNumber error = DetectLayout(stream, header.count, &layout);
  if (error != 0) return error;
  if (layout.kind == EntryLayout::kLines)
    return ReadEntryLines(table, stream, header, 0, progressWindow, progressItem, cancelFlag);
  const bool checked = layout.kind == EntryLayout::kStride;
  const int32_t entrySize = layout.size;
  unsigned char batch[kEntriesPerRead * kMaxEntrySize];
  int64_t batchStart = 0;
  for (int32_t i = 0; i < header.count; ++i) {
    if (cancelFlag != nullptr && cancelFlag->load() != 0) return kErrUserCancel;
    if (progressWindow != nullptr && i % kProgressInterval == 0)
      ShowProgress(progressWindow, progressItem, i, header.count);
    const int32_t inBatch = i % kEntriesPerRead;
    if (inBatch == 0) {
      int32_t entries = header.count - i;
      if (entries > kEntriesPerRead) entries = kEntriesPerRead;
      int32_t got = 0;
      if (checked && (error = SBGetPos(stream, &batchStart)) != 0) return error;
      if ((error = XRReadBytes(stream, batch, entries * entrySize, &got)) != 0) return error;
      if (got < entries * entrySize) {
        if (!checked) return XRefError();
        // Narrower entries further on leave the batch short at the end of the file.
        if ((error = SBSeek(stream, batchStart, 1)) != 0) return error;
        return ReadEntryLines(table, stream, header, i, progressWindow, progressItem,
                              cancelFlag);
      }
    }
    const unsigned char* bytes = batch + inBatch * entrySize;
    int64_t offset = 0;
    char kind = 0;
    if (checked) {
      if (ParseShapedEntry(bytes, entrySize, &offset, &kind) != entrySize) {
        // The fixed stride does not fit this entry: the rest goes line by line from here.
        error = SBSeek(stream, batchStart + static_cast<int64_t>(inBatch) * entrySize, 1);
        if (error != 0) return error;
        return ReadEntryLines(table, stream, header, i, progressWindow, progressItem,
                              cancelFlag);
      }
    } else if (!ScanEntry(bytes, entrySize, &offset, &kind)) {
      return XRefError();
    }
    if ((error = MergeEntry(table, static_cast<uint32_t>(header.first + i), offset, kind)) != 0)
      return error;
  }
  return 0;
}

// Passes over a subsection's entries: one seek when they are of one length (the last entry is
// looked at to make sure the stride fits), else line by line.
ErrorNumber SkipSubsectionEntries(SBStream stream, const SectionLine& header) {
  Layout layout;
  ErrorNumber error = DetectLayout(stream, header.count, &layout);
  if (error != 0) return error;
  if (layout.kind == EntryLayout::kLines)
    return ReadEntryLines(nullptr, stream, header, 0, nullptr, 0, nullptr);
  if (layout.kind == EntryLayout::kLoose)
    return SBSeek(stream, static_cast<int64_t>(header.count) * layout.size, 0);
  int64_t start = 0;
  if ((error = SBGetPos(stream, &start)) != 0) return error;
  const int64_t last = start + static_cast<int64_t>(header.count - 1) * layout.size;
  // A seek past the end of the file is no stride that fits either.
  if (SBSeek(stream, last, 1) == 0) {
    unsigned char bytes[kMaxEntrySize];
    int32_t got = 0;
    error = XRReadBytes(stream, bytes, layout.size, &got);
    if (error != 0 && error != kErrEofBeforeData) return error;
    if (error == 0 && got == layout.size && ShapedEntrySize(bytes, got) == layout.size) return 0;
  }
  if ((error = SBSeek(stream, start, 1)) != 0) return error;
  return ReadEntryLines(nullptr, stream, header, 0, nullptr, 0, nullptr);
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
    if ((error = SkipSubsectionEntries(stream, line)) != 0) return error;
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
