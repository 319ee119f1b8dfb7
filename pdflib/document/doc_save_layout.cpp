// The byte layout of a saved file: header, numbered objects, one cross-reference table whose
// lines are 20 bytes each, and the start-of-table pointer.
#include <charconv>
#include <cstring>
#include <string_view>

#include "pdflib/document/doc_save.h"
#include "pdflib/document/doc_save_internal.h"
#include "pdflib/document/written_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_fast.h"
#include "pdflib/writer/object_writer.h"

namespace {

// What encloses every numbered object: "n" kObjectOpen ... kObjectClose.
constexpr std::string_view kObjectOpen = " 0 obj\r";
// CopyObjectAsWritten checks an input object against these same two texts. If either one changes,
// objects in files saved before no longer match and are loaded and written as usual instead of
// copied.
constexpr std::string_view kObjectClose = "\rendobj\r";

// Put is called only with the short constant texts of this file, so narrowing the length to int32
// never cuts it.
ErrorNumber Put(SBStream output, std::string_view text) {
  return SBWriteFast(output, text.data(), static_cast<int32_t>(text.size()));
}

// Cross-reference offsets are 32-bit: a larger output could not be listed.
ErrorNumber CurrentOffset(SBStream output, int32_t* offsetOut) {
  // Every object and the table ask for their offset here first. The first one that would start at
  // 2^31 bytes or later stops the save with kErrIO, so no offset is wrapped into a 32-bit entry.
  int64_t position = 0;
  ErrorNumber err = SBGetPos(output, &position);
  if (err != 0) return err;
  if (position < 0 || position > INT32_MAX) {
    ReportErrorDetailedAnsi(kErrIO, nullptr, SRC_LINE_FILE,
                            "The output file would be 2 GB or larger.", "", nullptr, nullptr,
                            nullptr, nullptr);
    return kErrIO;
  }
  *offsetOut = static_cast<int32_t>(position);
  return 0;
}

// One 20-byte line: ten digits of offset, five of generation, the kind, blank, CR.
ErrorNumber WriteEntryLine(SBStream output, int32_t offset, char kind) {
  // The line is filled with '0' first, which gives the leading zeros of the offset and the
  // generation 00000. For example, offset 1234 gives the digits "1234" (count 4), copied to
  // positions 6..9: "0000001234 00000 n " then CR, 20 bytes; the 21st byte is never sent.
  char line[21];
  std::memset(line, '0', sizeof line);
  char digits[16];
  // A negative offset, such as -1 of an entry never listed, is written as 0. An int32 has at most
  // ten digits, so the copy never starts before the line.
  auto end = std::to_chars(digits, digits + sizeof digits, offset < 0 ? 0 : offset).ptr;
  const size_t count = static_cast<size_t>(end - digits);
  std::memcpy(line + 10 - count, digits, count);
  line[10] = ' ';
  line[16] = ' ';
  line[17] = kind;
  line[18] = ' ';
  line[19] = '\r';
  return SBWriteFast(output, line, 20);
}

}  // namespace

namespace docsave {

// Twenty-four bytes hold any int64, its sign included, so to_chars cannot run out of room.
ErrorNumber WriteNumber(SBStream output, int64_t value) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return SBWriteFast(output, text, static_cast<int32_t>(end - text));
}

ErrorNumber WriteHeader(SBStream output) {
  static constexpr unsigned char kHeader[16] = {'%',  'P',  'D',  'F',  '-',  '1', '.',  '3',
                                                '\r', '%',  0xE2, 0xE3, 0xCF, 0xD3, '\r', '\n'};
  return SBWriteFast(output, kHeader, sizeof kHeader);
}

// The offset is stored in the entry before the bytes go out, so WriteXRefTable later lists where
// "n 0 obj" begins.
ErrorNumber WriteIndirectObject(SBStream output, DobDoc document, uint32_t number,
                                XREntry* entry) {
  int32_t offset = 0;
  ErrorNumber err = CurrentOffset(output, &offset);
  if (err != 0) return err;
  entry->fileOffset = offset;
  err = WriteNumber(output, number);
  if (err == 0) err = Put(output, kObjectOpen);
  if (err == 0) err = DobWriteObject(output, entry->loaded, document);
  if (err == 0) err = Put(output, kObjectClose);
  return err;
}

// Merges the table's stored numbers with the written range. A number the range holds is returned
// as it is, so the loop steps through the range; below the range, its first number wins when it
// comes before the next stored one. For example, with stored numbers 5 and 40, a range from 10 and
// a search from 6, the result is 10.
int32_t NextNumberToWrite(DobDoc document, int32_t number) {
  const int32_t stored = XRNextStoredNumber(document->xref, number);
  const DobWrittenRange* range = document->written;
  if (range == nullptr) return stored;
  if (range->Holds(number)) return number;
  const auto first = static_cast<int64_t>(range->first);
  if (number < first && first < stored && range->objects->Count() > 0) {
    return static_cast<int32_t>(first);
  }
  return stored;
}

// The placed vector is made on the first object the range holds, sized by the table's count. A
// number beyond that size is still written, but its table line then comes from the entry's own
// state.
ErrorNumber WriteWrittenObject(SBStream output, DobDoc document, int32_t number,
                               std::vector<int32_t>* placedOffsets, bool* writtenOut) {
  *writtenOut = false;
  const DobWrittenRange* range = document->written;
  if (range == nullptr || !range->Holds(number)) return 0;
  *writtenOut = true;
  int32_t offset = 0;
  ErrorNumber err = CurrentOffset(output, &offset);
  if (err != 0) return err;
  if (placedOffsets->empty()) {
    placedOffsets->assign(static_cast<size_t>(XRGetCount(document->xref)), -1);
  }
  if (static_cast<size_t>(number) < placedOffsets->size()) {
    (*placedOffsets)[static_cast<size_t>(number)] = offset;
  }
  err = WriteNumber(output, number);
  if (err == 0) err = Put(output, kObjectOpen);
  if (err == 0) {
    // Objects are indexed from range->first, so number 10 of a range starting at 8 is written as
    // index 2.
    err = range->objects->Write(output, range->first,
                                static_cast<int32_t>(number - static_cast<int64_t>(range->first)));
  }
  if (err == 0) err = Put(output, kObjectClose);
  return err;
}

// A piece that is too short, is over INT32_MAX bytes, or has either end differing returns 0 with
// *copiedOut false, and AsWritten's caller then loads the object. For example, number 12 gives the
// head "12 0 obj" CR, 9 bytes; with the 8-byte tail, the piece needs at least 17 bytes.
ErrorNumber CopyObjectAsWritten(const unsigned char* bytes, int64_t length, SBStream output,
                                uint32_t number, int32_t* offsetOut, bool* copiedOut) {
  *copiedOut = false;
  // The number and kObjectOpen at the start, kObjectClose at the end, as WriteIndirectObject
  // writes them.
  char head[32];
  // A uint32 has at most ten digits, well inside 16, and the 7 bytes of kObjectOpen then fit
  // within the 32.
  char* headEnd = std::to_chars(head, head + 16, number).ptr;
  std::memcpy(headEnd, kObjectOpen.data(), kObjectOpen.size());
  const auto headBytes = static_cast<int64_t>(headEnd - head + kObjectOpen.size());
  const auto tailBytes = static_cast<int64_t>(kObjectClose.size());
  if (length < headBytes + tailBytes || length > INT32_MAX ||
      std::memcmp(bytes, head, static_cast<size_t>(headBytes)) != 0 ||
      std::memcmp(bytes + length - tailBytes, kObjectClose.data(), kObjectClose.size()) != 0) {
    return 0;
  }
  ErrorNumber err = CurrentOffset(output, offsetOut);
  if (err == 0) err = SBWriteFast(output, bytes, static_cast<int32_t>(length));
  *copiedOut = err == 0;
  return err;
}

// Writes one subsection from 0 with count lines: entry 0 heads the free list, then each number in
// turn. A placed offset wins, then a loaded entry's stored offset; anything else is listed free,
// so line n always sits at 20 × n bytes into the list.
ErrorNumber WriteXRefTable(SBStream output, XRTable table, int32_t* xrefOffsetOut,
                           const std::vector<int32_t>* placedOffsets) {
  ErrorNumber err = CurrentOffset(output, xrefOffsetOut);
  if (err != 0) return err;
  const int32_t count = XRGetCount(table);
  err = Put(output, "xref\r0 ");
  if (err == 0) err = WriteNumber(output, count);
  if (err == 0) err = Put(output, " \r0000000000 65535 f \r");
  for (int32_t n = 1; err == 0 && n < count; ++n) {
    const XREntry* entry = XRPeekEntryAddress(table, static_cast<uint32_t>(n));
    if (placedOffsets != nullptr && static_cast<size_t>(n) < placedOffsets->size() &&
        (*placedOffsets)[static_cast<size_t>(n)] >= 0) {
      err = WriteEntryLine(output, (*placedOffsets)[static_cast<size_t>(n)], 'n');
    } else if (entry != nullptr && DobDocIsEntryLoaded(entry)) {
      err = WriteEntryLine(output, entry->fileOffset, 'n');
    } else {
      err = WriteEntryLine(output, 0, 'f');
    }
  }
  return err;
}

ErrorNumber WriteStartXRef(SBStream output, int32_t xrefOffset) {
  ErrorNumber err = Put(output, "\rstartxref\r");
  if (err == 0) err = WriteNumber(output, xrefOffset);
  if (err == 0) err = Put(output, "\r%%EOF\r");
  return err;
}

}  // namespace docsave
