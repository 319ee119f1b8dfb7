// Reading the page ranges and the file name of a control-file line.
#include "engine/split/control_file_line.h"

#include <cstddef>

namespace {

// Numbers are read as the C library reads "%ld" in the C locale, whatever the process locale.
bool IsScanSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Far above any page count; longer numbers stop growing here instead of overflowing.
constexpr int64_t kNumberCeiling = int64_t{1} << 40;

// White space, a sign, then at least one digit. On success pos is past the last digit.
bool ScanNumber(const char* text, size_t* pos, int64_t* valueOut) {
  size_t at = *pos;
  while (IsScanSpace(text[at])) ++at;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  if (!IsDigit(text[at])) return false;
  int64_t value = 0;
  for (; IsDigit(text[at]); ++at) {
    if (value < kNumberCeiling) value = value * 10 + (text[at] - '0');
  }
  *valueOut = negative ? -value : value;
  *pos = at;
  return true;
}

bool IsNameEdge(char ch) { return ch == ' ' || ch == '"'; }

// The text between from and to without the white space in front of it.
std::string RangeText(const char* text, size_t from, size_t to) {
  while (from < to && IsScanSpace(text[from])) ++from;
  return std::string(text + from, to - from);
}

}  // namespace

ControlLineStatus SplitByControlFileParseLine(const char* text, int32_t pageCount,
                                              ControlFileLine* lineOut) {
  lineOut->ranges.clear();
  lineOut->name.clear();
  lineOut->badRange.clear();
  if (text == nullptr) return ControlLineStatus::kMalformed;

  size_t pos = 0;
  for (;;) {
    if (text[pos] == ',') {
      ++pos;
      continue;
    }
    if (text[pos] == '\t') break;
    const size_t start = pos;
    int64_t first = 0;
    if (!ScanNumber(text, &pos, &first)) return ControlLineStatus::kMalformed;
    int64_t last = first;
    // "a-b" needs the hyphen right after a; otherwise a is one page and the hyphen is read next.
    if (text[pos] == '-') {
      size_t after = pos + 1;
      int64_t second = 0;
      if (ScanNumber(text, &after, &second)) {
        last = second;
        pos = after;
      }
    }
    if (first < 1 || last < first || last > pageCount) {
      lineOut->badRange = RangeText(text, start, pos);
      return ControlLineStatus::kPageOutside;
    }
    lineOut->ranges.push_back({static_cast<int32_t>(first), static_cast<int32_t>(last)});
  }

  // The name: what follows the TAB, without the blanks and quotes around it.
  ++pos;
  while (IsNameEdge(text[pos])) ++pos;
  const char* name = text + pos;
  size_t length = 0;
  while (name[length] != '\0') ++length;
  if (length == 0) return ControlLineStatus::kEmptyName;
  while (length > 1 && IsNameEdge(name[length - 1])) --length;
  if (length > static_cast<size_t>(kControlFileNameChars)) return ControlLineStatus::kNameTooLong;
  lineOut->name.assign(name, length);
  if (lineOut->ranges.empty()) return ControlLineStatus::kNoRange;
  return ControlLineStatus::kOk;
}
