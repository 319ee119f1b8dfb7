// The extracted-text writer of the coordinate-file split, one template for UTF-16 and 8-bit text.
#include "engine/split/extracted_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"

namespace {

// Guards gExtractSeparator: Separator and SplitByCoordinateFileSetSeparator both take it, so
// concurrent runs read and replace one whole value.
std::mutex gSeparatorLock;
// Shared by every run in the process; zero means no separator is written between pieces or before
// the fragment's name and count.
char16_t gExtractSeparator = u',';  // 0: empty

template <typename Unit>
using Text = std::basic_string<Unit>;

constexpr char16_t kBlank = u' ';

// The record's found text. Its bytes are UTF-16LE units; a last half unit (odd length) is taken
// as a whole unit with a zero high byte, so nothing after it shifts by a byte.
Text<char16_t> FoundText(const CPCoordinateRect& record, char16_t /*tag*/) {
  // A negative length gives no text and a length over kCPFoundTextMaxBytes is capped, so reads
  // stay inside foundText.
  const int32_t bytes = std::clamp(record.foundLength, 0, kCPFoundTextMaxBytes);
  const auto* raw = reinterpret_cast<const unsigned char*>(record.foundText);
  Text<char16_t> text;
  text.reserve(static_cast<size_t>(bytes + 1) / 2);
  for (int32_t at = 0; at < bytes; at += 2) {
    // With 3 bytes 41 00 42: at 0 the unit is 0x0041; at 2 there is no byte 3, so the high byte is
    // 0 and the unit is 0x0042.
    const unsigned high = at + 1 < bytes ? raw[at + 1] : 0u;
    text.push_back(static_cast<char16_t>(raw[at] | (high << 8)));
  }
  return text;
}

// 8-bit: the found bytes as a single-byte string (up to its first zero byte).
Text<char> FoundText(const CPCoordinateRect& record, char /*tag*/) {
  const int32_t bytes = std::clamp(record.foundLength, 0, kCPFoundTextMaxBytes);
  const auto* raw = reinterpret_cast<const char*>(record.foundText);
  // strnlen stops at the first zero byte or at the clamped length, whichever comes first, so a
  // text without a terminator is still bounded.
  return Text<char>(raw, strnlen(raw, static_cast<size_t>(bytes)));
}

template <typename Unit>
Text<Unit> Parameter(const CPCoordinateRect& record) {
  Text<Unit> text;
  // Reads at most kCPRectTextUnits units and stops at the first zero unit.
  for (int32_t i = 0; i < kCPRectTextUnits && record.parameter[i] != u'\0'; ++i) {
    const char16_t unit = record.parameter[i];
    if constexpr (sizeof(Unit) == 1) {
      // A unit such as 0x0100 ends the narrow text here, though the wide text would keep it.
      if ((unit & 0xFF) == 0) break;  // a zero low byte ends a single-byte string
      text.push_back(static_cast<Unit>(unit & 0xFF));
    } else {
      text.push_back(unit);
    }
  }
  return text;
}

template <typename Unit>
bool Contains(const Text<Unit>& text, const Text<Unit>& part) {
  // An empty part counts as contained, so an empty parameter opens the "only if in rect" gate and
  // shuts the "not in rect" gate.
  return part.empty() || text.find(part) != Text<Unit>::npos;
}

template <typename Unit>
size_t SkipBlanks(const Text<Unit>& text, size_t at) {
  while (at < text.size() && text[at] == static_cast<Unit>(kBlank)) ++at;
  return at;
}

// Passes the blanks before a word and the word.
template <typename Unit>
size_t SkipWord(const Text<Unit>& text, size_t at) {
  // Only U+0020 counts as a blank; tabs and other spaces belong to words.
  at = SkipBlanks(text, at);
  while (at < text.size() && text[at] != static_cast<Unit>(kBlank)) ++at;
  return at;
}

// The piece an extract command takes from the found text; false when it takes none (a line
// search that found nothing).
template <typename Unit>
bool Piece(const CPCoordinateRect& record, Text<Unit>* pieceOut) {
  const Text<Unit> found = FoundText(record, Unit{});
  switch (record.code) {
    case kCPCmdExtractText:
      *pieceOut = found;
      return true;
    case kCPCmdExtractTextLineAfterString:
    case kCPCmdExtractTextLineAfterStringInRect:
      // The gathering left the rest of the line after the string in the found text.
      if (record.found != 1) return false;
      *pieceOut = found;
      return true;
    case kCPCmdExtractTextSkipWords: {
      size_t at = 0;
      // number1 of 0 or less skips nothing. For "  ab cd ef" and 2, the two SkipWord calls stop at
      // 4 and 7, and SkipBlanks then gives "ef".
      for (int32_t i = 0; i < record.number1 && at < found.size(); ++i) at = SkipWord(found, at);
      *pieceOut = found.substr(SkipBlanks(found, at));
      return true;
    }
    case kCPCmdExtractTextSkipThisWord: {
      const Text<Unit> word = Parameter<Unit>(record);
      // An empty word is found at 0, so the whole text is kept, leading blanks included. A found
      // word is cut off with the text before it, keeping the blanks after it. A missing word
      // leaves the text without its leading blanks.
      const size_t at = found.find(word);
      *pieceOut = at != Text<Unit>::npos ? found.substr(at + word.size())
                                         : found.substr(SkipBlanks(found, 0));
      return true;
    }
    case kCPCmdExtractTextSkipCharacters: {
      const size_t start = SkipBlanks(found, 0);
      const size_t skip = record.number1 > 0 ? static_cast<size_t>(record.number1) : 0;
      *pieceOut = found.substr(std::min(found.size(), start + std::min(skip, found.size())));
      return true;
    }
    case kCPCmdExtractTextSelectedWords: {
      size_t at = 0;
      // Words number1 to number2 are 1-based, so number1 - 1 words are skipped. For "a b c d" with
      // 2 and 3, the piece is "b c". int64 keeps number2 - number1 + 1 from overflowing.
      for (int64_t i = 1; i < record.number1 && at < found.size(); ++i) at = SkipWord(found, at);
      const size_t start = SkipBlanks(found, at);
      const int64_t words = static_cast<int64_t>(record.number2) - record.number1 + 1;
      // No word taken (the second number below the first): an empty piece, nothing cut off.
      size_t end = start;
      for (int64_t i = 0; i < words && end < found.size(); ++i) end = SkipWord(found, end);
      *pieceOut = found.substr(start, end - start);
      return true;
    }
    default:
      return false;
  }
}

char16_t Separator() {
  std::lock_guard<std::mutex> lock(gSeparatorLock);
  return gExtractSeparator;
}

// Writes units in little-endian order whatever the host's order.
ErrorNumber WriteUnits(SBStream stream, const char16_t* units, size_t count) {
  // 512 bytes hold 256 units, so 600 units go out as 256, 256 and 88.
  unsigned char chunk[512];
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min(count - done, sizeof chunk / 2);
    for (size_t i = 0; i < n; ++i) {
      chunk[2 * i] = static_cast<unsigned char>(units[done + i] & 0xFF);
      chunk[2 * i + 1] = static_cast<unsigned char>(units[done + i] >> 8);
    }
    // The first failed write is returned at once; chunks written before it stay in the stream.
    if (ErrorNumber err = SBWrite(stream, chunk, static_cast<int32_t>(2 * n))) return err;
    done += n;
  }
  return 0;
}

ErrorNumber WriteUnits(SBStream stream, const char* bytes, size_t count) {
  if (count == 0) return 0;
  return SBWrite(stream, bytes, static_cast<int32_t>(count));
}

template <typename Unit>
ErrorNumber WriteText(SBStream stream, const Text<Unit>& text) {
  return WriteUnits(stream, text.data(), text.size());
}

template <typename Unit>
ErrorNumber WriteSeparator(SBStream stream) {
  const char16_t separator = Separator();
  if (separator == 0) return 0;
  // The narrow writer keeps only the low byte, so U+012C writes ','. A separator whose low byte is
  // zero writes nothing.
  const Unit unit = static_cast<Unit>(sizeof(Unit) == 1 ? (separator & 0xFF) : separator);
  if (unit == Unit{}) return 0;
  return WriteUnits(stream, &unit, 1);
}

template <typename Unit>
Text<Unit> NameText(const Unit* name) {
  return name != nullptr ? Text<Unit>(name) : Text<Unit>();
}

// Only when a piece was written since the start event are the separator, the name, the separator
// and the count added. CR LF and the record end always follow. Pieces "A" and "B", name "f1.pdf"
// and number 3 give "A,B,f1.pdf,3" CR LF.
template <typename Unit>
ErrorNumber WriteEnd(CoordinateTextFile* file, const Unit* fragmentName, int32_t number) {
  SBStream stream = file->stream;
  if (file->written == 1) {
    if (ErrorNumber err = WriteSeparator<Unit>(stream)) return err;
    if (ErrorNumber err = WriteText(stream, NameText(fragmentName))) return err;
    if (ErrorNumber err = WriteSeparator<Unit>(stream)) return err;
    char digits[16];
    // An int32 needs at most 11 characters, so 16 always suffice.
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    const Text<Unit> count(digits, result.ptr);
    if (ErrorNumber err = WriteText(stream, count)) return err;
  }
  const Unit lineEnd[2] = {static_cast<Unit>('\r'), static_cast<Unit>('\n')};
  const ErrorNumber err = WriteUnits(stream, lineEnd, 2);
  return err != 0 ? err : SBEndRecord(stream);  // the fragment's line is whole
}

template <typename Unit>
ErrorNumber WriteTextOf(int32_t event, const CPCoordinateRect* records, int32_t count,
                        CoordinateTextFile* file, const Unit* fragmentName, int32_t number) {
  if (file == nullptr || file->stream == nullptr) return 0;
  // Only the start event clears written; the end event reads what the start event left.
  if (event == CoordinateTextEventStart) file->written = 0;
  bool gate = true;
  bool firstPiece = true;
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    const CPCoordinateRect& record = records[i];
    // Separator records are applied for both events, and one takes effect for the pieces that
    // follow it in this same call. A zero first parameter unit empties the separator.
    if (record.code == kCPCmdExtractSeparatorChar) {
      const char16_t separator = record.parameter[0];
      SplitByCoordinateFileSetSeparator(separator);
    }
    // The end event only applies separator records; pieces come from the start event alone.
    if (event != CoordinateTextEventStart) continue;
    switch (record.code) {
      // A gate record yields no piece itself; its result holds for every later record until the
      // next gate record.
      case kCPCmdExtractOnlyIfThisTextInRect:
        gate = Contains(FoundText(record, Unit{}), Parameter<Unit>(record));
        continue;
      case kCPCmdExtractOnlyIfThisTextNotInRect:
        gate = !Contains(FoundText(record, Unit{}), Parameter<Unit>(record));
        continue;
      default:
        break;
    }
    if (!gate) continue;
    Text<Unit> piece;
    if (!Piece(record, &piece)) continue;
    // The separator goes between pieces of this call, never before the first one.
    if (!firstPiece) {
      if (ErrorNumber err = WriteSeparator<Unit>(file->stream)) return err;
    }
    if (ErrorNumber err = WriteText(file->stream, piece)) return err;
    firstPiece = false;
    file->written = 1;
  }
  if (event == CoordinateTextEventEnd) return WriteEnd(file, fragmentName, number);
  return 0;
}

}  // namespace

char16_t SplitByCoordinateFileSeparator() { return Separator(); }

void SplitByCoordinateFileSetSeparator(char16_t separator) {
  std::lock_guard<std::mutex> lock(gSeparatorLock);
  gExtractSeparator = separator;
}

ErrorNumber SplitByCoordinateFileWriteText(int32_t event, const CPCoordinateRect* records,
                                           int32_t count, CoordinateTextFile* file,
                                           const char16_t* fragmentName, int32_t number) {
  return WriteTextOf(event, records, count, file, fragmentName, number);
}

ErrorNumber SplitByCoordinateFileWriteTextNarrow(int32_t event, const CPCoordinateRect* records,
                                                 int32_t count, CoordinateTextFile* file,
                                                 const char* fragmentName, int32_t number) {
  return WriteTextOf(event, records, count, file, fragmentName, number);
}
