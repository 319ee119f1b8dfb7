// Fragment names of the coordinate-file split.
#include "engine/split/coordinate_names.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "engine/split/coordinate_file.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"

namespace {

// The list file's lines hold at most this many characters (the reader's 260 with terminator).
constexpr int32_t kListLineBytes = 260;

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

// Copies at most room - 1 - *length units, so the terminator always fits; with room 10, length 7
// and count 5, only 2 units go in and the terminator lands at index 9. When nothing fits, the name
// is left as it was.
void Append(char16_t* name, int32_t* length, int32_t room, const char16_t* text, int32_t count) {
  const int32_t n = std::min(count, room - 1 - *length);
  if (n <= 0) return;
  std::copy(text, text + n, name + *length);
  *length += n;
  name[*length] = u'\0';
}

}  // namespace

std::string CoordinateSourceBaseName(const char* path) {
  std::string base = path != nullptr ? path : "";
  // Walks back from the end and erases everything through the last separator, so "dir\\Report.PDF"
  // leaves "Report.PDF".
  for (size_t at = base.size(); at > 0; --at) {
    if (IsSeparator(base[at - 1])) {
      base.erase(0, at);
      break;
    }
  }
  if (base.size() >= 4) {
    const std::string tail = base.substr(base.size() - 4);
    // OR-ing 0x20 lowers ASCII letters, so ".PDF", ".Pdf" and ".pdf" are all cut, while
    // "Report.PDF" becomes "Report".
    if (tail[0] == '.' && (tail[1] | 0x20) == 'p' && (tail[2] | 0x20) == 'd' &&
        (tail[3] | 0x20) == 'f') {
      base.resize(base.size() - 4);
    }
  }
  return base;
}

void CoordinateWidenName(const char* text, char16_t* out, int32_t units) {
  if (out == nullptr || units <= 0) return;
  out[0] = u'\0';
  if (text == nullptr) return;
  std::vector<char16_t> wide(std::strlen(text) + 1);
  PFAnsiToWide(wide.data(), text);
  int32_t length = CoordinateNameLength(wide.data(), static_cast<int32_t>(wide.size()));
  // Cutting to units - 1 keeps room for the terminator; with units 5, four units remain, or three
  // when the fourth is a high surrogate.
  if (length > units - 1) {
    length = units - 1;
    // A high surrogate whose partner does not fit goes too.
    if (length > 0 && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
  }
  std::copy(wide.data(), wide.data() + length, out);
  out[length] = u'\0';
}

int32_t CoordinateNameLength(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (text != nullptr && n < limit && text[n] != u'\0') ++n;
  return n;
}

void SplitByCoordinateFileNextName(char16_t* fragmentName, char16_t* fileName,
                                   SBStream listStream, SplitJob* job) {
  // The writer may still insert its "_n" suffix.
  constexpr int32_t room = kCoordinateFragmentNameUnits - kFragmentSuffixRoom;
  // A list line always replaces fileName, even when it is empty, and an empty name then falls back
  // to the source's base name below.
  if (listStream != nullptr) {
    char line[kListLineBytes];
    line[0] = '\0';
    // At the end of the list (or on a failed read) the line is empty.
    if (SBReadLine(listStream, line, sizeof line) != 0) line[0] = '\0';
    CoordinateWidenName(line, fileName, kCPNameUnits);
  }
  fragmentName[0] = u'\0';
  int32_t length = 0;
  const int32_t nameLength = CoordinateNameLength(fileName, kCPNameUnits - 1);
  if (nameLength > 0) {
    Append(fragmentName, &length, room, fileName, nameLength);
  } else {
    char16_t base[kCPNameUnits];
    CoordinateWidenName(CoordinateSourceBaseName(job->inputPath).c_str(), base, kCPNameUnits);
    Append(fragmentName, &length, room, base, CoordinateNameLength(base, kCPNameUnits));
  }
  // The number is zero-padded to digits; with nextNumber 7 and digits 3 the name gets "007", while
  // 1234 keeps all four digits.
  const int32_t digits = std::clamp(job->digits, 0, kCoordinateMaxDigits);
  if (digits != 0) {
    char number[16];
    const auto result = std::to_chars(number, number + sizeof number, job->nextNumber);
    const int32_t numberLength = static_cast<int32_t>(result.ptr - number);
    // Wraps instead of overflowing at the largest number.
    job->nextNumber = static_cast<int32_t>(static_cast<uint32_t>(job->nextNumber) + 1u);
    char16_t text[32];
    int32_t n = 0;
    for (int32_t i = numberLength; i < digits; ++i) text[n++] = u'0';
    for (int32_t i = 0; i < numberLength; ++i) text[n++] = static_cast<char16_t>(number[i]);
    Append(fragmentName, &length, room, text, n);
  }
  Append(fragmentName, &length, room, u".pdf", 4);
}

// Undoes the step the dropped header's name took, wrapping the same way, so the next fragment
// reuses its number.
void SplitByCoordinateFileTakeBackNumber(SplitJob* job) {
  job->nextNumber = static_cast<int32_t>(static_cast<uint32_t>(job->nextNumber) - 1u);
}
